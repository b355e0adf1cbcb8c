// Damaged copies of real index files: every kind of damage ends in an XbaseError that names the
// file and the problem; nothing crashes, loops or reads outside the file.
#include <gtest/gtest.h>

#include <functional>
#include <random>

#include "cdx_test_util.h"
#include "xbase/cdx.h"

using namespace vx::xbase;
using namespace cdxtest;

namespace {

// Offsets in foxuser_fdbozzo.cdx: directory leaf 1024; WIZARD_1 header 1536, interior root
// 2560 over leaves 3584 -> 3072; UPDATED header 4096, root leaf 5120; NAME header 12800,
// interior root 13824 over leaves 14848 -> 14336. types.CDX: TYPE_ID root leaf 2560, R = 1.
constexpr const char* kFoxuser = "foxbin2prg/foxuser_fdbozzo.cdx";
constexpr const char* kTypes = "dbf/foxprodb/types.CDX";

struct Damage {
  const char* what;
  const char* fixture;
  std::function<void(std::string&)> apply;
  const char* failingTag;  // nullptr: open() itself must fail
  const char* problem;     // a part of the message
};

std::vector<Damage> damages() {
  return {
      {"truncated below the header", kFoxuser, [](std::string& b) { b.resize(600); }, nullptr, "too short"},
      {"truncated after the directory", kFoxuser, [](std::string& b) { b.resize(2000); }, nullptr,
       "outside the file"},
      {"truncated inside a tree", kFoxuser, [](std::string& b) { b.resize(14848); }, "NAME",
       "outside the file"},
      {"not a compound index", kFoxuser, [](std::string& b) { b[14] = 0; }, nullptr, "not a compound index"},
      {"directory pointer off a page", kFoxuser, [](std::string& b) { patchU32(b, 0, 1000); }, nullptr,
       "directory"},
      {"directory key count", kFoxuser, [](std::string& b) { patchU16(b, 1024 + 2, 400); }, nullptr,
       "tag directory"},
      {"tag header outside the file", kFoxuser,
       [](std::string& b) {
         patch(b, 1024 + 24, {0x00, 0xFE});
       },
       nullptr, "header offset"},
      {"key length 0", kFoxuser, [](std::string& b) { patchU16(b, 4096 + 12, 0); }, nullptr, "key length"},
      {"key length 300", kFoxuser, [](std::string& b) { patchU16(b, 4096 + 12, 300); }, nullptr,
       "key length"},
      {"wrong key length", kFoxuser, [](std::string& b) { patchU16(b, 4096 + 12, 7); }, "UPDATED",
       "node at offset 5120"},
      {"root outside the file", kFoxuser, [](std::string& b) { patchU32(b, 4096, 0x100000); }, nullptr,
       "root pointer"},
      {"expression outside the header", kFoxuser, [](std::string& b) { patchU16(b, 4096 + 510, 900); },
       nullptr, "expression"},
      {"child outside the file", kFoxuser,
       [](std::string& b) { patchBE32(b, 2560 + 12 + 20 + 4, 0x00F00000); }, "WIZARD_1", "outside the file"},
      {"child off a page boundary", kFoxuser, [](std::string& b) { patchBE32(b, 2560 + 12 + 20 + 4, 3585); },
       "WIZARD_1", "page boundary"},
      {"child pointing at its parent", kFoxuser,
       [](std::string& b) { patchBE32(b, 2560 + 12 + 20 + 4, 2560); }, "WIZARD_1", "WIZARD_1"},
      {"child pointing at the file header", kFoxuser,
       [](std::string& b) { patchBE32(b, 2560 + 12 + 20 + 4, 0); }, "WIZARD_1", "outside the file"},
      {"sibling cycle", kFoxuser, [](std::string& b) { patchU32(b, 3072 + 8, 3584); }, "WIZARD_1",
       "WIZARD_1"},
      {"sibling link to itself", kFoxuser, [](std::string& b) { patchU32(b, 3584 + 8, 3584); }, "WIZARD_1",
       "WIZARD_1"},
      {"sibling link outside", kFoxuser, [](std::string& b) { patchU32(b, 3072 + 4, 0x7FFFFE00); },
       "WIZARD_1", "left link"},
      {"leaf key count too large", kFoxuser, [](std::string& b) { patchU16(b, 5120 + 2, 600); }, "UPDATED",
       "more than it can hold"},
      {"interior key count too large", kFoxuser, [](std::string& b) { patchU16(b, 2560 + 2, 30); },
       "WIZARD_1", "more than the"},
      {"impossible bit widths", kFoxuser, [](std::string& b) { b[5120 + 23] = 0; }, "UPDATED", "bit widths"},
      {"widths wider than the entry", kFoxuser, [](std::string& b) { b[5120 + 20] = 30; }, "UPDATED",
       "bit widths"},
      {"trail beyond the key", kTypes, [](std::string& b) { b[2560 + 24] = static_cast<char>(0xE1); },
       "TYPE_ID", "do not fit"},
      {"keys out of order", kTypes, [](std::string& b) { b[3071] = 0x03; }, "TYPE_ID", "out of order"},
      {"free count wrong", kTypes, [](std::string& b) { patchU16(b, 2560 + 12, 100); }, "TYPE_ID",
       "free-space"},
      {"interior entry below its child", kFoxuser, [](std::string& b) { b[2560 + 12] = '0'; }, "WIZARD_1",
       "beyond its entry"},
      {"leaf marked interior", kFoxuser, [](std::string& b) { b[3584] = 0; }, "WIZARD_1", "WIZARD_1"},
  };
}

}  // namespace

