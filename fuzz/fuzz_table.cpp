// A DBF table (and optionally its memo file) opened and read field by field.
// Input: the table's bytes, optionally followed by the split marker and the memo file's bytes
// (written as both .fpt and .dbt, so dBASE tables find theirs too). Then the same files are
// opened for writing and changed, what was written must read back, and a purge of the
// deleted records must keep every other record as it was.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_common.h"
#include "xbase/table.h"

using namespace vx::xbase;

namespace {

[[noreturn]] void fault(const std::string& what) {
  fprintf(stderr, "fuzz_table: %s\n", what.c_str());
  __builtin_trap();
}

// Equal values, a NaN being equal to a NaN (B fields can hold any double).
bool sameValue(const Value& a, const Value& b) {
  if (a.isNum() && b.isNum()) return a.num() == b.num() || (a.num() != a.num() && b.num() != b.num());
  return a == b;
}

// The purge keeps every live record, in order, with all its values (memos included); a
// memo that cannot be read stops it before anything changed.
void checkPurge(const std::filesystem::path& path) {
  std::unique_ptr<Table> t = Table::open(path, false);
  if (t->recordCount() > 300) return;
  std::vector<std::vector<Value>> live;
  bool readable = true;
  const int nf = static_cast<int>(t->fields().size());
  for (uint32_t r = 1; r <= t->recordCount(); ++r) {
    if (t->isDeleted(r)) continue;
    Record rec = t->record(r);
    std::vector<Value> row;
    for (int i = 0; i < nf; ++i) {
      if (rec.memoError(i)) {
        readable = false;
        break;
      }
      row.push_back(rec.field(i));
    }
    live.push_back(std::move(row));
  }
  try {
    t->purgeDeleted();
  } catch (const XbaseError&) {
    return;
  }
  if (!readable) return;
  t.reset();
  t = Table::open(path, true);
  if (t->recordCount() != live.size())
    fault("the purge kept " + std::to_string(t->recordCount()) + " records of " +
          std::to_string(live.size()));
  for (uint32_t r = 1; r <= t->recordCount(); ++r) {
    Record rec = t->record(r);
    if (rec.deleted()) fault("the purge kept a deleted record");
    for (int i = 0; i < nf; ++i) {
      if (!sameValue(rec.field(i), live[r - 1][static_cast<size_t>(i)]))
        fault("the purge changed field " + t->fields()[i].name + " of record " + std::to_string(r));
    }
  }
}

}  // namespace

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
      // memoError() asks the question field() answers by throwing.
      bool threw = false;
      try {
        Value v = rec.field(i);
        std::string s;
        rec.appendText(i, s);
      } catch (const XbaseError&) {
        threw = true;
      }
      if (threw != rec.memoError(i).has_value()) fault("memoError() and field() disagree");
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
    // What each change that went through wrote; read back at the end, so that a later write
    // landing on an earlier one's bytes (a memo block handed out twice) is seen.
    std::vector<std::pair<int, Value>> written;
    if (t->recordCount() > 0) {
      for (int i = 0; i < nf; ++i) {
        const FieldDef& f = t->fields()[i];
        try {
          if (f.type == 'M') {
            t->set(1, i, Value(std::string("short")));
            written.emplace_back(i, Value(std::string("short")));
            t->set(1, i, Value(std::string(700, 'x') + std::to_string(i)));
            written.back().second = Value(std::string(700, 'x') + std::to_string(i));
          } else if (f.type == 'C' && f.length >= 4) {
            t->set(1, i, Value(std::string("fuzz")));
            written.emplace_back(i, Value("fuzz" + std::string(static_cast<size_t>(f.length) - 4, ' ')));
          }
        } catch (const XbaseError&) {
        }
      }
      t->setDeleted(1, true);
    }
    try {
      t->appendBlank();
    } catch (const XbaseError&) {
    }
    t.reset();
    t = Table::open(path, true);
    for (const auto& [i, want] : written) {
      Value got;
      try {
        got = t->get(1, i);
      } catch (const XbaseError& e) {
        fault(std::string("a value just written cannot be read: ") + e.what());
      }
      if (!(got == want)) {
        auto show = [](const Value& v) {
          if (!v.isChar()) return std::string("a value of another kind");
          return std::to_string(v.str().size()) + " bytes \"" + v.str().substr(0, 24) + "\"";
        };
        fault("field " + t->fields()[i].name + " (" + std::string(1, t->fields()[i].type) +
              ") does not read back as written: " + show(want) + " written, " + show(got) + " read");
      }
    }
    t.reset();
    checkPurge(path);
  } catch (const XbaseError&) {
  }
  return 0;
}
