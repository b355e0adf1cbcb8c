/*
 * Reads and writes the form's settings as named variables: box locks, the template record and the
 * current rows of the print-layout tables. The readers go through readQuietly, which turns a
 * missing or unreadable file into no value, and check what they find before applying it. The
 * writers build their variables first and hand them to writeMemFile, whose errors are not caught
 * here. Reader and writer of a setting share variable names and field order, so the two must
 * change together.
 */
#include "ui/labels/saved_settings.h"

#include "ui/labels/field_value.h"
#include "xbase/error.h"
#include "xbase/file_io.h"
#include "xbase/memvars.h"

namespace vx::labels {

namespace fs = std::filesystem;

namespace {

constexpr const char* kTempDisabled = "PMainTempDisabled";
constexpr const char* kLabelsDisabled = "PMainLabelsDisabled";
constexpr const char* kTemplateVar = "tmpTemplate";

std::optional<std::vector<xbase::MemVar>> readQuietly(const fs::path& file) {
  std::error_code ec;
  // The error_code form keeps the existence test from throwing, and a directory of that name
  // counts as no file.
  if (!fs::is_regular_file(file, ec)) return std::nullopt;
  try {
    return xbase::readMemFile(file);
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

std::vector<std::string> namesOf(const std::vector<xbase::MemVar>& vars, const char* name) {
  std::vector<std::string> out;
  const xbase::MemVar* v = xbase::findMemVar(vars, name);
  if (!v) return out;
  // A plain text variable is read as a list of one name; elements that are not text are skipped.
  if (!v->isArray) {
    if (v->value.isChar()) out.push_back(v->value.str());
    return out;
  }
  for (const xbase::Value& e : v->elements)
    if (e.isChar()) out.push_back(e.str());
  return out;
}

xbase::MemVar arrayOf(const char* name, const std::vector<std::string>& values) {
  xbase::MemVar v;
  v.name = name;
  v.isArray = true;
  v.rows = static_cast<int>(values.size());
  for (const std::string& s : values) v.elements.emplace_back(s);
  return v;
}

}  // namespace

// The directory is joined as it stands, so it must end with its separator. If "herb.mem" is asked
// for and the directory holds "HERB.MEM", that spelling is returned and a write replaces that file
// instead of adding a second one; with no match the name asked for is used.
std::string perFileSettingsPath(const std::string& BaseDataDir, const std::string& MnVelloxFile,
                                const std::string& extension, const data::FileSystem& fsys) {
  const std::string name = MnVelloxFile + extension;
  return BaseDataDir + fsys.findFile(BaseDataDir, name).value_or(name);
}

FieldLocks readFieldLocks(const std::string& BaseDataDir, const std::string& MnVelloxFile,
                          const std::string& BasePDataDir, const data::FileSystem& fsys) {
  FieldLocks locks;
  std::optional<std::vector<xbase::MemVar>> vars;
  // Existence decides, not content: a per-file store that is there but cannot be read gives no
  // locks, and VXMain.mem is not tried.
  if (std::optional<std::string> own = fsys.findFile(BaseDataDir, MnVelloxFile + ".mem"))
    vars = readQuietly(xbase::pathFromUtf8(BaseDataDir + *own));
  else if (std::optional<std::string> main = fsys.findFile(BasePDataDir, kMainMem))
    vars = readQuietly(xbase::pathFromUtf8(BasePDataDir + *main));
  if (!vars) return locks;
  locks.temp = namesOf(*vars, kTempDisabled);
  locks.labels = namesOf(*vars, kLabelsDisabled);
  return locks;
}

void writeFieldLocks(const std::string& BaseDataDir, const std::string& MnVelloxFile,
                     const std::string& BasePDataDir, const FieldLocks& locks, const data::FileSystem& fsys) {
  std::vector<xbase::MemVar> vars;
  if (!locks.temp.empty()) vars.push_back(arrayOf(kTempDisabled, locks.temp));
  if (!locks.labels.empty()) vars.push_back(arrayOf(kLabelsDisabled, locks.labels));
  // Written even when no box is locked, since a later read would otherwise fall back to VXMain.mem
  // and take over locks last set for another label file.
  xbase::writeMemFile(xbase::pathFromUtf8(perFileSettingsPath(BaseDataDir, MnVelloxFile, ".mem", fsys)),
                      vars);
  const std::string main = BasePDataDir + fsys.findFile(BasePDataDir, kMainMem).value_or(kMainMem);
  xbase::writeMemFile(xbase::pathFromUtf8(main), vars);
}

bool loadTemplateRecord(xbase::WorkArea& templabels, const fs::path& file) {
  std::optional<std::vector<xbase::MemVar>> vars = readQuietly(file);
  if (!vars) return false;
  const xbase::MemVar* t = xbase::findMemVar(*vars, kTemplateVar);
  if (!t || !t->isArray || templabels.recordCount() < 1) return false;
  const std::vector<xbase::FieldDef>& fields = templabels.table().fields();
  std::vector<std::pair<int, xbase::Value>> values;
  // Field i takes element i, so a skipped system field still uses up its element; with three
  // elements and five fields the last two fields keep their values.
  for (size_t i = 0; i < fields.size() && i < t->elements.size(); ++i) {
    // _NullFlags and other system fields are no template values.
    if (fields[i].type == '0') continue;
    if (fits(fields[i].type, t->elements[i])) values.emplace_back(static_cast<int>(i), t->elements[i]);
  }
  // A file whose array holds nothing the template's fields can take is no template either.
  if (values.empty()) return false;
  templabels.table().setMany(1, values);
  return true;
}

void saveTemplateRecord(const xbase::WorkArea& templabels, const fs::path& file) {
  xbase::MemVar t;
  t.name = kTemplateVar;
  t.isArray = true;
  const std::vector<xbase::FieldDef>& fields = templabels.table().fields();
  // Without a record 1 each element is stored as empty text, so the array still has one element
  // per field.
  const bool has = templabels.recordCount() >= 1;
  for (size_t i = 0; i < fields.size(); ++i) {
    xbase::Value v;
    if (has) v = templabels.table().get(1, static_cast<int>(i));
    // A value the store cannot hold as such (raw binary fields) is kept as its text.
    if (v.isNull()) v = xbase::Value(std::string());
    t.elements.push_back(std::move(v));
  }
  t.rows = static_cast<int>(t.elements.size());
  if (t.elements.empty()) return;
  xbase::writeMemFile(file, {t});
}

const std::vector<PrintSelectionEntry>& printSelectionEntries() {
  static const std::vector<PrintSelectionEntry> e = {
      {"prtconfig", "nPMemPrtConfigRec"},   {"headings", "nPMemHeadingsRec"},
      {"titles", "nPMemTitlesRec"},         {"footingspr", "nPMemFootingsPrRec"},
      {"footingsin", "nPMemFootingsInRec"},
  };
  return e;
}

void restorePrintSelection(xbase::WorkAreas& areas, const fs::path& file) {
  std::optional<std::vector<xbase::MemVar>> vars = readQuietly(file);
  if (!vars) return;
  for (const PrintSelectionEntry& e : printSelectionEntries()) {
    const xbase::MemVar* v = xbase::findMemVar(*vars, e.variable);
    xbase::WorkArea* wa = areas.find(e.alias);
    if (!v || v->isArray || !v->value.isNum() || !wa) continue;
    const double n = v->value.num();
    // A saved 0 fails this test and leaves the area where it is; 3.7 goes to record 3, and 12 in a
    // table of 10 records is ignored.
    if (n >= 1 && n <= wa->recordCount()) wa->go(static_cast<uint32_t>(n));
  }
}

void savePrintSelection(xbase::WorkAreas& areas, const fs::path& file) {
  std::vector<xbase::MemVar> vars;
  for (const PrintSelectionEntry& e : printSelectionEntries()) {
    xbase::WorkArea* wa = areas.find(e.alias);
    // Stays 0 for a table that is not open, is empty or stands past either end, and the restore
    // passes over it.
    double n = 0;
    if (wa && wa->recordCount() > 0 && !wa->eof() && !wa->bof()) n = wa->recno();
    xbase::MemVar v;
    v.name = e.variable;
    v.value = xbase::Value(n);
    vars.push_back(std::move(v));
  }
  xbase::writeMemFile(file, vars);
}

}  // namespace vx::labels
