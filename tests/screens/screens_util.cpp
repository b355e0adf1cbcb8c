/*
 * Builds a temporary directory holding a new label file and a copy of the staged tables, opens
 * them, and offers short ways to add and read records. The constructor fills in ctx and creates
 * the label file before reopen(), which needs both.
 */
#include "screens_util.h"

#include <atomic>
#include <chrono>
#include <random>
#include <stdexcept>

#include "data/label_file.h"
#include "data/open_tables.h"

namespace vx::testing {

namespace fs = std::filesystem;

fs::path stagedPData() { return fs::path(VX_BINARY_DIR) / "stage" / "pdata"; }

LabelFixture::LabelFixture(const std::string& name) {
  static std::atomic<int> counter{0};
  // Random number, counter and clock together keep apart fixtures of one process and of test
  // programs running side by side.
  base = fs::temp_directory_path() /
         ("vx_screens_" + std::to_string(std::random_device{}()) + "_" + std::to_string(counter++) + "_" +
          std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()));
  fs::create_directories(base / "data");
  fs::create_directories(base / "prg");
  fs::copy(stagedPData(), base / "pdata", fs::copy_options::recursive);
  ctx.BaseDir = base.string() + "/";
  ctx.BasePrgDir = ctx.BaseDir + "prg/";
  ctx.BaseDataDir = ctx.BaseDir + "data/";
  ctx.BasePDataDir = ctx.BaseDir + "pdata/";
  ctx.BasePrtDir = ctx.BaseDir + "print/";
  ctx.BasePrintRTFDir = ctx.BaseDir;
  ctx.MnVelloxFile = name;
  // The returned handle is dropped at once, so that reopen() opens the file through areas.
  data::CreateVXWFile(base / "data", name + ".vxw").reset();
  reopen();
}

LabelFixture::~LabelFixture() {
  areas.closeAll();
  // With an error code remove_all reports failure without throwing, which a destructor must not
  // do.
  std::error_code ec;
  fs::remove_all(base, ec);
}

void LabelFixture::reopen() {
  areas.closeAll();
  const data::Outcome opened = data::OpenVXBFiles(areas, ctx, ui.services());
  if (!opened.ok) throw std::runtime_error("opening the test tables: " + opened.message);
}

// Leaves the labels area on the new record, whose number it returns.
uint32_t LabelFixture::add(std::initializer_list<std::pair<const char*, xbase::Value>> values) {
  xbase::WorkArea& wa = labels();
  std::vector<std::pair<int, xbase::Value>> v;
  for (const auto& [field, value] : values) v.emplace_back(wa.table().requireField(field), value);
  const uint32_t r = wa.table().append(v);
  wa.go(r);
  return r;
}

// Reads by record number without moving the area's current record; a value that is not character
// gives an empty string.
std::string LabelFixture::text(const char* alias, uint32_t recno, const char* field) {
  xbase::Value v = areas.get(alias).table().get(recno, field);
  std::string s = v.isChar() ? v.str() : std::string();
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

}  // namespace vx::testing
