// A real table opened as a work area beside a damaged structural index: the open must rebuild
// the index (or refuse the table with an XbaseError), and the cursor must then work in every
// order, through a record change that updates the rebuilt index; afterwards every tag must be a
// sound tree, and one that was rebuilt must hold exactly the keys of a fresh build.
// Input: one byte choosing the table (modulo the list below), then the .cdx bytes.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_common.h"
#include "xbase/workarea.h"

using namespace vx::xbase;
namespace fs = std::filesystem;

namespace {

struct Fixture {
  std::string stem;                                        // file name of the table, e.g. "calls.dbf"
  std::vector<std::pair<std::string, std::string>> files;  // name, bytes (table and memo)
};

// The fixture tables that come with a .cdx, loaded once.
const std::vector<Fixture>& tables() {
  static const std::vector<Fixture> all = [] {
    const char* names[] = {"dbf/foxprodb/calls.dbf",    "dbf/foxprodb/contacts.dbf",
                           "dbf/foxprodb/setup.dbf",    "dbf/foxprodb/types.dbf",
                           "foxbin2prg/fb2p_dbf.dbf",   "foxbin2prg/fb2p_free.dbf",
                           "foxbin2prg/fb2p_depto.dbf", "foxbin2prg/foxuser_fdbozzo.dbf"};
    std::vector<Fixture> v;
    for (const char* n : names) {
      fs::path p = vxfuzz::fixtures() / n;
      Fixture f;
      f.stem = p.filename().string();
      for (const char* ext : {".dbf", ".fpt", ".FPT"}) {
        fs::path q = p;
        q.replace_extension(ext);
        if (fs::exists(q)) f.files.emplace_back(q.filename().string(), vxfuzz::readFile(q));
      }
      if (f.files.empty()) {
        fprintf(stderr, "fuzz_workarea: fixture %s not found (set VX_FIXTURES)\n", p.c_str());
        abort();
      }
      v.push_back(std::move(f));
    }
    return v;
  }();
  return all;
}

template <class F>
void tolerate(F&& f) {
  try {
    f();
  } catch (const XbaseError&) {
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  (void)tables();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  vxfuzz::clearScratch();
  const Fixture& fx = tables()[data[0] % tables().size()];
  for (const auto& [name, bytes] : fx.files) vxfuzz::writeFile(vxfuzz::scratch() / name, bytes);
  const fs::path dbf = vxfuzz::scratch() / fx.stem;
  fs::path cdx = dbf;
  cdx.replace_extension(".cdx");
  vxfuzz::writeFile(cdx, std::string_view(reinterpret_cast<const char*>(data) + 1, size - 1));

  std::unique_ptr<WorkArea> wa;
  std::string notice;
  try {
    wa = WorkArea::open(dbf, "t", {}, &notice);
  } catch (const XbaseError& e) {
    if (std::getenv("VXFUZZ_VERBOSE")) fprintf(stderr, "fuzz_workarea: %s\n", e.what());
    return 0;
  }
  if (std::getenv("VXFUZZ_VERBOSE")) {
    fprintf(stderr, "fuzz_workarea: notice: %s\n", notice.c_str());
    for (const TagInfo& tag : wa->orders())
      fprintf(stderr, "  tag %s: %s\n", tag.name.c_str(), tag.keyExpr.c_str());
  }
  for (const TagInfo& tag : wa->orders()) {
    tolerate([&] {
      wa->setOrder(tag.name);
      wa->goTop();
      for (int i = 0; i < 50 && !wa->eof(); ++i) wa->skip(1);
      wa->goBottom();
      for (int i = 0; i < 50 && !wa->bof(); ++i) wa->skip(-1);
      wa->seek("A");
      wa->seek("");
    });
  }
  tolerate([&] { wa->setOrder(""); });
  // A change reaches every tag: the rebuilt index must take it.
  if (wa->recordCount() > 0) {
    tolerate([&] {
      wa->go(1);
      Record r = wa->current();
      std::vector<std::pair<int, Value>> same;
      for (int i = 0; i < static_cast<int>(wa->table().fields().size()); ++i) {
        const char t = wa->table().fields()[i].type;
        if (t == 'C' || t == 'N' || t == 'L' || t == 'D') same.emplace_back(i, r.field(i));
      }
      wa->table().setMany(1, same);
      wa->table().setDeleted(1, true);
      wa->table().setDeleted(1, false);
    });
  }
  // Every tag was validated or rebuilt on opening and has been changed since through
  // insert/erase only: it must still be a sound tree, naming only records of the table.
  if (CdxFile* cdx = wa->index()) {
    for (int t = 0; t < static_cast<int>(cdx->tags().size()); ++t) {
      if (!cdx->tags()[t].supported()) continue;
      try {
        cdx->validate(t, wa->recordCount());
      } catch (const XbaseError& e) {
        fprintf(stderr, "fuzz_workarea: tag %s is damaged after the open and a change: %s\n",
                cdx->tags()[t].name.c_str(), e.what());
        __builtin_trap();
      }
    }
  }
  // A structurally sound index whose keys are wrong is trusted (nothing short of a full
  // rebuild can see it), so check() may report differences then; after a rebuild it must not.
  tolerate([&] {
    const std::vector<std::string> diff = wa->check();
    if (!notice.empty() && !diff.empty()) {
      fprintf(stderr, "fuzz_workarea: rebuilt (%s) yet differs from a fresh build:\n", notice.c_str());
      for (const std::string& d : diff) fprintf(stderr, "  %s\n", d.c_str());
      __builtin_trap();
    }
  });
  (void)wa->takeNotices();
  return 0;
}
