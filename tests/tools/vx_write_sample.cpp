// Writes a small table through the engine, with the kinds of change a label file sees, for the
// independent readers to check (tests/scripts/written_tables.sh).
//
// usage: vx_write_sample DIR
// Creates DIR/sample.dbf with its memo file and writes DIR/expected.jsonl: first the table's
// structure ({"version", "codepage", "header_length", "record_length", "records", "fields",
// "memo"}, as `vxtool info --json` has them), then one line per record with the values the
// program meant to store, in the shape of `vxtool dump --json`.
// Then copies the finished table and its memo file to DIR/reshaped.dbf, restructures the copy
// (a character field and a memo field added with initial values, NAME widened, HABITAT
// renamed) and purges it (record 4 is marked deleted: it goes, and so do its memo texts), and
// writes DIR/reshaped.expected.jsonl the same way.
// The structure lines are read from the files; the expected values come from what this
// program asked for, never from reading the tables back.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "xbase/cp1252.h"
#include "xbase/table.h"

namespace fs = std::filesystem;
using vx::xbase::Date;
using vx::xbase::FieldSpec;
using vx::xbase::Table;
using vx::xbase::Value;

namespace {

std::string quote(std::string_view cp1252) {
  std::string s = vx::xbase::cp1252::toUtf8(cp1252), out = "\"";
  for (unsigned char c : s) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c < 0x20) {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\u%04x", c);
      out += buf;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out + "\"";
}

// The intended value of each field of one record, already as JSON text, by field name.
using Expected = std::map<std::string, std::string>;

const std::vector<FieldSpec> kFields = {
    {"NAME", 'C', 20, 0},   {"COLLNO", 'N', 8, 0},   {"ALT", 'N', 7, 2},
    {"DONE", 'L', 1, 0},    {"COLLDATE", 'D', 8, 0}, {"NOTES", 'M', 4, 0},
    {"HABITAT", 'M', 4, 0}, {"SHEETS", 'I', 4, 0},   {"PICTURE", 'G', 4, 0},
};

// A general field's bytes as vxtool dump shows them: lower-case hex digits.
std::string hexOf(std::string_view bytes) {
  static const char digits[] = "0123456789abcdef";
  std::string out = "\"";
  for (unsigned char c : bytes) {
    out += digits[c >> 4];
    out += digits[c & 15];
  }
  return out + "\"";
}

std::string pad(std::string s, size_t width) {
  s.resize(width, ' ');
  return s;
}

// Writes `file`: the structure of the table `dbf` as it is on disk, then the records `want`
// (`deleted` their marks) with their fields in the order `names`.
void writeExpected(const fs::path& file, const fs::path& dbf, const std::vector<std::string>& names,
                   const std::vector<Expected>& want, const std::vector<bool>& deleted) {
  auto back = Table::open(dbf, true);
  std::ofstream out(file, std::ios::binary);
  const auto& info = back->info();
  out << "{\"version\":" << int(info.version) << ",\"codepage\":" << int(info.codePage)
      << ",\"header_length\":" << info.headerLength << ",\"record_length\":" << info.recordLength
      << ",\"records\":" << want.size() << ",\"fields\":[";
  for (size_t i = 0; i < back->fields().size(); ++i) {
    const auto& f = back->fields()[i];
    out << (i ? "," : "") << "{\"name\":" << quote(f.name) << ",\"type\":\"" << f.type
        << "\",\"length\":" << f.length << ",\"decimals\":" << f.decimals << ",\"offset\":" << f.offset
        << ",\"flags\":" << int(f.flags) << "}";
  }
  out << "],\"memo\":";
  if (auto m = back->memoPath())
    out << "{\"file\":" << quote(m->string()) << ",\"block_size\":" << back->memoBlockSize() << "}";
  else out << "null";
  out << "}\n";
  for (size_t i = 0; i < want.size(); ++i) {
    out << "{\"recno\":" << i + 1 << ",\"deleted\":" << (deleted[i] ? "true" : "false") << ",\"fields\":{";
    for (size_t k = 0; k < names.size(); ++k)
      out << (k ? "," : "") << quote(names[k]) << ":" << want[i].at(names[k]);
    out << "}}\n";
  }
  if (!out) throw std::runtime_error("cannot write " + file.string());
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: vx_write_sample DIR\n";
    return 2;
  }
  try {
    const fs::path dir = argv[1];
    fs::create_directories(dir);
    const fs::path dbf = dir / "sample.dbf";
    auto t = Table::create(dbf, kFields);

    std::string longNote;
    for (int i = 0; i < 40; ++i)
      longNote += "Quercus robur L., 1753 \xB0 \xE9t\xE9 \x80 " + std::to_string(i) + "\r\n";
    const std::string shortNote = "Leg. A. M\xFCller";
    const std::string mediumNote(150, 'm');
    // General fields hold binary objects: every byte value, the memo's own 0x1A and NUL too.
    std::string object;
    for (int i = 0; i < 300; ++i) object += static_cast<char>((i * 37) & 0xFF);
    const std::string smallObject(
        "\x00\x1A\xFF\x0D\x0A"
        "OLE",
        8);

    std::vector<Expected> want;
    std::vector<bool> deleted;
    std::vector<std::string> names;  // NAME as the program meant it, without the padding
    auto setName = [&](uint32_t recno, const std::string& text) {
      names[recno - 1] = text;
      want[recno - 1]["NAME"] = quote(pad(text, 20));
    };
    auto blankRecord = [&] {
      Expected e;
      e["NAME"] = quote(pad("", 20));
      e["COLLNO"] = e["ALT"] = e["DONE"] = e["COLLDATE"] = "null";
      e["NOTES"] = e["HABITAT"] = quote("");
      e["SHEETS"] = "0";
      e["PICTURE"] = hexOf("");
      want.push_back(e);
      deleted.push_back(false);
      names.emplace_back();
      return static_cast<uint32_t>(want.size());
    };

    // 1: every field filled, in one append.
    uint32_t r = t->append({{0, Value("Abies alba")},
                            {1, Value(1024)},
                            {2, Value(1234.5)},
                            {3, Value(true)},
                            {4, Value(Date::fromYmd(2019, 7, 14))},
                            {5, Value(shortNote)},
                            {6, Value(longNote)},
                            {7, Value(3)},
                            {8, Value(object)}});
    blankRecord();
    want[0] = {{"COLLNO", "1024"},
               {"ALT", "1234.5"},
               {"DONE", "true"},
               {"COLLDATE", "\"20190714\""},
               {"NOTES", quote(shortNote)},
               {"HABITAT", quote(longNote)},
               {"SHEETS", "3"},
               {"PICTURE", hexOf(object)}};
    setName(1, "Abies alba");
    if (r != 1) throw std::runtime_error("first append is not record 1");

    // 2: set field by field; a name cut at the width, a negative number, false, 1252 text.
    r = t->appendBlank();
    blankRecord();
    t->set(r, "NAME", Value("Saxifraga oppositifolia subsp. blepharophylla"));
    t->set(r, "COLLNO", Value(-7));
    t->set(r, "ALT", Value(-0.25));
    t->set(r, "DONE", Value(false));
    t->set(r, "NOTES",
           Value(std::string("\xC9tiquette \xAB r\xE9vis\xE9"
                             "e \xBB")));
    t->set(r, "SHEETS", Value(-42));
    setName(r, std::string("Saxifraga oppositifolia subsp. blepharophylla").substr(0, 20));
    want[r - 1]["COLLNO"] = "-7";
    want[r - 1]["ALT"] = "-0.25";
    want[r - 1]["DONE"] = "false";
    want[r - 1]["NOTES"] = quote(
        "\xC9tiquette \xAB r\xE9vis\xE9"
        "e \xBB");
    want[r - 1]["SHEETS"] = "-42";

    // 3: left blank.
    t->appendBlank();
    blankRecord();

    // 4: memos rewritten: a shorter text into the blocks it has, a longer one into new
    // blocks, one cleared; then marked deleted.
    r = t->append({{0, Value("Deleted later")},
                   {5, Value(longNote)},
                   {6, Value(shortNote)},
                   {7, Value(1)},
                   {8, Value(smallObject)}});
    blankRecord();
    t->set(r, "NOTES", Value(mediumNote));             // fits the blocks of longNote
    t->set(r, "HABITAT", Value(longNote + longNote));  // needs new blocks
    t->set(r, "HABITAT", Value(""));                   // and is cleared again
    t->set(r, "HABITAT", Value(shortNote));
    t->setDeleted(r, true);
    setName(r, "Deleted later");
    want[r - 1]["NOTES"] = quote(mediumNote);
    want[r - 1]["HABITAT"] = quote(shortNote);
    want[r - 1]["SHEETS"] = "1";
    want[r - 1]["PICTURE"] = hexOf(smallObject);
    deleted[r - 1] = true;

    // 5: a memo grown record after record 4's blocks, record 1's long memo rewritten longer.
    r = t->append({{0, Value("Last")},
                   {1, Value(99999999)},
                   {4, Value(Date::fromYmd(1899, 12, 31))},
                   {5, Value(longNote)}});
    blankRecord();
    setName(r, "Last");
    want[r - 1]["COLLNO"] = "99999999";
    want[r - 1]["COLLDATE"] = "\"18991231\"";
    want[r - 1]["NOTES"] = quote(longNote);
    t->set(1, "HABITAT", Value(longNote + "more"));
    want[0]["HABITAT"] = quote(longNote + "more");
    // ... record 1's object replaced by a shorter one (in its own blocks), record 2 given one.
    t->set(1, "PICTURE", Value(smallObject));
    want[0]["PICTURE"] = hexOf(smallObject);
    t->set(2, "PICTURE", Value(object));
    want[1]["PICTURE"] = hexOf(object);
    // ... and record 3 recalled after being marked.
    t->setDeleted(3, true);
    t->setDeleted(3, false);
    t.reset();

    std::vector<std::string> order;
    for (const auto& f : kFields) order.push_back(f.name);
    writeExpected(dir / "expected.jsonl", dbf, order, want, deleted);

    // The reshaped copy: the same records, restructured and purged.
    const fs::path reshaped = dir / "reshaped.dbf";
    fs::copy_file(dbf, reshaped, fs::copy_options::overwrite_existing);
    {
      auto memo = Table::open(dbf, true)->memoPath();
      if (!memo) throw std::runtime_error("sample.dbf has no memo file");
      fs::copy_file(*memo, dir / ("reshaped" + memo->extension().string()),
                    fs::copy_options::overwrite_existing);
    }
    const std::string herbarium = "Herb. Gen\xE8ve";
    std::string remarks;  // several memo blocks for every record, the deleted one's too
    for (int i = 0; i < 6; ++i)
      remarks += "R\xE9vision " + std::to_string(i) +
                 ": d\xE9t. J. Favre \x96 \x93"
                 "cf.\x94\r\n";
    t = Table::open(reshaped);
    // Added fields go at the end (the table has no _NullFlags), their names in capitals.
    t->addField({"herbarium", 'C', 16, 0}, Value(herbarium));
    t->addField({"Remarks", 'M', 4, 0}, Value(remarks));
    // NAME stays first; its values keep their text, padded to the new width.
    t->widenField("name", 30);
    t->renameField("habitat", "Locality");
    if (t->purgeDeleted() != 1) throw std::runtime_error("purge of reshaped.dbf did not remove one record");
    t.reset();

    std::vector<std::string> reshapedOrder;
    for (const auto& f : kFields) reshapedOrder.push_back(f.name == "HABITAT" ? "LOCALITY" : f.name);
    reshapedOrder.push_back("HERBARIUM");
    reshapedOrder.push_back("REMARKS");
    std::vector<Expected> reshapedWant;
    for (size_t i = 0; i < want.size(); ++i) {
      if (deleted[i]) continue;
      Expected e = want[i];
      e["NAME"] = quote(pad(names[i], 30));
      e["LOCALITY"] = e.at("HABITAT");
      e.erase("HABITAT");
      e["HERBARIUM"] = quote(pad(herbarium, 16));
      e["REMARKS"] = quote(remarks);
      reshapedWant.push_back(e);
    }
    writeExpected(dir / "reshaped.expected.jsonl", reshaped, reshapedOrder, reshapedWant,
                  std::vector<bool>(reshapedWant.size(), false));
  } catch (const std::exception& e) {
    std::cerr << "vx_write_sample: " << e.what() << "\n";
    return 1;
  }
  return 0;
}
