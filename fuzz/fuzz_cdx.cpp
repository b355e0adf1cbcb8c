// A compound index opened read-only and walked every way a reader walks it: validate, the
// whole tag, first/last, next/prev steps, seeks and key look-ups, each on its own, since a
// caller may walk a tag that validate() would have refused.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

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
    tolerate([&] { cdx->validate(t); });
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
