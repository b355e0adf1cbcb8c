// vxtool check FILE [--json]: compares every tag of the structural index with a fresh build
// from the table, without changing either file. Exit status 1 when any tag differs (or the
// index cannot be read), 0 when every tag that could be compared is equal.
//
// JSON: {"index":"labels.cdx","left_open":false,"differences":N,
//        "tags":[{"name":"COLLNO","checked":true,"note":"","differences":["..."]},...]}
#include <string>

#include "cli/commands.h"
#include "cli/json.h"
#include "xbase/cp1252.h"
#include "xbase/error.h"
#include "xbase/file_io.h"
#include "xbase/index_mark.h"
#include "xbase/tag_keys.h"
#include "xbase/workarea.h"

namespace vx::cli {
namespace {

// Opens the table and its structural index read-only, lets checkTags() compare them, and prints
// the result as JSON or as plain lines. Failures to open or read are not caught here; they leave
// as exceptions for the caller to report.
int runCheck(const Args& args, Context& ctx) {
  const std::filesystem::path file = xbase::pathFromUtf8(args[0]);
  auto table = xbase::Table::open(file, /*readOnly=*/true);
  auto path = xbase::findStructuralIndex(file);
  if (!path) throw xbase::XbaseError(xbase::pathToUtf8(file.filename()), "the table has no structural index");
  // Only reported: an index that was left open but has no differences still gives kOk.
  const bool leftOpen = xbase::hasOpenMark(*path);
  auto cdx = xbase::CdxFile::open(*path, /*readOnly=*/true);
  // The table's file name without its extension serves as the alias for the check, so "calls.dbf"
  // is checked as "calls".
  const std::string alias = xbase::pathToUtf8(file.stem());
  const std::vector<xbase::TagCheck> checks = xbase::checkTags(*table, *cdx, alias);
  size_t differences = 0;
  // Counts single differences, not tags: two tags with 2 and 1 differences give 3. A tag that
  // could not be checked and lists none adds nothing, so it does not cause a failure by itself.
  for (const auto& c : checks) differences += c.differences.size();

  if (args.flag("json")) {
    JsonWriter json(ctx.out);
    json.beginObject()
        .member("index", xbase::pathToUtf8(path->filename()))
        .member("left_open", leftOpen)
        .member("differences", static_cast<int64_t>(differences));
    json.key("tags").beginArray();
    for (const auto& c : checks) {
      json.beginObject().key("name").text(c.tag).member("checked", c.checked);
      json.member("note", c.note);
      json.key("differences").beginArray();
      for (const auto& d : c.differences) json.string(d);
      json.endArray().endObject();
    }
    json.endArray().endObject();
    ctx.out << "\n";
  } else {
    if (leftOpen)
      ctx.out << xbase::pathToUtf8(path->filename())
              << ": was not closed by the program that last changed it\n";
    for (const auto& c : checks) {
      // Tag names are Windows-1252 bytes and need converting for the output; notes and differences
      // are written as they come.
      const std::string name = xbase::cp1252::toUtf8(c.tag);
      if (!c.checked) {
        ctx.out << name << ": not checked: " << c.note << "\n";
      } else if (c.differences.empty()) {
        ctx.out << name << ": equal to a fresh build\n";
      } else {
        for (const auto& d : c.differences) ctx.out << name << ": " << d << "\n";
      }
    }
  }
  // The summary goes to the error stream, so with --json the normal output remains a single JSON
  // object. The status is the same in both output forms.
  if (differences) {
    ctx.err << "vxtool check: " << differences << (differences == 1 ? " difference" : " differences")
            << " found\n";
    return kFailure;
  }
  return kOk;
}

// Being a namespace-scope object, it is constructed during static initialization, without a call
// from elsewhere in this code. runCheck() reads args[0] without testing that it exists, so it
// depends on minArgs staying at least 1.
const Registrar reg({
    .name = "check",
    .args = "FILE",
    .summary = "Compare every index tag with a fresh build",
    .help = "Builds each tag of the table's structural index in memory from the table and\n"
            "compares it with the tag in the file: keys missing, keys extra, keys in the\n"
            "wrong place, damage. Changes nothing. Tags whose keys this program cannot\n"
            "compute (another collation, a binary tag, an unknown function) are listed as\n"
            "not checked. Exits with status 1 when there is any difference.",
    .options = {{"json", "", "print one JSON object"}},
    .minArgs = 1,
    .maxArgs = 1,
    .run = runCheck,
});

}  // namespace
}  // namespace vx::cli
