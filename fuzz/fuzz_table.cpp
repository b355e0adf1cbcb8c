// A DBF table (and optionally its memo file) opened and read field by field.
// Input: the table's bytes, optionally followed by the split marker and the memo file's bytes
// (written as both .fpt and .dbt, so dBASE tables find theirs too). Then the same files are
// opened for writing and changed.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fuzz_common.h"
#include "xbase/table.h"

using namespace vx::xbase;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  vxfuzz::clearScratch();
  bool hasMemo = false;
  auto [dbf, memo] = vxfuzz::split(std::string_view(reinterpret_cast<const char*>(data), size), &hasMemo);
  const auto path = vxfuzz::scratch() / "t.dbf";
  vxfuzz::writeFile(path, dbf);
  if (hasMemo) {
    vxfuzz::writeFile(vxfuzz::scratch() / "t.fpt", memo);
    vxfuzz::writeFile(vxfuzz::scratch() / "t.dbt", memo);
  }
  std::unique_ptr<Table> t;
  try {
    t = Table::open(path, true);
  } catch (const XbaseError&) {
    return 0;
  }
  (void)t->memoPath();
  (void)t->memoBlockSize();
  const int nf = static_cast<int>(t->fields().size());
  // A damaged count that still fits the file can be large; the reads are all the same code.
  const uint32_t n = std::min<uint32_t>(t->recordCount(), 2000);
  for (uint32_t r = 1; r <= n; ++r) {
    Record rec = t->record(r);
    (void)rec.deleted();
    (void)t->isDeleted(r);
    for (int i = 0; i < nf; ++i) {
      (void)rec.raw(i);
      (void)rec.isNull(i);
      (void)rec.memoBlock(i);
      (void)rec.memoError(i);
      try {
        Value v = rec.field(i);
        std::string s;
        rec.appendText(i, s);
      } catch (const XbaseError&) {
      }
    }
  }
  for (uint32_t block : {0u, 1u, 8u, 0x7FFFFFFFu, 0xFFFFFFFFu}) {
    try {
      (void)t->readMemo(block);
    } catch (const XbaseError&) {
    }
  }
  t.reset();
  // The same files open for writing: changes to a table (and memo file) that read cleanly
  // enough must either work or be refused, whatever the memo header's next-free pointer and
  // the old blocks say.
  try {
    t = Table::open(path, false);
    if (t->recordCount() > 0) {
      for (int i = 0; i < nf; ++i) {
        const char type = t->fields()[i].type;
        try {
          if (type == 'M') {
            t->set(1, i, Value(std::string("short")));
            t->set(1, i, Value(std::string(700, 'x')));
          } else if (type == 'C') {
            t->set(1, i, Value(std::string("fuzz")));
          } else if (type == 'N' || type == 'I') {
            t->set(1, i, Value(7.0));
          }
        } catch (const XbaseError&) {
        }
      }
      t->setDeleted(1, true);
    }
    t->appendBlank();
  } catch (const XbaseError&) {
  }
  return 0;
}
