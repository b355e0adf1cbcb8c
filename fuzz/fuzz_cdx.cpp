// A compound index opened read-only and walked every way a reader walks it: validate, the
// whole tag, first/last, next/prev steps, seeks and key look-ups, each on its own, since a
// caller may walk a tag that validate() would have refused. A tag that validate() passes must
// also give the same entries whichever way it is walked.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_common.h"
#include "xbase/cdx.h"

using namespace vx::xbase;

namespace {

template <class F>
void tolerate(F&& f) {
  try {
    f();
  } catch (const XbaseError&) {
  }
}

[[noreturn]] void fault(const std::string& what) {
  fprintf(stderr, "fuzz_cdx: %s\n", what.c_str());
  __builtin_trap();
}

// A tag that validate() passed is a sound tree, so every way of walking it must agree: the
// whole tag in order, its count, first/last, the steps, and a seek or look-up of its keys.
// (Errors are still allowed: validate() does not promise that every later read works, only
// the walks it made.)
void checkSoundTag(const CdxFile& cdx, int t) {
  std::vector<IndexEntry> all;
  try {
    all = cdx.readAll(t);
  } catch (const XbaseError& e) {
    fault(std::string("readAll failed on a validated tag: ") + e.what());
  }
  try {
    if (cdx.keyCount(t) != all.size()) fault("keyCount differs from readAll");
    for (size_t i = 1; i < all.size(); ++i) {
      const auto& a = all[i - 1];
      const auto& b = all[i];
      if (a.key > b.key || (a.key == b.key && a.recno >= b.recno)) fault("readAll is out of order");
    }
    auto f = cdx.first(t);
    auto l = cdx.last(t);
    if (all.empty() != !f || all.empty() != !l) fault("first/last disagree with readAll");
    if (all.empty()) return;
    if (*f != all.front() || *l != all.back()) fault("first/last differ from readAll");
    auto e = f;
    for (size_t i = 1; i < all.size() && i < 300; ++i) {
      e = cdx.next(t, e->key, e->recno);
      if (!e || *e != all[i]) fault("next() differs from readAll at entry " + std::to_string(i));
    }
    for (size_t i : {size_t{0}, all.size() / 2, all.size() - 1}) {
      // A record number of 0 is what containsKey() takes for "no record to leave out".
      const uint32_t except = all[i].recno == 0 ? 1 : 0;
      const std::string where = " (entry " + std::to_string(i) + " of " + std::to_string(all.size()) +
                                ", record " + std::to_string(all[i].recno) + ", tag " + cdx.tags()[t].name +
                                ")";
      if (!cdx.containsKey(t, all[i].key, except)) fault("containsKey misses a key readAll gives" + where);
      auto s = cdx.seek(t, all[i].key);
      if (!s || s->key != all[i].key) fault("seek misses a key readAll gives" + where);
    }
  } catch (const XbaseError& e) {
    fault(std::string("a walk failed on a validated tag: ") + e.what());
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  vxfuzz::clearScratch();
  const auto path = vxfuzz::scratch() / "t.cdx";
  vxfuzz::writeFile(path, std::string_view(reinterpret_cast<const char*>(data), size));
  std::unique_ptr<CdxFile> cdx;
  try {
    cdx = CdxFile::open(path, true);
  } catch (const XbaseError&) {
    return 0;
  }
  const int nt = static_cast<int>(cdx->tags().size());
  for (int t = 0; t < nt; ++t) {
    const TagInfo info = cdx->tags()[t];
    (void)cdx->tagIndex(info.name);
    if (!info.supported()) continue;
    bool sound = false;
    tolerate([&] {
      cdx->validate(t);
      sound = true;
    });
    if (sound) checkSoundTag(*cdx, t);
    tolerate([&] { (void)cdx->keyCount(t); });
    tolerate([&] { (void)cdx->readAll(t); });
    tolerate([&] {
      auto e = cdx->first(t);
      for (int i = 0; e && i < 300; ++i) e = cdx->next(t, e->key, e->recno);
    });
    tolerate([&] {
      auto e = cdx->last(t);
      for (int i = 0; e && i < 300; ++i) e = cdx->prev(t, e->key, e->recno);
    });
    for (std::string_view v : {std::string_view(""), std::string_view("A"), std::string_view("M"),
                               std::string_view("\xff\xff"), std::string_view("\0", 1)}) {
      tolerate([&] { (void)cdx->seek(t, v); });
      tolerate([&] { (void)cdx->seekLast(t, v); });
      tolerate([&] { (void)cdx->containsKey(t, v); });
      tolerate([&] { (void)cdx->next(t, v, 0); });
      tolerate([&] { (void)cdx->prev(t, v, 0xFFFFFFFFu); });
    }
  }
  return 0;
}
