/*
 * Builds on disk the tables that the interchange tests read. The label and family helpers go
 * through the work areas and hand back a reference to the opened area, so a test can fill it at
 * once with appendRecord; a failed opening or a missing stage directory ends in an exception. The
 * DOS writer uses no table engine: it assembles the table and its memo file as two strings, takes
 * memo blocks while it lays out the records, and writes both at the end, when the next free block
 * is known.
 */
#include "interchange_util.h"

#include <atomic>
#include <fstream>
#include <random>
#include <stdexcept>

#include "data/label_file.h"
#include "xbase/error.h"
#include "xbase/keys.h"

#ifndef VX_BINARY_DIR
// Applies only when the build does not define the macro; being relative, it resolves against the
// directory the tests run from.
#define VX_BINARY_DIR "build"
#endif

namespace fs = std::filesystem;

namespace vx::interchange::test {

xbase::WorkArea& newLabelFile(xbase::WorkAreas& areas, const fs::path& dir, const std::string& name) {
  // The result of the creation is released at once, before openLabels opens the file anew.
  data::CreateVXWFile(dir, name + ".vxw").reset();
  return openLabels(areas, dir, name);
}

xbase::WorkArea& openLabels(xbase::WorkAreas& areas, const fs::path& dir, const std::string& name) {
  if (data::Outcome opened = data::openLabelFile(areas, dir, name); !opened.ok)
    throw std::runtime_error(opened.message);
  return areas.get("labels");
}

uint32_t appendRecord(xbase::WorkArea& area, const Fields& fields) {
  std::vector<std::pair<int, xbase::Value>> values;
  // The map yields its fields in name order, not table order, so each value travels with its
  // column index.
  for (const auto& [name, v] : fields) values.emplace_back(area.table().requireField(name), v);
  return area.table().append(values);
}

xbase::WorkArea& familyTable(xbase::WorkAreas& areas, const fs::path& dir,
                             const std::vector<std::pair<std::string, std::string>>& rows) {
  auto wa = xbase::WorkArea::create(dir / "vxfamily.dbf", "families",
                                    {{"famcode", 'C', 4, 0}, {"family", 'C', 40, 0}},
                                    {xbase::orderDef("famcode", xbase::kFamiliesFamcodeKeyExpr)});
  // Values go in by position, 0 for famcode and 1 for family, so this must change along with the
  // field list above.
  for (const auto& [code, name] : rows)
    wa->table().append({{0, xbase::Value(code)}, {1, xbase::Value(name)}});
  return areas.add(std::move(wa));
}

void copyInstalledTables(const fs::path& pdata) {
  const fs::path staged = fs::path(VX_BINARY_DIR) / "stage" / "pdata";
  if (!fs::is_directory(staged))
    throw std::runtime_error(staged.string() + " is missing: build the vx_pdata target");
  fs::create_directories(pdata);
  for (const auto& e : fs::directory_iterator(staged)) {
    if (!e.is_regular_file()) continue;
    const std::string ext = e.path().extension().string();
    if (ext != ".dbf" && ext != ".fpt" && ext != ".cdx") continue;
    fs::copy_file(e.path(), pdata / e.path().filename(), fs::copy_options::overwrite_existing);
    // copy_file may carry over a read-only mode from the stage; adding the owner's bits lets a
    // test write to its copy and keeps the other bits.
    fs::permissions(pdata / e.path().filename(), fs::perms::owner_read | fs::perms::owner_write,
                    fs::perm_options::add);
  }
}

namespace {

void putLe16(std::string& s, size_t at, uint16_t v) {
  s[at] = static_cast<char>(v & 0xFF);
  s[at + 1] = static_cast<char>(v >> 8);
}
void putLe32(std::string& s, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) s[at + static_cast<size_t>(i)] = static_cast<char>((v >> (8 * i)) & 0xFF);
}
void putBe32(std::string& s, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) s[at + static_cast<size_t>(i)] = static_cast<char>((v >> (8 * (3 - i))) & 0xFF);
}

// The declared length counts only for the other types. Descriptors, record length and cells all
// take their width from here, which keeps them in step.
int fieldLength(const DosField& f) {
  if (f.type == 'L') return 1;
  if (f.type == 'M') return 10;
  return f.length;
}

}  // namespace

