// The two ways outside records reach the label file: the text import (a tab-delimited file a
// user saved from a spreadsheet) and the conversion of a DOS label file (a FoxPro 2.x or
// dBASE III table with its memo file).
// Input: one byte choosing the path (even: text import, odd: DOS conversion), then the file.
// For the DOS conversion the file is the .dbf, optionally followed by the split marker and
// the memo file (written as both .fpt and .dbt, so dBASE tables find theirs too).
// Each input goes into a fresh copy of a label file holding two records. A refusal must leave
// the label file byte for byte as it was (the whole source is checked before the first
// append); a success must have appended the records it reports, with every order of the
// index matching a fresh build, and the records must read back after the file is reopened.
// The DOS file is only read.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "data/label_file.h"
#include "data/scripted_services.h"
#include "fuzz_common.h"
#include "interchange/dos_convert.h"
#include "interchange/import.h"
#include "xbase/error.h"
#include "xbase/table.h"
#include "xbase/workarea.h"

namespace fs = std::filesystem;
using namespace vx;
using xbase::Value;

namespace {

[[noreturn]] void fault(const std::string& what) {
  fprintf(stderr, "fuzz_import: %s\n", what.c_str());
  __builtin_trap();
}

// VXFUZZ_TRACE=1 in the environment: one line per input saying how it ended (to see what the
// seeds reach).
void trace(const char* path, bool ok, uint32_t appended, const std::string& error) {
  static const bool on = std::getenv("VXFUZZ_TRACE") != nullptr;
  if (on)
    fprintf(stderr, "fuzz_import: %s %s, %u appended%s%s\n", path, ok ? "ran" : "stopped",
            static_cast<unsigned>(appended), error.empty() ? "" : ": ", error.c_str());
}

using Files = std::map<std::string, std::string>;

Files readDir(const fs::path& dir) {
  Files out;
  for (const auto& e : fs::directory_iterator(dir))
    if (e.is_regular_file()) out[e.path().filename().string()] = vxfuzz::readFile(e.path());
  return out;
}

void writeDir(const fs::path& dir, const Files& files) {
  fs::create_directories(dir);
  for (const auto& [name, bytes] : files) vxfuzz::writeFile(dir / name, bytes);
}

// The label file every input starts from: made as the program makes one, two records (one
// with a memo) added, then opened and closed once more, so that its bytes are those an opening
// that changes nothing leaves behind.
const Files& labelTemplate() {
  static const Files files = [] {
    const fs::path dir = vxfuzz::scratch().parent_path() / (vxfuzz::scratch().filename().string() + "-label");
    fs::remove_all(dir);
    fs::create_directories(dir);
    data::CreateVXWFile(dir, "labels.vxw").reset();
    {
      xbase::WorkAreas areas;
      if (!data::openLabelFile(areas, dir, "labels").ok) fault("the new label file does not open");
      xbase::Table& t = areas.get("labels").table();
      t.append({{t.requireField("genus"), Value(std::string("Quercus"))},
                {t.requireField("collno"), Value(std::string("17"))},
                {t.requireField("locality"), Value(std::string("Along the river near the bridge"))}});
      t.append({{t.requireField("genus"), Value(std::string("Acer"))},
                {t.requireField("coll_last"), Value(std::string("Smith"))},
                {t.requireField("sheets"), Value(2.0)}});
    }
    {
      xbase::WorkAreas areas;
      if (!data::openLabelFile(areas, dir, "labels").ok) fault("the label file does not reopen");
    }
    Files f = readDir(dir);
    fs::remove_all(dir);
    return f;
  }();
  return files;
}

// After a success: the count grew by what was reported, the orders match a fresh build, and
// after reopening the file every record reads, memos included.
void checkAppended(xbase::WorkAreas& areas, const fs::path& dir, uint32_t before, uint32_t appended) {
  xbase::WorkArea& labels = areas.get("labels");
  if (labels.recordCount() != before + appended)
    fault("the label file holds " + std::to_string(labels.recordCount()) + " records after " +
          std::to_string(appended) + " were reported appended to " + std::to_string(before));
  std::vector<std::string> bad = labels.check();
  if (!bad.empty()) fault("the index does not match the records: " + bad.front());
  areas.closeAll();
  const data::Outcome reopened = data::openLabelFile(areas, dir, "labels");
  if (!reopened.ok) fault("the label file does not reopen: " + reopened.message);
  xbase::WorkArea& again = areas.get("labels");
  if (again.recordCount() != before + appended) fault("the reopened label file lost records");
  bad = again.check();
  if (!bad.empty()) fault("the reopened index does not match the records: " + bad.front());
  const xbase::Table& t = again.table();
  for (uint32_t r = 1; r <= t.recordCount(); ++r) {
    xbase::Record rec = t.record(r);
    for (int i = 0; i < static_cast<int>(t.fields().size()); ++i)
      if (auto e = rec.memoError(i))
        fault("record " + std::to_string(r) + " field " + t.fields()[static_cast<size_t>(i)].name +
              " does not read back");
  }
}

// After a refusal: not a byte of the label file (table, memo file, index) changed.
void checkUnchanged(xbase::WorkAreas& areas, const fs::path& dir, uint32_t appended, const std::string& why) {
  areas.closeAll();
  if (readDir(dir) != labelTemplate())
    fault("the label file changed although the import stopped (" + std::to_string(appended) +
          " records reported appended): " + why);
}

void textImport(std::string_view bytes, const fs::path& dir) {
  const fs::path in = vxfuzz::scratch() / "in.txt";
  vxfuzz::writeFile(in, bytes);
  xbase::WorkAreas areas;
  if (!data::openLabelFile(areas, dir, "labels").ok) fault("the label file does not open");
  const uint32_t before = areas.get("labels").recordCount();
  data::ScriptedServices ui;
  interchange::ImportResult r;
  try {
    r = interchange::vximport(in.string(), "labels", areas, ui.services());
  } catch (const std::exception& e) {
    fault(std::string("vximport threw: ") + e.what());
  }
  trace("text import", r.ok, r.appended, r.message);
  if (r.ok != r.message.empty()) fault("vximport's ok and message disagree");
  if (!r.ok) {
    if (ui.messages.empty()) fault("the import stopped without a word: " + r.message);
    checkUnchanged(areas, dir, r.appended, r.message);
    return;
  }
  if (r.appended != r.read) fault("the import read more records than it appended");
  checkAppended(areas, dir, before, r.appended);
}

void dosConversion(std::string_view input, const fs::path& dir) {
  bool hasMemo = false;
  auto [dbf, memo] = vxfuzz::split(input, &hasMemo);
  const fs::path old = vxfuzz::scratch() / "old.vxb";
  vxfuzz::writeFile(old, dbf);
  if (hasMemo) {
    vxfuzz::writeFile(vxfuzz::scratch() / "old.fpt", memo);
    vxfuzz::writeFile(vxfuzz::scratch() / "old.dbt", memo);
  }
  std::unique_ptr<xbase::Table> vxbold;
  try {
    vxbold = xbase::Table::open(old, /*readOnly=*/true);
  } catch (const xbase::XbaseError& e) {
    trace("DOS file", false, 0, e.what());
    return;
  }
  xbase::WorkAreas areas;
  if (!data::openLabelFile(areas, dir, "labels").ok) fault("the label file does not open");
  const uint32_t before = areas.get("labels").recordCount();
  interchange::ConversionResult r;
  try {
    r = interchange::ConvertDosRecords(*vxbold, areas.get("labels"));
  } catch (const std::exception& e) {
    fault(std::string("ConvertDosRecords threw: ") + e.what());
  }
  trace("DOS conversion", r.ok, r.appended, r.message);
  const uint32_t dosCount = vxbold->recordCount();
  vxbold.reset();
  if (vxfuzz::readFile(old) != dbf) fault("the conversion changed the DOS file");
  if (hasMemo && (vxfuzz::readFile(vxfuzz::scratch() / "old.fpt") != memo ||
                  vxfuzz::readFile(vxfuzz::scratch() / "old.dbt") != memo))
    fault("the conversion changed the DOS memo file");
  if (r.ok != r.message.empty()) fault("the conversion's ok and message disagree");
  if (!r.ok) {
    checkUnchanged(areas, dir, r.appended, r.message);
    return;
  }
  if (r.read != dosCount || r.appended + r.skipped != r.read)
    fault("the conversion read " + std::to_string(r.read) + " of " + std::to_string(dosCount) +
          " records, appended " + std::to_string(r.appended) + " and skipped " + std::to_string(r.skipped));
  checkAppended(areas, dir, before, r.appended);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const Files& label = labelTemplate();
  vxfuzz::clearScratch();
  const fs::path dir = vxfuzz::scratch() / "data";
  writeDir(dir, label);
  const std::string_view rest(reinterpret_cast<const char*>(data) + 1, size - 1);
  if (data[0] % 2 == 0) textImport(rest, dir);
  else dosConversion(rest, dir);
  return 0;
}
