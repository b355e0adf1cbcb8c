// What a user-level operation (opening the tables, an import, an export, a conversion, a print
// run, a purge) did. The engine below throws its XbaseError; each operation catches it once, at
// its own level, and returns an Outcome (or a result that is one, with its counts): `ok` says
// whether the operation did its work, `message` why it did not (the text the user was told or
// is to be told). A message may also come with `ok` when the work was done but something is
// worth telling (an index that could not follow). Success is never read from an empty text.
#pragma once

#include <string>
#include <utility>

namespace vx::data {

struct Outcome {
  bool ok = false;
  std::string message;

  static Outcome done() { return {true, {}}; }
  static Outcome failed(std::string why) { return {false, std::move(why)}; }

  explicit operator bool() const { return ok; }
};

}  // namespace vx::data
