// Prints what CdxFile reads from a .cdx, in a form that a script can compare with another
// reader's output.
//
//   cdx_dump FILE                  one line per tag, in stored sequence:
//                                  name<TAB>keylen<TAB>type<TAB>flags<TAB>key<TAB>for
//   cdx_dump FILE TAG [C|N]        the tag's entries in stored order: key<TAB>recno, with the
//                                  key printed as hex without trailing blanks and NULs (C) or
//                                  as a number (N: 8-byte double or 4-byte integer, %.15g)
//   cdx_dump --check FILE          validate() every tag; prints "ok" or the error
//   cdx_dump --each FILE DIR       the entries of every tag readers walk (no binary tags) into
//                                  DIR/NAME, as "TAG C" (character and integer keys) or
//                                  "TAG N" (numeric and date keys) prints them: one start of
//                                  the program for the whole file (under Wine, each start costs)
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <stdexcept>
#include <string>

#include "xbase/cdx.h"

using vx::xbase::CdxFile;

namespace {

std::string hex(std::string_view s) {
  static const char* d = "0123456789abcdef";
  std::string out;
  for (unsigned char c : s) {
    out += d[c >> 4];
    out += d[c & 15];
  }
  return out;
}

std::string number(std::string_view key) {
  char buf[64];
  if (key.size() == 4) {
    uint32_t u = 0;
    for (unsigned char c : key) u = (u << 8) | c;
    std::snprintf(buf, sizeof buf, "%ld", static_cast<long>(static_cast<int64_t>(u) - 0x80000000LL));
    return buf;
  }
  if (key.size() == 8) {
    uint64_t u = 0;
    for (unsigned char c : key) u = (u << 8) | c;
    if (u & 0x8000000000000000ull) {
      u &= ~0x8000000000000000ull;
    } else {
      u = ~u;
    }
    double d;
    std::memcpy(&d, &u, 8);
    std::snprintf(buf, sizeof buf, "%.15g", d);
    return buf;
  }
  return hex(key);
}

void printEntries(CdxFile& f, int tag, char type, std::ostream& out) {
  for (const auto& e : f.readAll(tag)) {
    std::string_view k = e.key;
    if (type == 'N') {
      out << number(k);
    } else {
      while (!k.empty() && (k.back() == ' ' || k.back() == '\0')) k.remove_suffix(1);
      out << hex(k);
    }
    out << '\t' << e.recno << '\n';
  }
}

}  // namespace

int main(int argc, char** argv) {
  try {
    if (argc == 3 && std::string(argv[1]) == "--check") {
      auto f = CdxFile::open(argv[2], true);
      for (size_t i = 0; i < f->tags().size(); ++i) f->validate(static_cast<int>(i));
      std::cout << "ok\n";
      return 0;
    }
    if (argc == 4 && std::string(argv[1]) == "--each") {
      auto f = CdxFile::open(argv[2], true);
      for (size_t i = 0; i < f->tags().size(); ++i) {
        const auto& t = f->tags()[i];
        if (!t.supported()) continue;
        std::ofstream out(std::filesystem::path(argv[3]) / t.name, std::ios::binary);
        printEntries(*f, static_cast<int>(i), t.keyType == 'N' || t.keyType == 'D' ? 'N' : 'C', out);
        if (!out.flush()) throw std::runtime_error("cannot write the entries of " + t.name);
      }
      return 0;
    }
    if (argc < 2) {
      std::cerr << "usage: cdx_dump FILE [TAG [C|N]] | --check FILE | --each FILE DIR\n";
      return 2;
    }
    auto f = CdxFile::open(argv[1], true);
    if (argc == 2) {
      for (const auto& t : f->tags()) {
        std::string flags;
        if (t.unique) flags += 'U';
        if (t.candidate) flags += 'K';
        if (!t.forExpr.empty()) flags += 'F';
        if (t.descending) flags += 'D';
        if (!t.supported()) flags += 'B';
        if (!t.collation.empty()) flags += "G";
        std::cout << t.name << '\t' << t.keyLength << '\t' << t.keyType << '\t' << flags << '\t' << t.keyExpr
                  << '\t' << t.forExpr << '\n';
      }
      return 0;
    }
    int tag = f->tagIndex(argv[2]);
    if (tag < 0) {
      std::cerr << "no tag " << argv[2] << "\n";
      return 1;
    }
    // The keys are decoded with the key type guessed from the file; the argument only picks
    // how they are printed.
    char type = argc > 3 ? argv[3][0] : f->tags()[static_cast<size_t>(tag)].keyType;
    if (type == 'I' || type == 'D') type = 'N';
    printEntries(*f, tag, type, std::cout);
    return 0;
  } catch (const std::exception& e) {
    std::cerr << e.what() << "\n";
    return 1;
  }
}
