// vxtool info FILE [--json]: the structure of a table.
//
// JSON, one object:
//   {"file":"labels.vxw","version":48,"codepage":3,"table_flags":3,"last_update":"20200129",
//    "records":120,"header_length":2088,"record_length":1187,
//    "fields":[{"name":"FAMCODE","type":"C","length":7,"decimals":0,"offset":1,"flags":0},...],
//    "memo":{"file":"labels.fpt","block_size":64},          (null: no memo file in use)
//    "tags":[{"name":"COLLNO","key":"...","for":"","unique":false,"candidate":false,
//             "descending":false},...]}                     (left out without index support)
// "last_update" is null when the header holds no date. A memo file that cannot be used is
// reported on standard error; the structure is still shown and the exit status is 0.
#include <cstdio>
#include <string>

#include "cli/commands.h"
#include "cli/index_info.h"
#include "cli/json.h"
#include "cli/values.h"
#include "xbase/cp1252.h"
#include "xbase/file_io.h"
#include "xbase/table.h"

namespace vx::cli {
namespace {

// Opens one table read-only, collects its header values, fields, memo state and index tags, and
// prints them as one JSON object or as aligned text. runInfo does the gathering and gives its
// warnings before it writes any output, then takes one of two branches that show the same facts.
// The small functions before it turn header bytes into words, mostly for the text form, since JSON
// carries the raw numbers. A damaged table is still shown in full, and only the exit status tells
// it apart.
const char* versionName(uint8_t v) {
  switch (v) {
    case 0x02: return "FoxBASE / dBASE II";
    case 0x03: return "FoxBASE+ / FoxPro / dBASE III, no memo";
    case 0x30: return "Visual FoxPro";
    case 0x31: return "Visual FoxPro, autoincrement";
    case 0x32: return "Visual FoxPro, varchar/varbinary";
    case 0x43: return "dBASE IV SQL";
    case 0x83: return "FoxBASE+ / dBASE III, memo (.dbt)";
    case 0x8B: return "dBASE IV, memo";
    case 0x8C: return "dBASE 7";
    case 0xF5: return "FoxPro 2.x, memo";
    case 0xFB: return "FoxBASE";
    default: return "unknown";
  }
}

// Several bytes can share one answer: 0x03 and 0x57 to 0x59 all give 1252. A byte outside the list
// gives "unknown", and the caller prints the hex value beside it, so the reader still sees what
// the header holds.
const char* codePageName(uint8_t c) {
  switch (c) {
    case 0x00: return "none";
    case 0x01: return "437 US MS-DOS";
    case 0x02: return "850 international MS-DOS";
    case 0x03: return "1252 Windows ANSI";
    case 0x04: return "10000 Macintosh";
    case 0x57:
    case 0x58:
    case 0x59: return "1252 Windows ANSI";
    case 0x64: return "852 Eastern European MS-DOS";
    case 0x65: return "866 Russian MS-DOS";
    case 0x66: return "865 Nordic MS-DOS";
    case 0x67: return "861 Icelandic MS-DOS";
    case 0x6A: return "737 Greek MS-DOS";
    case 0x6B: return "857 Turkish MS-DOS";
    case 0x78: return "950 Chinese (Taiwan)";
    case 0x79: return "949 Korean";
    case 0x7A: return "936 Chinese (PRC)";
    case 0x7B: return "932 Japanese";
    case 0x7C: return "874 Thai";
    case 0x7D: return "1255 Hebrew Windows";
    case 0x7E: return "1256 Arabic Windows";
    case 0xC8: return "1250 Eastern European Windows";
    case 0xC9: return "1251 Russian Windows";
    case 0xCA: return "1254 Turkish Windows";
    case 0xCB: return "1253 Greek Windows";
    case 0xCC: return "1257 Baltic Windows";
    default: return "unknown";
  }
}

// The mask keeps the result at two digits whatever is passed in: 3 gives "0x03" and 0x1FF gives
// "0xFF". That is four characters and the terminator, which fits the buffer.
std::string hex2(unsigned v) {
  char buf[8];
  std::snprintf(buf, sizeof buf, "0x%02X", v & 0xFF);
  return buf;
}

// Year 0 means the header holds no date and gives an empty string. Otherwise 2020, 1, 29 becomes
// "2020-01-29" with iso and "20200129" without. Both callers test the year themselves, because one
// prints null and the other "none" in that case.
std::string lastUpdate(const xbase::TableInfo& i, bool iso) {
  if (i.lastUpdateYear == 0) return "";
  char buf[32];
  std::snprintf(buf, sizeof buf, iso ? "%04d-%02d-%02d" : "%04d%02d%02d", i.lastUpdateYear, i.lastUpdateMonth,
                i.lastUpdateDay);
  return buf;
}

std::string flagsText(uint8_t f) {
  std::string s;
  // The separator goes in front of a word only when text is already there, so 0x03 gives
  // "structural index, memo" with no stray comma. Bits other than the three tested add no text.
  auto add = [&](const char* w) { s += (s.empty() ? "" : ", ") + std::string(w); };
  if (f & 0x01) add("structural index");
  if (f & 0x02) add("memo");
  if (f & 0x04) add("database container");
  return s.empty() ? "none" : s;
}

int runInfo(const Args& args, Context& ctx) {
  auto table = xbase::Table::open(xbase::pathFromUtf8(args[0]), /*readOnly=*/true);
  const xbase::TableInfo& info = table->info();
  std::vector<std::string> notes;
  // The result may hold no list at all, which is different from an empty list: without one, both
  // output forms leave the tags out. Messages collect in notes and are passed on as warnings
  // below.
  auto tags = structuralTags(*table, notes);
  if (!table->memoProblem().empty()) ctx.warn(table->memoProblem());
  for (const std::string& n : notes) ctx.warn(n);
  // What the header says is shown, and so is why it cannot be trusted for writing.
  const std::string damage = damageText(*table);
  if (!damage.empty()) ctx.warn(damage);
  if (std::string n = table->unfinishedAppendNotice(); !n.empty()) ctx.warn(n);
  // Damage alone decides the exit status. Memo problems, index notes and the unfinished-append
  // notice are warnings that leave it at kOk.
  const int status = damage.empty() ? kOk : kFailure;
  auto memo = table->memoPath();

  if (args.flag("json")) {
    JsonWriter json(ctx.out);
    json.beginObject()
        .member("file", xbase::pathToUtf8(table->path()))
        .member("version", info.version)
        .member("codepage", info.codePage)
        .member("table_flags", info.tableFlags);
    json.key("last_update");
    // The year is tested here rather than the text, so that a missing date becomes a JSON null and
    // not an empty string.
    if (info.lastUpdateYear) json.string(lastUpdate(info, false));
    else json.null();
    json.member("records", static_cast<int64_t>(table->recordCount()))
        .member("header_length", info.headerLength)
        .member("record_length", info.recordLength);
    // Names and expressions read from the table go through text(), while paths, already turned
    // into UTF-8, go through member(). The type is a single char and is wrapped in a string so
    // that it appears as a letter.
    json.key("fields").beginArray();
    for (const xbase::FieldDef& f : table->fields()) {
      json.beginObject()
          .key("name")
          .text(f.name)
          .key("type")
          .text(std::string(1, f.type))
          .member("length", f.length)
          .member("decimals", f.decimals)
          .member("offset", f.offset)
          .member("flags", f.flags)
          .endObject();
    }
    json.endArray();
    json.key("memo");
    if (memo)
      json.beginObject()
          .member("file", xbase::pathToUtf8(*memo))
          .member("block_size", static_cast<int64_t>(table->memoBlockSize()))
          .endObject();
    else json.null();
    // A list without entries still writes "tags":[], so a reader can tell a table with no tags
    // from a run that could not list them.
    if (tags) {
      json.key("tags").beginArray();
      for (const xbase::TagInfo& t : *tags)
        json.beginObject()
            .key("name")
            .text(t.name)
            .key("key")
            .text(t.keyExpr)
            .key("for")
            .text(t.forExpr)
            .member("unique", t.unique)
            .member("candidate", t.candidate)
            .member("descending", t.descending)
            .endObject();
      json.endArray();
    }
    json.endObject();
    ctx.out << "\n";
    return status;
  }

  std::ostream& o = ctx.out;
  o << "Table:          " << xbase::pathToUtf8(table->path()) << "\n"
    << "Version:        " << hex2(info.version) << " (" << versionName(info.version) << ")\n"
    << "Code page:      " << hex2(info.codePage) << " (" << codePageName(info.codePage) << ")\n"
    << "Table flags:    " << hex2(info.tableFlags) << " (" << flagsText(info.tableFlags) << ")\n"
    << "Last update:    " << (info.lastUpdateYear ? lastUpdate(info, true) : "none") << "\n"
    << "Records:        " << table->recordCount() << "\n"
    << "Header length:  " << info.headerLength << "\n"
    << "Record length:  " << info.recordLength << "\n"
    << "Memo file:      ";
  // The text form separates two cases that JSON reports alike as null: no memo file in use, and
  // one that is there but has a problem, which was already given as a warning.
  if (memo) o << xbase::pathToUtf8(*memo) << " (block size " << table->memoBlockSize() << ")\n";
  else o << (table->memoProblem().empty() ? "none" : "not usable") << "\n";
  o << "Fields:         " << table->fields().size() << "\n"
    << "  Name        Type  Length  Decimals  Offset  Flags\n";
  // Only the numeric columns go through this fixed buffer. The name is written separately as a
  // string, so its length cannot cut the line short.
  char line[128];
  for (const xbase::FieldDef& f : table->fields()) {
    std::string name = xbase::cp1252::toUtf8(f.name);
    // Padding counts the bytes of the 1252 name, one per character, because an accented letter
    // takes two or more bytes in UTF-8 and would shift the columns. "FAMCODE" has 7 and gets 3
    // spaces. The comparison comes first because the sizes are unsigned and 10 minus a larger size
    // would wrap to a huge count.
    name += std::string(f.name.size() < 10 ? 10 - f.name.size() : 0, ' ');
    // The string from hex2 is a temporary that lives until the end of this statement, so its
    // c_str() is valid during the call but must not be kept.
    std::snprintf(line, sizeof line, "  %c     %6d  %8d  %6d  %s\n", f.type, f.length, f.decimals, f.offset,
                  hex2(f.flags).c_str());
    o << "  " << name << line;
  }
  if (tags) {
    o << "Tags:           " << tags->size() << "\n";
    for (const xbase::TagInfo& t : *tags) {
      o << "  " << xbase::cp1252::toUtf8(t.name) << "  " << xbase::cp1252::toUtf8(t.keyExpr);
      if (!t.forExpr.empty()) o << "  FOR " << xbase::cp1252::toUtf8(t.forExpr);
      if (t.unique) o << "  UNIQUE";
      if (t.candidate) o << "  CANDIDATE";
      if (t.descending) o << "  DESCENDING";
      o << "\n";
    }
  }
  return status;
}

// runInfo reads args[0] without a check of its own and relies on minArgs being 1. The named
// members must stay in the order in which their struct declares them, or this does not compile.
const Registrar reg({
    .name = "info",
    .args = "FILE",
    .summary = "Show the structure of a table",
    .help = "Shows the version byte, code page, table flags, record count, header and record\n"
            "length, the fields, the memo file with its block size and the index tags.",
    .options = {{"json", "", "print one JSON object"}},
    .minArgs = 1,
    .maxArgs = 1,
    .run = runInfo,
});

}  // namespace
}  // namespace vx::cli
