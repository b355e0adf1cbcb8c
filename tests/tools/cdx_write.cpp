// Writes a .cdx with CdxFile for checks by other readers: several key kinds, multi-level trees,
// many duplicates, a FOR tag, a descending tag, then random inserts and erases, a dropped tag
// and a tag added after it (so the free list is used). Deterministic.
//
//   cdx_write OUT.cdx
#include <cstdio>
#include <functional>
#include <iostream>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "xbase/cdx.h"

using namespace vx::xbase;

namespace {

// A tag with the generator of its keys. A generated character key may be shorter than the tag's
// key length.
struct Spec {
  TagDef def;
  std::function<std::string(std::mt19937&)> key;
};

// Gives 0 to maxLen letters from A to F. The small alphabet makes short keys repeat often, and the
// result may be empty.
std::string letters(std::mt19937& rng, size_t maxLen) {
  std::uniform_int_distribution<size_t> len(0, maxLen);
  std::uniform_int_distribution<int> ch(0, 5);
  std::string s;
  for (size_t n = len(rng); n > 0; --n) s += static_cast<char>('A' + ch(rng));
  return s;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: cdx_write OUT.cdx\n";
    return 2;
  }
  try {
    // The fixed seed repeats the same run, and all keys and choices draw from this one generator:
    // an added or moved draw changes everything after it.
    std::mt19937 rng(20240611);
    std::vector<Spec> specs;
    specs.push_back({TagDef{"CHARK", "UPPER(name)", "", false, false, false, 30, 'C'},
                     [](std::mt19937& r) { return "K" + letters(r, 28); }});
    // Halves from -1000 to 1000, so negative numbers and fractions both occur.
    specs.push_back({TagDef{"NUMK", "amount", "", false, false, false, 8, 'N'}, [](std::mt19937& r) {
                       return encodeNumericKey(std::uniform_int_distribution<int>(-2000, 2000)(r) / 2.0);
                     }});
    // Only 101 different keys for 3000 records, about 30 records to a key.
    specs.push_back({TagDef{"INTK", "id", "", false, false, false, 4, 'I'}, [](std::mt19937& r) {
                       return encodeIntegerKey(std::uniform_int_distribution<int>(-50, 50)(r));
                     }});
    // Keys of 107 to 111 characters in 20 groups. Within a group they differ only in the last
    // three letters at most, so neighbours share long prefixes.
    specs.push_back({TagDef{"LONGK", "notes", "", false, false, false, 150, 'C'}, [](std::mt19937& r) {
                       return "GROUP " + std::to_string(std::uniform_int_distribution<int>(0, 19)(r)) +
                              std::string(100, '.') + letters(r, 3);
                     }});
    specs.push_back({TagDef{"TEMP", "temp", "", false, false, false, 12, 'C'},
                     [](std::mt19937& r) { return letters(r, 12); }});
    specs.push_back({TagDef{"DESCK", "city", ".NOT.DELETED()", false, false, true, 10, 'C'},
                     [](std::mt19937& r) { return letters(r, 10); }});

    auto f = CdxFile::create(argv[1]);
    // The entries each tag should hold at any moment, as padded key and record number; the erases
    // below pick from it.
    std::vector<std::set<std::pair<std::string, uint32_t>>> held(specs.size());
    for (size_t t = 0; t < specs.size(); ++t) {
      std::vector<IndexEntry> entries;
      for (uint32_t rec = 1; rec <= 3000; ++rec) {
        entries.push_back({specs[t].key(rng), rec});
        std::string k = entries.back().key;
        // Character keys are filled with blanks and the others with NULs to the full key length,
        // because erase is later given the key in this form.
        k.resize(static_cast<size_t>(specs[t].def.keyLength), specs[t].def.keyType == 'C' ? ' ' : '\0');
        held[t].insert({k, rec});
      }
      f->buildTag(specs[t].def, entries);
    }
    // New entries take record numbers above the built ones, so no pair of key and record is
    // inserted twice.
    uint32_t nextRec = 3001;
    for (int op = 0; op < 4000; ++op) {
      size_t t = static_cast<size_t>(op) % specs.size();
      // Looked up by name, since a tag's place in the file need not be its place in specs.
      int tag = f->tagIndex(specs[t].def.name);
      // About two inserts to one erase, so the trees keep growing. A tag with nothing left gets an
      // insert, which also keeps the remainder below from dividing by zero.
      if (rng() % 3 != 0 || held[t].empty()) {
        std::string k = specs[t].key(rng);
        uint32_t rec = nextRec++;
        f->insert(tag, k, rec);
        k.resize(static_cast<size_t>(specs[t].def.keyLength), specs[t].def.keyType == 'C' ? ' ' : '\0');
        held[t].insert({k, rec});
      } else {
        auto it = held[t].begin();
        std::advance(it, static_cast<long>(rng() % held[t].size()));
        // The iterator supplies the key and record here, so the entry leaves held only afterwards.
        if (!f->erase(tag, it->first, it->second)) throw std::runtime_error("erase lost an entry");
        held[t].erase(it);
      }
    }
    // Drop one tag and add another after it: the new tag takes freed pages for its tree.
    f->dropTag("TEMP");
    std::vector<IndexEntry> late;
    for (uint32_t rec = 1; rec <= 5000; ++rec) late.push_back({"L" + letters(rng, 6), rec});
    f->buildTag(TagDef{"LATE", "code", "", false, false, false, 7, 'C'}, late);
    // Enough small tags for the tag directory to need interior nodes.
    for (int i = 0; i < 50; ++i) {
      // 31 and 50 have no common factor, so i * 31 % 50 takes each value from 0 to 49 once: the
      // names run X10, X41, X22 and so on, all different and not in sorted order.
      std::string name = "X" + std::to_string(10 + (i * 31) % 50) + "_ABCDEF";
      f->buildTag(TagDef{name, "x", "", false, false, false, 5, 'C'},
                  {{letters(rng, 5), 1}, {letters(rng, 5), 2}, {letters(rng, 5), 3}});
    }
    // Checked last, when every tag has been through the page reuse and the growth of the
    // directory.
    for (size_t i = 0; i < f->tags().size(); ++i) f->validate(static_cast<int>(i));
    return 0;
  } catch (const std::exception& e) {
    std::cerr << e.what() << "\n";
    return 1;
  }
}
