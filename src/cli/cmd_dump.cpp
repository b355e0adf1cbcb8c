// vxtool dump FILE [--json] [--order TAG]: every record of a table, in record-number order or
// in the order of an index tag (the records it holds, as the index file holds them).
//
// JSON: one object per line and record:
//   {"recno":1,"deleted":false,"fields":{"FAMCODE":"AST    ","COLLNO":12,"DONE":true,...}}
// with the fields in table order (Visual FoxPro's hidden _NullFlags left out) and the values
// as values.h describes them. A second field of the same name (only tables from other
// programs have them) is keyed NAME#2, a third NAME#3. A memo that cannot be read prints as null, with a warning on
// standard error naming the record and the field; the rest of the table is still dumped and
// the exit status is then 1.
#include <string>

#include "cli/commands.h"
#include "cli/index_info.h"
#include "cli/json.h"
#include "cli/values.h"
#include "xbase/cp1252.h"
#include "xbase/error.h"
#include "xbase/file_io.h"
#include "xbase/table.h"

namespace vx::cli {
namespace {

int runDump(const Args& args, Context& ctx) {
  auto table = xbase::Table::open(xbase::pathFromUtf8(args[0]), /*readOnly=*/true);
  const bool json = args.flag("json");
  const auto& fields = table->fields();
  std::vector<int> shown;
  std::vector<std::string> keys;  // JSON member names, unique
  size_t width = 0;
  for (size_t i = 0; i < fields.size(); ++i) {
    if (isSystemField(*table, fields[i])) continue;
    shown.push_back(static_cast<int>(i));
    width = std::max(width, fields[i].name.size());
    // Tables from other programs may name two fields alike (FoxPro refuses that); the later
    // ones become NAME#2, NAME#3 so that the object keeps every value.
    int seen = 1;
    for (size_t k = 0; k < i; ++k)
      if (xbase::cp1252::upper(fields[k].name) == xbase::cp1252::upper(fields[i].name)) ++seen;
    keys.push_back(fields[i].name + (seen > 1 ? "#" + std::to_string(seen) : ""));
  }

  // Written once per record: quoted once.
  std::vector<std::string> quotedKeys;
  for (const std::string& k : keys) quotedKeys.push_back(jsonQuote(xbase::cp1252::toUtf8(k)));

  // Without its memo file every memo fails alike: say so once, not for each value.
  if (std::string d = damageText(*table); !d.empty()) ctx.warn(d);
  const bool memoUnusable = !table->memoProblem().empty();
  if (memoUnusable) ctx.warn(table->memoProblem() + "; memo values print as null");
  int unreadable = 0;
  std::vector<uint32_t> recnos;
  if (auto order = args.value("order")) {
    recnos = orderWalk(*table, *order);
  } else {
    for (uint32_t n = 1; n <= table->recordCount(); ++n) recnos.push_back(n);
  }
  // One record and one list of values, refilled record after record.
  xbase::Record rec(*table, std::string(), 0);
  std::vector<Shown> values;
  values.reserve(shown.size());
  for (uint32_t n : recnos) {
    table->read(n, rec);
    values.clear();
    for (int i : shown) {
      try {
        values.push_back(showField(rec, i));
      } catch (const xbase::XbaseError& e) {
        // The engine's message names the memo file, the record and the field.
        ++unreadable;
        if (!memoUnusable) ctx.warn(xbase::cp1252::toUtf8(e.what()));
        values.push_back(Shown{});
      }
    }
    if (json) {
      JsonWriter w(ctx.out);
      w.beginObject()
          .member("recno", static_cast<int64_t>(n))
          .member("deleted", rec.deleted())
          .key("fields")
          .beginObject();
      for (size_t k = 0; k < shown.size(); ++k) {
        w.quotedKey(quotedKeys[k]);
        writeJson(w, values[k]);
      }
      w.endObject().endObject();
      ctx.out << "\n";
      continue;
    }
    ctx.out << "Record " << n << (rec.deleted() ? "  (deleted)" : "") << "\n";
    for (size_t k = 0; k < shown.size(); ++k) {
      const std::string& name = fields[static_cast<size_t>(shown[k])].name;
      std::string text = plainText(values[k]);
      // Memo lines after the first line up under it.
      std::string indented;
      for (char c : text) {
        indented += c;
        if (c == '\n') indented += std::string(width + 4, ' ');
      }
      ctx.out << "  " << xbase::cp1252::toUtf8(name) << std::string(width - name.size(), ' ') << "  "
              << indented << "\n";
    }
  }
  if (unreadable)
    ctx.warn(std::to_string(unreadable) + (unreadable == 1 ? " value" : " values") + " could not be read");
  // The counted records are certain; the damage after them is named once more at the end,
  // where it is not lost above the records.
  const std::string damage = damageText(*table);
  if (!damage.empty()) ctx.warn(damage);
  return unreadable || !damage.empty() ? kFailure : kOk;
}

const Registrar reg({
    .name = "dump",
    .args = "FILE",
    .summary = "Print every record of a table",
    .help = "Prints the records in record-number order, those marked deleted included, with\n"
            "every field: character fields with their padding, memos in full. Text is\n"
            "converted from Windows-1252 to UTF-8.",
    .options = {{"json", "", "print one JSON object per record and line"},
                {"order", "TAG", "walk the records in the order of this index tag"}},
    .minArgs = 1,
    .maxArgs = 1,
    .run = runDump,
});

}  // namespace
}  // namespace vx::cli
