// vxtool seek FILE TAG VALUE [--json]: the nearest seek in an index order, as the program's
// look-ups do it: the first key that begins with VALUE, else the first key after it, else past
// the end.
//
// JSON: {"recno":N,"found":true|false,"eof":true|false}; past the end recno is the record
// count + 1 and eof is true.
//
// VALUE is compared with the keys as they are stored: for a character tag it is the text
// itself (UTF-8 on the command line, Windows-1252 in the file), with its blanks and its letter
// case, compared over its own length; for a numeric tag a number, for a date tag YYYYMMDD, for
// a logical tag T or F.
#include <string>

#include "cli/commands.h"
#include "cli/json.h"
#include "xbase/cp1252.h"
#include "xbase/error.h"
#include "xbase/file_io.h"
#include "xbase/tag_keys.h"
#include "xbase/workarea.h"

namespace vx::cli {
namespace {

xbase::Value parseValue(const xbase::TagKeys& keys, const std::string& text) {
  using K = xbase::Value::Kind;
  switch (keys.valueKind()) {
    case K::Num: {
      size_t used = 0;
      double d = 0;
      try {
        d = std::stod(text, &used);
      } catch (const std::exception&) {
        used = 0;
      }
      if (used == 0 || used != text.size())
        throw UsageError("the order " + keys.def().name + " holds numbers; \"" + text + "\" is none");
      return xbase::Value(d);
    }
    case K::Date: {
      std::string digits;
      for (char c : text)
        if (c != '-') digits += c;
      xbase::Date d = xbase::Date::fromDtos(digits);
      if (d.empty() && !digits.empty())
        throw UsageError("the order " + keys.def().name + " holds dates; give YYYYMMDD");
      return xbase::Value(d);
    }
    case K::Logical:
      if (text == "T" || text == "t" || text == ".T.") return xbase::Value(true);
      if (text == "F" || text == "f" || text == ".F.") return xbase::Value(false);
      throw UsageError("the order " + keys.def().name + " holds logicals; give T or F");
    default: {
      std::string bad;
      auto s = xbase::cp1252::fromUtf8(text, &bad);
      if (!s) throw UsageError("the value holds " + bad + ", which Windows-1252 cannot store");
      return xbase::Value(*s);
    }
  }
}

int runSeek(const Args& args, Context& ctx) {
  const std::filesystem::path file = xbase::pathFromUtf8(args[0]);
  std::string notice;
  auto wa = xbase::WorkArea::open(file, xbase::pathToUtf8(file.stem()), {}, &notice);
  if (!notice.empty()) ctx.warn(notice);
  auto fromUtf8 = xbase::cp1252::fromUtf8(args[1]);
  wa->setOrder(fromUtf8 ? *fromUtf8 : args[1]);
  const xbase::TagInfo& info = wa->index()->tags()[static_cast<size_t>(wa->index()->tagIndex(wa->order()))];
  const xbase::TagKeys keys = xbase::TagKeys::compile(info, wa->table().fields(), wa->alias());
  const bool found = wa->seek(keys.seekBytes(parseValue(keys, args[2])));
  if (args.flag("json")) {
    JsonWriter json(ctx.out);
    json.beginObject()
        .member("recno", static_cast<int64_t>(wa->recno()))
        .member("found", found)
        .member("eof", wa->eof())
        .endObject();
    ctx.out << "\n";
    return kOk;
  }
  if (wa->eof())
    ctx.out << "past the end (record " << wa->recno() << "): no key begins with or follows the value\n";
  else
    ctx.out << "record " << wa->recno()
            << (found ? " (its key begins with the value)\n" : " (the nearest following key)\n");
  return kOk;
}

const Registrar reg({
    .name = "seek",
    .args = "FILE TAG VALUE",
    .summary = "Nearest seek in an index order",
    .help = "Looks VALUE up in the order TAG as the program's look-ups do: the first key that\n"
            "begins with it, else the first key after it, else past the end. Character keys\n"
            "are compared over the value's own length, blanks and letter case included.\n"
            "Numeric orders take a number, date orders YYYYMMDD, logical orders T or F.\n"
            "An index that does not match its table is rebuilt first (with a warning).",
    .options = {{"json", "", "print {\"recno\": N, \"found\": bool, \"eof\": bool}"}},
    .minArgs = 3,
    .maxArgs = 3,
    .run = runSeek,
});

}  // namespace
}  // namespace vx::cli