void writeDosTable(const fs::path& path, DosFlavour flavour, const std::vector<DosField>& fields,
                   const std::vector<DosRecord>& records) {
  const bool fox = flavour == DosFlavour::FoxPro2;
  const uint32_t block = fox ? 64 : 512;
  bool hasMemo = false;
  for (const DosField& f : fields) hasMemo |= f.type == 'M';

  // Memo file: FPT with a big-endian header and typed blocks; DBT with a little-endian
  // next-free number and texts ended by two 0x1A bytes.
  std::string memo(fox ? 512 : 512, '\0');
  // The first block after the 512-byte header: 512 / 64 = 8 for FoxPro, 1 for dBASE.
  uint32_t next = fox ? 512 / block : 1;
  // Returns the number of the block where the text starts. A first FoxPro text of 100 characters
  // makes 108 bytes with its 8-byte head, is padded to 2 blocks (128 bytes), gets number 8 and
  // leaves next at 10.
  auto addMemo = [&](const std::string& text) -> uint32_t {
    const uint32_t at = next;
    std::string data;
    if (fox) {
      data.assign(8, '\0');
      putBe32(data, 0, 1);
      putBe32(data, 4, static_cast<uint32_t>(text.size()));
      data += text;
    } else {
      data = text + "\x1A\x1A";
    }
    const uint32_t blocks = static_cast<uint32_t>((data.size() + block - 1) / block);
    data.resize(static_cast<size_t>(blocks) * block, '\0');
    memo.resize(static_cast<size_t>(at) * block, '\0');
    memo += data;
    next = at + blocks;
    return at;
  };

  // The fixed part, one descriptor per field and the 0x0D that ends them: 32 + 32 * 25 + 1 = 833
  // for dosLabelLayout.
  const size_t headerLength = 32 + 32 * fields.size() + 1;
  size_t recordLength = 1;
  for (const DosField& f : fields) recordLength += static_cast<size_t>(fieldLength(f));
  std::string dbf(headerLength, '\0');
  dbf[0] = static_cast<char>(hasMemo ? (fox ? 0xF5 : 0x83) : 0x03);
  dbf[1] = 95;
  dbf[2] = 6;
  dbf[3] = 30;
  putLe32(dbf, 4, static_cast<uint32_t>(records.size()));
  putLe16(dbf, 8, static_cast<uint16_t>(headerLength));
  putLe16(dbf, 10, static_cast<uint16_t>(recordLength));
  for (size_t i = 0; i < fields.size(); ++i) {
    const size_t at = 32 + 32 * i;
    std::string name = fields[i].name;
    for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    // Overwrites as many bytes as it inserts, so the header keeps its length. A name may have 10
    // characters at most if a zero is to stay before the type byte at offset 11.
    dbf.replace(at, name.size(), name);
    dbf[at + 11] = fields[i].type;
    dbf[at + 16] = static_cast<char>(fieldLength(fields[i]));
  }
  dbf[headerLength - 1] = '\x0D';

  for (const DosRecord& r : records) {
    std::string rec(1, r.deleted ? '*' : ' ');
    for (const DosField& f : fields) {
      auto it = r.values.find(f.name);
      const std::string v = it == r.values.end() ? std::string() : it->second;
      const size_t len = static_cast<size_t>(fieldLength(f));
      std::string cell;
      switch (f.type) {
        case 'N': cell = std::string(len > v.size() ? len - v.size() : 0, ' ') + v; break;
        case 'L': cell = v.empty() ? " " : v.substr(0, 1); break;
        case 'M': {
          // An empty memo takes no block and leaves its cell blank.
          if (!v.empty()) {
            const std::string n = std::to_string(addMemo(v));
            cell = std::string(10 - n.size(), ' ') + n;
          }
          break;
        }
        default: cell = v; break;
      }
      // Pads short cells and cuts long ones, so that a record always fills recordLength.
      cell.resize(len, ' ');
      rec += cell;
    }
    dbf += rec;
  }
  dbf += '\x1A';
  writeFile(path, dbf);
  if (hasMemo) {
    if (fox) {
      // Only now is next final, since each memo text has moved it on.
      putBe32(memo, 0, next);
      memo[6] = static_cast<char>(block >> 8);
      memo[7] = static_cast<char>(block & 0xFF);
    } else {
      putLe32(memo, 0, next);
    }
    fs::path memoPath = path;
    memoPath.replace_extension(fox ? ".fpt" : ".dbt");
    writeFile(memoPath, memo);
  }
}

const std::vector<DosField>& dosLabelLayout() {
  static const std::vector<DosField> layout = {
      {"famcode", 'C', 4},   {"genus", 'C', 22},     {"species", 'C', 22},    {"authority", 'C', 40},
      {"spmodif", 'C', 7},   {"gnmodif", 'C', 7},    {"infrainfo", 'C', 150}, {"det", 'C', 40},
      {"country", 'C', 25},  {"state", 'C', 25},     {"county", 'C', 25},     {"locality", 'M', 10},
      {"habitat", 'M', 10},  {"pltdesc", 'M', 10},   {"locacoord", 'C', 30},  {"elevstr", 'C', 12},
      {"reprostat", 'C', 3}, {"collector", 'C', 40}, {"collno", 'C', 12},     {"collwith", 'C', 60},
      {"datecoll", 'C', 20}, {"sheets", 'N', 2},     {"cultcode", 'L', 1},    {"proofed", 'L', 1},
      {"note", 'M', 10},
  };
  return layout;
}

}  // namespace vx::interchange::test