TEST(CdxDamage, DetectedWithFileAndProblem) {
  ScratchDir dir;
  for (const auto& d : damages()) {
    SCOPED_TRACE(d.what);
    std::string bytes = readBytes(fixtures() / d.fixture);
    d.apply(bytes);
    auto path = dir / "damaged.cdx";
    writeBytes(path, bytes);
    if (!d.failingTag) {
      try {
        CdxFile::open(path, true);
        ADD_FAILURE() << "opened";
      } catch (const XbaseError& e) {
        EXPECT_EQ(e.file(), "damaged.cdx");
        EXPECT_NE(std::string(e.what()).find(d.problem), std::string::npos) << e.what();
      }
      continue;
    }
    std::unique_ptr<CdxFile> f;
    ASSERT_NO_THROW(f = CdxFile::open(path, true));
    int t = f->tagIndex(d.failingTag);
    ASSERT_GE(t, 0);
    try {
      f->validate(t);
      ADD_FAILURE() << "validate passed";
    } catch (const XbaseError& e) {
      EXPECT_EQ(e.file(), "damaged.cdx");
      EXPECT_NE(e.problem().find(std::string("tag ") + d.failingTag), std::string::npos) << e.what();
      EXPECT_NE(std::string(e.what()).find(d.problem), std::string::npos) << e.what();
    }
    // The other calls end too: with an error, or with what they could read.
    for (auto call : std::vector<std::function<void()>>{
             [&] { f->readAll(t); }, [&] { f->keyCount(t); }, [&] { f->first(t); }, [&] { f->last(t); },
             [&] { f->seek(t, "2"); }, [&] { f->next(t, "2", 0); }, [&] { f->prev(t, "~", 0); }}) {
      try {
        call();
      } catch (const XbaseError&) {
      }
    }
    // The other tags are unharmed.
    for (size_t i = 0; i < f->tags().size(); ++i) {
      if (static_cast<int>(i) != t && f->tags()[i].supported()) {
        EXPECT_NO_THROW(f->validate(static_cast<int>(i)));
      }
    }
  }
}

// A damaged tag refuses changes with an error and can be rebuilt in place; the result is a
// valid file again.
TEST(CdxDamage, RebuildAfterDamage) {
  ScratchDir dir;
  std::string bytes = readBytes(fixtures() / kFoxuser);
  patchU32(bytes, 3072 + 8, 3584);  // WIZARD_1: sibling cycle
  auto path = dir / "damaged.cdx";
  writeBytes(path, bytes);
  auto f = CdxFile::open(path);
  int w = f->tagIndex("WIZARD_1");
  std::vector<std::string> keys = {"20200101A", "20200101B", "20200102"};
  for (const auto& k : keys) {
    try {
      f->insert(w, k, 900);
    } catch (const XbaseError&) {
    }
  }
  std::vector<IndexEntry> fresh;
  for (uint32_t r = 1; r <= 74; ++r) fresh.push_back({"2020" + std::to_string(r), r});
  f->buildTag(TagDef{"WIZARD_1", "DTOS(updated)+id", "", false, false, false, 20, 'C'}, fresh);
  EXPECT_EQ(f->tags()[static_cast<size_t>(w)].headerOffset, 1536u);
  f.reset();
  EXPECT_EQ(problemsOf(path), "");
}

// A free list that leaves the file is dropped, not followed: the file opens, the pages of the
// tags are never handed out twice, and the next change writes a sound header.
TEST(CdxDamage, BrokenFreeListDropped) {
  ScratchDir dir;
  for (uint32_t head : {0x12345u, 0x7FFFFE00u, 13824u /* a node, not a free page */}) {
    SCOPED_TRACE(head);
    std::string bytes = readBytes(fixtures() / kFoxuser);
    patchU32(bytes, 4, head);
    auto path = dir / "free.cdx";
    writeBytes(path, bytes);
    auto f = CdxFile::open(path);
    int t = f->tagIndex("TYPE");
    auto before = f->readAll(t);
    for (uint32_t r = 100; r < 1100; ++r) f->insert(t, "T" + std::to_string(r), r);
    f.reset();
    EXPECT_EQ(problemsOf(path), "");
    f = CdxFile::open(path, true);
    EXPECT_EQ(f->readAll(t).size(), before.size() + 1000);
    EXPECT_EQ(f->readAll(f->tagIndex("NAME")).size(), 63u);
  }
}

