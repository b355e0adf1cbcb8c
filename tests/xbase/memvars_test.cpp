// Memory-variable files: the Visual FoxPro files of the fixtures against FoxBin2Prg's text
// renderings of them (.me2), round trips of what the program saves, and damaged files.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "support/test_support.h"
#include "xbase/error.h"
#include "xbase/memvars.h"

namespace fs = std::filesystem;
using vx::xbase::Date;
using vx::xbase::findMemVar;
using vx::xbase::MemType;
using vx::xbase::MemVar;
using vx::xbase::readMemFile;
using vx::xbase::Value;
using vx::xbase::writeMemFile;
using vx::xbase::XbaseError;

namespace {

// The environment variable VX_FIXTURES wins over the compiled-in macro of the same name; an empty
// variable counts as unset.
fs::path fixtures() {
  const char* env = std::getenv("VX_FIXTURES");
  return fs::path(env && *env ? env : VX_FIXTURES) / "foxbin2prg";
}

// Binary mode keeps line ends, NULs and 0x1A as they are, which the byte comparisons below depend
// on. A file that cannot be opened gives an empty string, not an error.
std::string slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void spit(const fs::path& p, const std::string& bytes) {
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

using vxtest::TempDir;

// --- FoxBin2Prg's rendering of a value, to compare with its .me2 files. ---

std::string typeText(const MemType& t) {
  // Only N carries its width in the text: {'N', 19, 8} gives "N(19,8)", and zero decimals are left
  // out, as in "N(10)".
  if (t.letter != 'N') return std::string(1, t.letter);
  return "N(" + std::to_string(t.width) + (t.decimals ? "," + std::to_string(t.decimals) : "") + ")";
}

std::string ymd(int32_t jdn) {
  int y, m, d;
  Date{jdn}.toYmd(y, m, d);
  char buf[32];
  std::snprintf(buf, sizeof buf, "%04d/%02d/%02d", y, m, d);
  return buf;
}

// Compares one value with the text FoxBin2Prg printed for it; numbers within the precision
// that Visual FoxPro prints them with.
void expectValue(const std::string& where, const Value& v, const MemType& t, const std::string& text) {
  // A failed ASSERT in this helper returns from the helper alone, and the calling test goes on
  // with the next value. The trace tells which variable or element the failure belongs to.
  SCOPED_TRACE(where + " " + text);
  // This must come before the switch: a null variable still has a type letter, but its value would
  // fail the check for that type.
  if (text == ".NULL.") {
    EXPECT_TRUE(v.isNull());
    return;
  }
  switch (t.letter) {
    case 'C':
      ASSERT_TRUE(v.isChar());
      EXPECT_EQ("\"" + v.str() + "\"", text);
      break;
    case 'Q': {
      ASSERT_TRUE(v.isChar());
      std::string hex = "0h";
      char buf[4];
      // The unsigned type matters: a signed char of 0xFF would be widened to a negative int and
      // print as more than two digits. The bytes 00 FF 1A give "0h00FF1A".
      for (unsigned char c : v.str()) {
        std::snprintf(buf, sizeof buf, "%02X", c);
        hex += buf;
      }
      EXPECT_EQ(hex, text);
      break;
    }
    case 'N':
    case 'Y': {
      ASSERT_TRUE(v.isNum());
      double expected = std::strtod(text.c_str(), nullptr);
      // The tolerance is relative for large numbers and absolute below 1: for 1000 it is 1e-6, for
      // 0.5 it is 1e-9.
      EXPECT_NEAR(v.num(), expected, 1e-9 * std::max(1.0, std::fabs(expected)));
      break;
    }
    case 'L':
      ASSERT_TRUE(v.isLogical());
      EXPECT_EQ(v.logical() ? ".T." : ".F.", text);
      break;
    case 'D':
      ASSERT_TRUE(v.isDate());
      EXPECT_EQ(ymd(v.date().jdn), text);
      break;
    case 'T': {
      ASSERT_TRUE(v.isNum());
      // A date-time is a day number whose fraction is the time since midnight: 2458199.25 is day
      // 2458199 plus 0.25 * 86400 = 21600 seconds, printed as 06:00:00.
      double day = std::floor(v.num());
      // Most times of day have no exact binary fraction, so the product can fall just below the
      // whole second; cutting it off instead of rounding would show one second too few.
      long secs = std::lround((v.num() - day) * 86400.0);
      char buf[64];
      std::snprintf(buf, sizeof buf, "%s %02ld:%02ld:%02ld", ymd(static_cast<int32_t>(day)).c_str(),
                    secs / 3600, secs / 60 % 60, secs % 60);
      EXPECT_EQ(buf, text);
      break;
    }
    default: ADD_FAILURE() << "unexpected type " << t.letter;
  }
}

struct Me2Line {
  bool element = false;
  std::string name;  // variable name, or the element's index text "(    1,    2)"
  std::string type;
  std::string value;
};

// Turns each line into name, type and value, in file order. Array elements stay separate entries
// after the line of their array, and the fixture test relies on that order to pair them with the
// elements read. Blank lines and lines starting with '*' are skipped.
std::vector<Me2Line> readMe2(const fs::path& p) {
  std::vector<Me2Line> lines;
  std::istringstream in(slurp(p));
  std::string line;
  while (std::getline(in, line)) {
    // The file was read in binary, so a CR before the line feed is still there and would end up in
    // the value.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    size_t i = line.find_first_not_of(' ');
    if (i == std::string::npos || line[i] == '*') continue;
    Me2Line l;
    size_t end;
    // An index text holds blanks itself, as in "(    1,    2)", so it ends at the closing bracket
    // and not at the first blank.
    if (line[i] == '(') {
      l.element = true;
      end = line.find(')', i) + 1;
    } else {
      end = line.find(' ', i);
    }
    l.name = line.substr(i, end - i);
    size_t t = line.find_first_not_of(' ', end);
    size_t te = line.find(' ', t);
    l.type = line.substr(t, te - t);
    // A line may end with the type, in which case the value stays empty. Otherwise the value is
    // the whole rest of the line, so blanks inside or after a text survive for the comparison.
    if (te != std::string::npos) {
      size_t v = line.find_first_not_of(' ', te);
      if (v != std::string::npos) l.value = line.substr(v);
    }
    lines.push_back(l);
  }
  return lines;
}

// Elements are numbered row by row from a zero-based i: with 2 columns, i = 3 gives row 3 / 2 + 1
// = 2 and column 3 % 2 + 1 = 2. Zero columns mean a one-dimensional array and also keep the
// division away from zero.
std::string indexText(size_t i, int cols) {
  char buf[64];
  if (cols == 0) std::snprintf(buf, sizeof buf, "(%5zu)", i + 1);
  else std::snprintf(buf, sizeof buf, "(%5zu,%5zu)", i / cols + 1, i % cols + 1);
  return buf;
}

}  // namespace

TEST(MemVars, FixturesMatchFoxBin2PrgRenderings) {
  int files = 0;
  for (const auto& entry : fs::directory_iterator(fixtures())) {
    if (entry.path().extension() != ".mem") continue;
    ++files;
    fs::path me2 = entry.path();
    me2.replace_extension(".me2");
    SCOPED_TRACE(entry.path().filename().string());
    std::vector<MemVar> vars = readMemFile(entry.path());
    std::vector<Me2Line> lines = readMe2(me2);

    size_t matched = 0;
    for (size_t k = 0; k < lines.size(); ++k) {
      const Me2Line& l = lines[k];
      // The loop over an array's elements below uses up their lines, so an element line here means
      // the text lists more elements than the reader returned.
      ASSERT_FALSE(l.element);
      const MemVar* v = findMemVar(vars, l.name);
      ASSERT_NE(v, nullptr) << l.name;
      // The lookup ignores case, so the exact spelling needs its own check.
      EXPECT_EQ(v->name, l.name);
      ++matched;
      if (!v->isArray) {
        EXPECT_EQ(typeText(v->type), l.type) << l.name;
        expectValue(l.name, v->value, v->type, l.value);
        continue;
      }
      std::string dims =
          "A(" + std::to_string(v->rows) + (v->cols ? "," + std::to_string(v->cols) : "") + ")";
      EXPECT_EQ(dims, l.type);
      ASSERT_EQ(v->elements.size(), v->elementTypes.size());
      for (size_t i = 0; i < v->elements.size(); ++i) {
        ASSERT_LT(k + 1, lines.size());
        // This moves the outer loop's counter as well, so that the outer loop resumes after the
        // last element.
        const Me2Line& e = lines[++k];
        ASSERT_TRUE(e.element);
        EXPECT_EQ(e.name, indexText(i, v->cols));
        EXPECT_EQ(typeText(v->elementTypes[i]), e.type) << l.name << e.name;
        expectValue(l.name + e.name, v->elements[i], v->elementTypes[i], e.value);
      }
    }
    // Each rendered variable was found above; equal counts show that the reader did not return
    // extra ones.
    EXPECT_EQ(matched, vars.size());
  }
  // Without a fixed count, a folder holding no .mem files would let the test pass with nothing
  // compared.
  EXPECT_EQ(files, 6);
}

TEST(MemVars, FixtureDetails) {
  // Short and long forms of the same Windows-1252 name, and a .NULL. logical.
  auto y2 = readMemFile(fixtures() / "var_y2.mem");
  ASSERT_EQ(y2.size(), 1u);
  // The literal is split because a hex escape takes in all hex digits that follow, and the A would
  // be read as one. With its first letter the name has 10 characters, the most a short name can
  // hold; the one in varx.mem has 11.
  EXPECT_EQ(y2[0].name,
            "\xD1"
            "APALATERO");
  EXPECT_EQ(y2[0].value, Value(123.45));
  auto x = readMemFile(fixtures() / "varx.mem");
  ASSERT_EQ(x.size(), 3u);
  EXPECT_EQ(x[0].name,
            "\xD1"
            "APALATEROS");
  EXPECT_TRUE(x[0].value.isNull());
  EXPECT_EQ(x[0].type.letter, 'L');
  EXPECT_EQ(x[2].name, "N_VALOR__11");
  EXPECT_EQ(x[2].value, Value(11.11));
  // The date of var_d is 2018-03-24.
  auto d = readMemFile(fixtures() / "var_d.mem");
  EXPECT_EQ(d[0].value, Value(Date::fromYmd(2018, 3, 24)));
}

// What the program itself saves: the four settings files of the main form and a template.
TEST(MemVars, RoundTripRestoresExactlyWhatWasWritten) {
  TempDir tmp;
  std::string longText(300, 'x');
  // A repeating alphabet makes a lost or shifted byte show up, which a run of one letter would
  // hide.
  for (size_t i = 0; i < longText.size(); ++i) longText[i] = static_cast<char>('a' + i % 26);
  std::string hugeText(70000, ' ');
  // Every seventh byte is 0x80 or above, to catch sign or code page conversions. The last byte is
  // a NUL belonging to the text, which the reader must not mistake for a terminator and drop.
  for (size_t i = 0; i < hugeText.size(); i += 7) hugeText[i] = static_cast<char>(0x80 + i % 128);
  hugeText.back() = '\0';

  // With no type given, the letter stays zero and the writer derives the type from the value; the
  // checks at the end expect width 10 without decimals for 7, and 4 decimals for -1234.5678.
  auto scalar = [](std::string name, Value v, MemType t = {}) {
    MemVar m;
    m.name = std::move(name);
    m.value = std::move(v);
    m.type = t;
    return m;
  };
  // With rows and cols left at 0 the array is one-dimensional, and its size comes from the number
  // of elements.
  auto array = [](std::string name, std::vector<Value> e, int rows = 0, int cols = 0) {
    MemVar m;
    m.name = std::move(name);
    m.isArray = true;
    m.elements = std::move(e);
    m.rows = rows;
    m.cols = cols;
    return m;
  };
  std::vector<MemVar> vars = {
      scalar("CTEXT", Value("Caf\xE9 \xB0 "), {}),  // trailing blank and 1252 bytes kept
      scalar("CEMPTY", Value("")),
      scalar("CNUL", Value(std::string("a\0b\0", 4))),
      scalar("CLONG", Value(longText)),  // past the 255 of FoxPro's own files
      scalar("CHUGE", Value(hugeText)),  // past the 16-bit length
      scalar("NREC", Value(7)),
      scalar("NFRACT", Value(-1234.5678)),
      scalar("NTINY", Value(1e-300)),
      scalar("NWIDE", Value(12.5), {'N', 12, 3}),
      scalar("LYES", Value(true)),
      scalar("LNO", Value(false)),
      scalar("DDAY", Value(Date::fromYmd(2020, 1, 29))),
      scalar("DEMPTY", Value(Date{})),
      scalar("YMONEY", Value(123.45), {'Y', 0, 0}),
      scalar("TSTAMP", Value(2458199.25), {'T', 0, 0}),
      scalar("QBYTES", Value(std::string("\x00\xFF\x1A", 3)), {'Q', 0, 0}),
      scalar("XNULL", Value(), {'C', 0, 0}),
      // Names longer than FoxPro 2.6's ten characters, differing only after the tenth.
      scalar("nPMemFootingsPrRec", Value(3)),
      scalar("nPMemFootingsInRec", Value(0)),
      array("PMainTempDisabled", {Value("GENUS"), Value("rank1"), Value("chkDNA")}),
      array("TMPTEMPLATE", {Value("ASTERACEAE"), Value(longText), Value(12), Value(true),
                            Value(Date::fromYmd(1999, 12, 31)), Value(hugeText)}),
      array("A2D", {Value("a"), Value(1), Value("b"), Value(2)}, 2, 2),
      array("AONE", {Value("only")}),
  };
  writeMemFile(tmp / "all.mem", vars);
  std::vector<MemVar> back = readMemFile(tmp / "all.mem");
  ASSERT_EQ(back.size(), vars.size());
  for (size_t i = 0; i < vars.size(); ++i) {
    SCOPED_TRACE(vars[i].name);
    std::string upper = vars[i].name;
    // The cast is needed because toupper is undefined for negative values other than EOF. The
    // names in this list are plain ASCII, so the standard function is enough for the expected
    // spelling.
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    EXPECT_EQ(back[i].name, upper);
    EXPECT_EQ(back[i].isArray, vars[i].isArray);
    EXPECT_TRUE(back[i].value == vars[i].value);
    EXPECT_TRUE(back[i].elements == vars[i].elements);
    if (vars[i].isArray) {
      EXPECT_EQ(back[i].cols, vars[i].cols);
      // An array written with rows 0 comes back with its element count as rows: PMainTempDisabled
      // reads back as 3 rows and 0 columns.
      EXPECT_EQ(back[i].rows, static_cast<int>(vars[i].cols ? vars[i].rows : vars[i].elements.size()));
    } else if (vars[i].type.letter) {
      EXPECT_EQ(back[i].type.letter, vars[i].type.letter);
    }
  }
  EXPECT_EQ(findMemVar(back, "nwide")->type.width, 12);
  EXPECT_EQ(findMemVar(back, "NWIDE")->type.decimals, 3);
  EXPECT_EQ(findMemVar(back, "NREC")->type.width, 10);
  EXPECT_EQ(findMemVar(back, "NREC")->type.decimals, 0);
  EXPECT_EQ(findMemVar(back, "NFRACT")->type.decimals, 4);
  EXPECT_EQ(findMemVar(back, "tmptemplate")->elementTypes[2].letter, 'N');
  EXPECT_EQ(findMemVar(back, "nosuch"), nullptr);

  // Writing replaces the file whole.
  writeMemFile(tmp / "all.mem", {scalar("ONLY", Value(1))});
  EXPECT_EQ(readMemFile(tmp / "all.mem").size(), 1u);
  // A file under this name would be a leftover of the write just finished.
  EXPECT_FALSE(fs::exists(tmp / "all.mem.vxtmp"));
}

// The bytes FoxPro 2.6 reads: short names, 'A' + (n, 0) + n elements, the final 0x1A.
TEST(MemVars, WritesFoxPro26ShortForm) {
  TempDir tmp;
  MemVar arr;
  arr.name = "tarr_one";
  arr.isArray = true;
  arr.elements = {Value("A1"), Value("A2")};
  MemVar pi;
  pi.name = "TNUM_PI";
  pi.value = Value(3.14159265);
  pi.type = {'N', 19, 8};
  writeMemFile(tmp / "t.mem", {arr, pi});
  std::string b = slurp(tmp / "t.mem");

  // Builds a 32-byte record header: name from offset 0, padded with NULs, type letter at 11. Bytes
  // 16 and 17 are the low and high half of a text's length, but width and decimals for a number.
  // The name must stay within 11 bytes, or it would run into the type.
  auto header = [](const char* name, char type, int b16, int b17) {
    std::string h(32, '\0');
    std::memcpy(h.data(), name, std::strlen(name));
    h[11] = type;
    h[16] = static_cast<char>(b16);
    h[17] = static_cast<char>(b17);
    return h;
  };
  // The array's own header is followed by its element count, and each element then repeats the
  // array's name in a full header. A text's length includes its closing NUL, so "A1" counts 3.
  std::string expected = header("TARR_ONE", 'A', 0, 0) + std::string("\x02\x00\x00\x00", 4) +
                         header("TARR_ONE", 'C', 3, 0) + std::string("A1\0", 3) +
                         header("TARR_ONE", 'C', 3, 0) + std::string("A2\0", 3) +
                         header("TNUM_PI", 'N', 19, 8);
  double d = 3.14159265;
  char raw[8];
  std::memcpy(raw, &d, 8);  // little-endian hosts only, as the file
  expected += std::string(raw, 8) + "\x1A";
  EXPECT_EQ(b, expected);
}

TEST(MemVars, WriterRefusesWhatCannotBeRestored) {
  TempDir tmp;
  // The old content stands in for a user's earlier save: after each refused write it must still be
  // there, so the checks have to come before the target is replaced.
  spit(tmp / "keep.mem", "old");
  MemVar a;
  a.name = "X";
  a.value = Value(1);
  MemVar dup = a;
  // Names are stored in capitals, so "X" and "x" would become the same variable in the file.
  dup.name = "x";
  MemVar empty;
  empty.name = "EMPTYARR";
  empty.isArray = true;
  MemVar shape;
  shape.name = "SHAPE";
  shape.isArray = true;
  // Two rows of two columns need 4 elements; 3 cannot fill that shape.
  shape.elements = {Value(1), Value(2), Value(3)};
  shape.rows = 2;
  shape.cols = 2;
  MemVar noname;
  noname.value = Value(1);
  struct Case {
    std::vector<MemVar> vars;
    const char* problem;
  } cases[] = {
      {{a, dup}, "named twice"},
      {{empty}, "no elements"},
      {{shape}, "has 3 elements"},
      {{noname}, "without a name"},
  };
  for (const Case& c : cases) {
    try {
      writeMemFile(tmp / "keep.mem", c.vars);
      // Reached only when the write did not throw. ADD_FAILURE records the failure without
      // throwing, so the remaining cases still run.
      ADD_FAILURE() << "no error for " << c.problem;
    } catch (const XbaseError& e) {
      EXPECT_NE(std::string(e.what()).find(c.problem), std::string::npos) << e.what();
      EXPECT_NE(e.file().find("keep.mem"), std::string::npos);
    }
    EXPECT_EQ(slurp(tmp / "keep.mem"), "old");
  }
}

TEST(MemVars, DamagedFilesGiveClearErrors) {
  TempDir tmp;
  std::string good = slurp(fixtures() / "vars.mem");
  // The smallest whole record, 33 bytes: a header named OK, type L, length 1, and one value byte.
  // The damaged variants below change one thing in it or build their own header.
  std::string ok = std::string(32, '\0');
  std::memcpy(ok.data(), "OK", 2);
  ok[11] = 'L';
  ok[16] = 1;
  ok += '\x01';

  std::string unknownType = ok;
  unknownType[11] = 'Z';
  std::string hugeArray(32, '\0');
  std::memcpy(hugeArray.data(), "BIG", 3);
  hugeArray[11] = 'A';
  // The count reads as 4294967295 elements. The expected message shows that it is compared with
  // the bytes left in the file, so a damaged count cannot ask for a huge allocation.
  hugeArray += std::string("\xFF\xFF\xFF\xFF", 4);
  // An array of one element whose element header is again an array, a nesting that the reader has
  // to reject.
  std::string nestedArray = hugeArray.substr(0, 32) + std::string("\x01\x00\x00\x00", 4) +
                            hugeArray.substr(0, 32) + std::string("\x01\x00\x00\x00", 4) + "\x1A";
  std::string longC = ok;
  longC[11] = 'C';
  longC[16] = 0x10;
  // Low byte 0x10 and high byte 0x27 make 0x2710, while just one value byte follows.
  longC[17] = 0x27;  // 10000 bytes promised
  std::string noLongName(32, '\0');
  // A lower-case type letter announces a long name after the header; the case below gives that
  // name the length 0.
  noLongName[11] = 'c';

  // The two cuts hit different stages: 20 bytes end inside the 32-byte header, 36 bytes end 4
  // bytes after it.
  struct Case {
    const char* name;
    std::string bytes;
    const char* problem;
  } cases[] = {
      {"empty", "", "empty"},
      {"cut_header", good.substr(0, 20), "cut off"},
      {"cut_value", good.substr(0, 36), "cut off"},
      {"unknown_type", unknownType + "\x1A", "unknown type 0x5A"},
      {"huge_array", hugeArray + "\x1A", "more than the rest of the file"},
      {"nested_array", nestedArray, "is an array"},
      {"long_c", longC, "cut off"},
      {"zero_long_name", noLongName + std::string("\x00\x00", 2), "has no name"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::path p = tmp / (std::string(c.name) + ".mem");
    spit(p, c.bytes);
    try {
      readMemFile(p);
      ADD_FAILURE() << "no error";
    } catch (const XbaseError& e) {
      EXPECT_NE(std::string(e.what()).find(c.problem), std::string::npos) << e.what();
      // The error must carry the full path as passed in, so that a message can name the damaged
      // file.
      EXPECT_EQ(e.file(), p.string());
    }
  }
  EXPECT_THROW(readMemFile(tmp / "missing.mem"), XbaseError);

  // A file that simply stops after a whole record lost only its end mark.
  spit(tmp / "nomark.mem", ok);
  EXPECT_EQ(readMemFile(tmp / "nomark.mem").size(), 1u);
}

// Every cut and many random corruptions of the fixtures: an error or a result, never a crash
// or a read past the buffer (the sanitizers watch this test).
TEST(MemVars, CorruptedFixturesNeverCrash) {
  TempDir tmp;
  // The fixed seed gives the same corruptions on every run, so a failure can be repeated.
  std::mt19937 rng(12345);
  fs::path p = tmp / "bad.mem";
  for (const char* name : {"vars.mem", "var_a.mem", "varx.mem"}) {
    std::string good = slurp(fixtures() / name);
    for (size_t n = 0; n < good.size(); ++n) {
      spit(p, good.substr(0, n));
      // Only XbaseError is accepted. Another exception, such as bad_alloc from a damaged length,
      // escapes and fails the test.
      try {
        readMemFile(p);
      } catch (const XbaseError&) {
      }
    }
    for (int round = 0; round < 300; ++round) {
      // Each round starts from the good bytes again, so damage stays at three bytes at most and
      // does not pile up until the first header is rejected every time.
      std::string bad = good;
      for (int k = 0; k < 3; ++k) bad[rng() % bad.size()] = static_cast<char>(rng() % 256);
      spit(p, bad);
      try {
        readMemFile(p);
      } catch (const XbaseError&) {
      }
    }
  }
}

// FoxPro keeps names in capitals, 1252 letters included, and finds them without regard to case.
TEST(MemVars, NamesAreStoredInCapitals) {
  TempDir tmp;
  MemVar shortName, longName;
  shortName.name = "\xF1u";
  shortName.value = Value(1);
  longName.name =
      "\xF1"
      "apalateros";  // 11 characters: the long form
  longName.value = Value(2);
  writeMemFile(tmp / "n.mem", {shortName, longName});
  std::string bytes = slurp(tmp / "n.mem");
  // A short name sits at the very start of the record, so the file's first bytes show the capitals
  // directly, independent of what the reader does with case.
  EXPECT_EQ(bytes.substr(0, 3), std::string("\xD1U\0", 3));
  auto back = readMemFile(tmp / "n.mem");
  ASSERT_EQ(back.size(), 2u);
  EXPECT_EQ(back[0].name, "\xD1U");
  EXPECT_EQ(back[1].name,
            "\xD1"
            "APALATEROS");
  // The argument mixes cases and begins with the small 0xF1, while the stored name has 0xD1; the
  // lookup has to fold the 1252 letter as well as A to Z.
  EXPECT_EQ(findMemVar(back,
                       "\xF1"
                       "apalaTEROS")
                ->value,
            Value(2));
}

// Clipper-family writers set bit 7 of the type letter; Visual FoxPro writes it in lower case
// for long names. Both read as the plain letter.
TEST(MemVars, ForeignTypeLetters) {
  TempDir tmp;
  auto header = [](const char* name, unsigned char type, int b16, int b17) {
    std::string h(32, '\0');
    std::memcpy(h.data(), name, std::strlen(name));
    h[11] = static_cast<char>(type);
    h[16] = static_cast<char>(b16);
    h[17] = static_cast<char>(b17);
    return h;
  };
  double d = 2.5;
  char raw[8];
  std::memcpy(raw, &d, 8);
  // The long form leaves the name field of the header zero. After the 32 bytes come a 16-bit
  // length, 0x0B = 11, the name itself, and then the value.
  std::string longName(32, '\0');
  longName[11] = 'l';
  longName[16] = 1;
  longName += std::string("\x0B\x00", 2) + "LONG_LOGICA" + "\x01";
  spit(tmp / "f.mem", header("HBTEXT", 'C' | 0x80, 3, 0) + std::string("ab\0", 3) +
                          header("HBNUM", 'N' | 0x80, 10, 1) + std::string(raw, 8) + longName + "\x1A");
  auto vars = readMemFile(tmp / "f.mem");
  ASSERT_EQ(vars.size(), 3u);
  // The stored length of 3 counts the closing NUL, which is not part of the value returned.
  EXPECT_EQ(vars[0].value, Value("ab"));
  EXPECT_EQ(vars[0].type.letter, 'C');
  EXPECT_EQ(vars[1].value, Value(2.5));
  EXPECT_EQ(vars[1].type.width, 10);
  EXPECT_EQ(vars[1].type.decimals, 1);
  EXPECT_EQ(vars[2].name, "LONG_LOGICA");
  EXPECT_EQ(vars[2].value, Value(true));
}