// Random byte changes and truncations of every fixture: open, walk, seek and change must end
// with XbaseError or a result, never with a crash, another exception or a hang.
TEST(CdxDamage, RandomCorruption) {
  ScratchDir dir;
  std::mt19937 rng(99);
  std::vector<fs::path> files;
  for (const auto& entry : fs::recursive_directory_iterator(fixtures())) {
    std::string ext = entry.path().extension().string();
    for (auto& c : ext) c = static_cast<char>(::tolower(static_cast<unsigned char>(c)));
    if (ext == ".cdx" || ext == ".dcx") files.push_back(entry.path());
  }
  ASSERT_FALSE(files.empty());
  auto path = dir / "fuzz.cdx";
  int opened = 0;
  for (int round = 0; round < 400; ++round) {
    std::string bytes = readBytes(files[static_cast<size_t>(round) % files.size()]);
    int changes = 1 + static_cast<int>(rng() % 6);
    for (int i = 0; i < changes; ++i) {
      size_t page = rng() % (bytes.size() / 512);
      // Mostly the node and header fields, where damage changes the structure.
      size_t off = page * 512 + (rng() % 3 == 0 ? rng() % 512 : rng() % 32);
      bytes[off] = static_cast<char>(rng());
    }
    if (round % 7 == 0) bytes.resize(rng() % bytes.size());
    writeBytes(path, bytes);
    std::unique_ptr<CdxFile> f;
    try {
      f = CdxFile::open(path);
    } catch (const XbaseError&) {
      continue;
    }
    ++opened;
    for (size_t i = 0; i < f->tags().size(); ++i) {
      int t = static_cast<int>(i);
      auto attempt = [&](const std::function<void()>& fn) {
        try {
          fn();
        } catch (const XbaseError&) {
        }
      };
      attempt([&] { f->validate(t); });
      attempt([&] { f->readAll(t); });
      attempt([&] { f->keyCount(t); });
      attempt([&] { f->first(t); });
      attempt([&] { f->last(t); });
      attempt([&] { f->seek(t, "A"); });
      attempt([&] { f->prev(t, "ZZZZ", 0); });
      attempt([&] { f->next(t, "", 0); });
      attempt([&] { f->containsKey(t, "A"); });
      attempt([&] { f->insert(t, "M", 7); });
      attempt([&] { f->erase(t, "M", 7); });
    }
  }
  EXPECT_GT(opened, 100);
}

// An index large enough that its tags are checked side by side, each through a handle of its
// own: with a page damaged anywhere, every tag's finding is what checking it alone finds, and
// the sound tags' key counts stand.
TEST(CdxDamage, TagsCheckedSideBySideFindWhatEachFindsAlone) {
  ScratchDir dir;
  const auto path = dir / "big.cdx";
  std::mt19937 rng(3);
  const uint32_t records = 9000;
  {
    auto f = CdxFile::create(path);
    for (const char* name : {"ONE", "TWO", "THREE", "FOUR"}) {
      std::vector<IndexEntry> entries;
      for (uint32_t r = 1; r <= records; ++r) {
        std::string k;
        for (int i = 0; i < 120; ++i) k += static_cast<char>('A' + rng() % 26);
        entries.push_back({k, r});
      }
      f->buildTag(TagDef{name, "x", "", false, false, false, 120, 'C'}, entries);
    }
  }
  const std::string sound = readBytes(path);
  ASSERT_GT(sound.size(), size_t{4} << 20);  // past the size walked on one thread
  for (int trial = 0; trial < 6; ++trial) {
    SCOPED_TRACE("trial " + std::to_string(trial));
    std::string bytes = sound;
    if (trial > 0) {
      // A key count past what a page holds, on a page somewhere after the directory.
      const size_t pages = bytes.size() / 512;
      const size_t page = 4 + rng() % (pages - 4);
      patchU16(bytes, page * 512 + 2, 900);
    }
    writeBytes(path, bytes);
    auto together = CdxFile::open(path, true)->validateAll(records);
    auto alone = CdxFile::open(path, true);
    ASSERT_EQ(together.size(), alone->tags().size());
    size_t damaged = 0;
    for (size_t t = 0; t < together.size(); ++t) {
      try {
        alone->validate(static_cast<int>(t), records);
        EXPECT_FALSE(together[t]) << *together[t];
        EXPECT_EQ(alone->keyCount(static_cast<int>(t)), records);
      } catch (const XbaseError& e) {
        ++damaged;
        ASSERT_TRUE(together[t]) << "tag " << t << ": " << e.what();
        EXPECT_EQ(*together[t], e.what());
      }
    }
    EXPECT_EQ(damaged, trial > 0 ? 1u : 0u);
  }
}
