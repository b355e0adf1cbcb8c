#include "xbase/memvars.h"

#include "xbase/file_io.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <limits>
#include <set>
#include <system_error>

#include "xbase/coding.h"
#include "xbase/cp1252.h"
#include "xbase/error.h"
#include "xbase/strings.h"

namespace vx::xbase {

namespace {

constexpr size_t kHeaderSize = 32;
constexpr unsigned char kEofMark = 0x1A;
// No settings file comes anywhere near this; a bigger file is not one of ours.
constexpr uintmax_t kMaxFileSize = 256u * 1024 * 1024;
// Julian day numbers beyond 9999-12-31 are no dates FoxPro can hold; VFP-era readers take
// 1e100 for the empty date, and we write 0.
constexpr double kMaxJulianDay = 5373484.0;

std::string hexByte(unsigned char c) {
  char buf[8];
  std::snprintf(buf, sizeof buf, "0x%02X", c);
  return buf;
}

// --- Reading ---------------------------------------------------------------------------

class Reader {
 public:
  Reader(std::string file, const std::string& data) : file_(std::move(file)), data_(data) {}

  size_t pos() const { return pos_; }
  size_t left() const { return data_.size() - pos_; }
  bool atEnd() const { return pos_ >= data_.size(); }
  unsigned char peek() const { return static_cast<unsigned char>(data_[pos_]); }

  // Every read goes through here, so nothing is read past the buffer.
  std::string_view take(size_t n, const std::string& what) {
    if (n > left())
      fail(what + " at offset " + std::to_string(pos_) + " is cut off by the end of the file (" +
           std::to_string(n) + " bytes needed, " + std::to_string(left()) + " left)");
    std::string_view s(data_.data() + pos_, n);
    pos_ += n;
    return s;
  }

  [[noreturn]] void fail(const std::string& problem) const { throw XbaseError(file_, problem); }

 private:
  std::string file_;
  const std::string& data_;
  size_t pos_ = 0;
};

double leDouble(std::string_view s) { return std::bit_cast<double>(getLe64(s.data())); }
int64_t leInt64(std::string_view s) { return static_cast<int64_t>(getLe64(s.data())); }

struct RecordHead {
  std::string name;
  char type = 0;  // upper case, bit 7 cleared
  unsigned char b16 = 0, b17 = 0, b18 = 0, b19 = 0;
  size_t offset = 0;
};

RecordHead readHead(Reader& r, const std::string& what) {
  RecordHead h;
  h.offset = r.pos();
  std::string_view head = r.take(kHeaderSize, what);
  h.type = upperAscii(static_cast<char>(static_cast<unsigned char>(head[11]) & 0x7F));
  h.b16 = static_cast<unsigned char>(head[16]);
  h.b17 = static_cast<unsigned char>(head[17]);
  h.b18 = static_cast<unsigned char>(head[18]);
  h.b19 = static_cast<unsigned char>(head[19]);
  if (head[0] != '\0') {
    size_t n = 0;
    while (n < 11 && head[n] != '\0') ++n;
    h.name.assign(head.data(), n);
  } else {
    std::string_view len = r.take(2, "long name length of " + what);
    uint16_t n = getLe16(len.data());
    if (n == 0) r.fail(what + " at offset " + std::to_string(h.offset) + " has no name");
    h.name = std::string(r.take(n, "long name of " + what));
  }
  return h;
}

std::string describe(const RecordHead& h) {
  return "variable " + h.name + " at offset " + std::to_string(h.offset);
}

// Length of a C or Q value. The high half at 18..19 only counts when it leaves the value
// inside the file, so a foreign writer's stray bytes there cannot make a sound file unreadable.
size_t valueLength(const RecordHead& h, size_t left) {
  size_t low = h.b16 | (static_cast<size_t>(h.b17) << 8);
  size_t full = low | (static_cast<size_t>(h.b18) << 16) | (static_cast<size_t>(h.b19) << 24);
  if (full != low && full > left && low <= left) return low;
  return full;
}

void readValue(Reader& r, const RecordHead& h, Value& value, MemType& type) {
  const std::string what = describe(h);
  type = MemType{h.type, 0, 0};
  switch (h.type) {
    case 'C': {
      std::string_view s = r.take(valueLength(h, r.left()), "value of " + what);
      // The stored length counts the terminating NUL; only that one NUL is not part of the text.
      if (!s.empty() && s.back() == '\0') s.remove_suffix(1);
      value = Value(std::string(s));
      return;
    }
    case 'Q': value = Value(std::string(r.take(valueLength(h, r.left()), "value of " + what))); return;
    case 'N':
      type.width = h.b16;
      type.decimals = h.b17;
      value = Value(leDouble(r.take(8, "value of " + what)));
      return;
    case 'T': value = Value(leDouble(r.take(8, "value of " + what))); return;
    case 'Y':
      type.width = h.b16;
      type.decimals = h.b17;
      value = Value(static_cast<double>(leInt64(r.take(8, "value of " + what))) / 10000.0);
      return;
    case 'D': {
      double d = leDouble(r.take(8, "value of " + what));
      Date date;
      if (std::isfinite(d) && d >= 1.0 && d <= kMaxJulianDay) date.jdn = static_cast<int32_t>(std::lround(d));
      value = Value(date);
      return;
    }
    case 'L': value = Value(r.take(1, "value of " + what)[0] != '\0'); return;
    case '0': {
      unsigned char declared = static_cast<unsigned char>(r.take(1, "value of " + what)[0]) & 0x7F;
      if (declared >= 'a' && declared <= 'z') declared = static_cast<unsigned char>(declared - 32);
      type.letter = declared >= 0x20 ? static_cast<char>(declared) : 'L';
      value = Value();
      return;
    }
    default: r.fail(what + " has an unknown type " + hexByte(static_cast<unsigned char>(h.type)));
  }
}

std::string readFile(const std::filesystem::path& file) {
  const std::string name = pathToUtf8(file);
  std::error_code ec;
  auto size = std::filesystem::file_size(file, ec);
  if (ec) throw XbaseError(name, "cannot read the file: " + ec.message());
  if (size > kMaxFileSize)
    throw XbaseError(name,
                     "file of " + std::to_string(size) + " bytes is too large for a memory-variable file");
  std::ifstream in(file, std::ios::binary);
  if (!in) throw XbaseError(name, "cannot open the file");
  std::string data(static_cast<size_t>(size), '\0');
  if (size > 0 && !in.read(data.data(), static_cast<std::streamsize>(size)))
    throw XbaseError(name, "cannot read the file");
  return data;
}

// --- Writing ---------------------------------------------------------------------------

void putDouble(std::string& out, double d) { appendLe64(out, std::bit_cast<uint64_t>(d)); }
void putInt64(std::string& out, int64_t v) { appendLe64(out, static_cast<uint64_t>(v)); }

// Display width and decimals for a number written without them: the fewest decimals that give
// the value back, so 0.5 shows as 0.5 and a record number as a plain integer.
void numberFormat(double v, int& width, int& decimals) {
  width = 10;
  decimals = 0;
  if (!std::isfinite(v)) return;
  char buf[400];
  for (int d = 0; d <= 15; ++d) {
    std::snprintf(buf, sizeof buf, "%.*f", d, v);
    if (std::strtod(buf, nullptr) == v || d == 15) {
      decimals = d;
      break;
    }
  }
  int len = static_cast<int>(std::strlen(buf));
  width = std::min(20, std::max(10, len));
  if (decimals > 0 && decimals > width - 2) decimals = width - 2;
}

struct Writer {
  std::string out;
  std::string file;

  // `name` is already upper case; `element` marks a record inside an array.
  void head(const std::string& name, char type, unsigned char b16, unsigned char b17, unsigned char b18,
            unsigned char b19, bool element) {
    bool longName = name.size() > 10;
    size_t start = out.size();
    out.append(kHeaderSize, '\0');
    char* h = out.data() + start;
    if (!longName) std::memcpy(h, name.data(), name.size());
    h[11] = (longName && type >= 'A' && type <= 'Z') ? static_cast<char>(type - 'A' + 'a') : type;
    h[16] = static_cast<char>(b16);
    h[17] = static_cast<char>(b17);
    h[18] = static_cast<char>(b18);
    h[19] = static_cast<char>(b19);
    // The long form exists only in Visual FoxPro, so those records are written as it writes
    // them; short-name records as FoxPro 2.6 wrote them, which Visual FoxPro reads as well.
    h[25] = (longName && !element) ? 3 : 0;
    if (longName) {
      appendLe16(out, static_cast<uint16_t>(name.size()));
      out += name;
    }
  }

  void scalar(const std::string& name, const Value& v, const MemType& t, bool element) {
    switch (v.kind()) {
      case Value::Kind::Char: {
        const std::string& s = v.str();
        bool binary = t.letter == 'Q';
        uint64_t len = s.size() + (binary ? 0 : 1);
        if (len > 0xFFFFFFFFull) throw XbaseError(file, "value of " + name + " is too long to be stored");
        head(name, binary ? 'Q' : 'C', len & 0xFF, (len >> 8) & 0xFF, (len >> 16) & 0xFF, (len >> 24) & 0xFF,
             element);
        out += s;
        if (!binary) out.push_back('\0');
        return;
      }
      case Value::Kind::Num: {
        double d = v.num();
        if (t.letter == 'Y') {
          head(name, 'Y', 21, 4, 0, 0, element);
          double scaled = std::round(d * 10000.0);
          if (!(std::fabs(scaled) < 9.2e18))
            throw XbaseError(file, "value of " + name + " does not fit a currency");
          // d * 10000 is rounded in binary: for large amounts it can land a unit away from
          // the stored integer that d was read from (q / 10000). Take the neighbour that reads
          // back as d, so that a value read from a file is written back unchanged.
          int64_t q = static_cast<int64_t>(scaled);
          for (int64_t c : {q, q - 1, q + 1}) {
            if (static_cast<double>(c) / 10000.0 == d) {
              q = c;
              break;
            }
          }
          putInt64(out, q);
        } else if (t.letter == 'T') {
          head(name, 'T', 0, 0, 0, 0, element);
          putDouble(out, d);
        } else {
          int width, decimals;
          if (t.letter == 'N' && t.width >= 1 && t.width <= 20) {
            width = t.width;
            decimals = std::clamp(t.decimals, 0, 18);
          } else {
            numberFormat(d, width, decimals);
          }
          head(name, 'N', static_cast<unsigned char>(width), static_cast<unsigned char>(decimals), 0, 0,
               element);
          putDouble(out, d);
        }
        return;
      }
      case Value::Kind::Logical:
        head(name, 'L', 1, 0, 0, 0, element);
        out.push_back(v.logical() ? 1 : 0);
        return;
      case Value::Kind::Date:
        head(name, 'D', 0, 0, 0, 0, element);
        putDouble(out, static_cast<double>(v.date().jdn));
        return;
      case Value::Kind::Null: {
        char declared = t.letter;
        if (declared < 'A' || declared > 'Z') declared = 'L';
        head(name, '0', 1, 0, 0, 0, element);
        out.push_back(declared);
        return;
      }
    }
  }
};

}  // namespace

std::vector<MemVar> readMemFile(const std::filesystem::path& file) {
  const std::string data = readFile(file);
  Reader r(pathToUtf8(file), data);
  if (data.empty()) r.fail("the file is empty; not a memory-variable file");

  std::vector<MemVar> vars;
  // The final 0x1A ends the file; a file that simply stops after a complete record is read
  // as far as it goes.
  while (!r.atEnd() && r.peek() != kEofMark) {
    RecordHead h = readHead(r, "variable record " + std::to_string(vars.size() + 1));
    MemVar var;
    var.name = h.name;
    if (h.type != 'A') {
      readValue(r, h, var.value, var.type);
      vars.push_back(std::move(var));
      continue;
    }
    std::string_view dims = r.take(4, "dimensions of " + describe(h));
    var.isArray = true;
    var.rows = getLe16(dims.data());
    var.cols = getLe16(dims.data() + 2);
    var.type.letter = 'A';
    const size_t count = static_cast<size_t>(var.rows) * static_cast<size_t>(std::max(var.cols, 1));
    if (count == 0) r.fail("array " + describe(h) + " has no elements");
    // Each element is at least a header and a one-byte value: a count the rest of the file
    // cannot hold is damage, found before any work is done for it.
    if (count > r.left() / (kHeaderSize + 1))
      r.fail("array " + describe(h) + " declares " + std::to_string(count) +
             " elements, more than the rest of the file can hold");
    var.elements.reserve(count);
    var.elementTypes.reserve(count);
    for (size_t i = 0; i < count; ++i) {
      std::string what = "element " + std::to_string(i + 1) + " of array " + h.name;
      RecordHead e = readHead(r, what);
      if (e.type == 'A') r.fail(what + " at offset " + std::to_string(e.offset) + " is an array");
      Value v;
      MemType t;
      readValue(r, e, v, t);
      var.elements.push_back(std::move(v));
      var.elementTypes.push_back(t);
    }
    vars.push_back(std::move(var));
  }
  return vars;
}

void writeMemFile(const std::filesystem::path& file, const std::vector<MemVar>& vars) {
  Writer w;
  w.file = pathToUtf8(file);
  std::set<std::string> seen;
  for (const MemVar& var : vars) {
    if (var.name.empty()) throw XbaseError(w.file, "a variable without a name cannot be stored");
    if (var.name.find('\0') != std::string::npos || var.name.size() > 0xFFFF)
      throw XbaseError(w.file, "variable name is not valid");
    const std::string name = cp1252::upper(var.name);
    if (!seen.insert(name).second) throw XbaseError(w.file, "variable " + var.name + " is named twice");
    if (!var.isArray) {
      w.scalar(name, var.value, var.type, false);
      continue;
    }
    const size_t n = var.elements.size();
    if (n == 0) throw XbaseError(w.file, "array " + var.name + " has no elements");
    size_t rows = n, cols = 0;
    if (var.cols > 0) {
      rows = static_cast<size_t>(std::max(var.rows, 0));
      cols = static_cast<size_t>(var.cols);
      if (rows * cols != n)
        throw XbaseError(w.file, "array " + var.name + " is " + std::to_string(rows) + " x " +
                                     std::to_string(cols) + " but has " + std::to_string(n) + " elements");
    }
    if (rows > 0xFFFF || cols > 0xFFFF)
      throw XbaseError(w.file, "array " + var.name + " has too many elements");
    w.head(name, 'A', 0, 0, 0, 0, false);
    appendLe16(w.out, static_cast<uint16_t>(rows));
    appendLe16(w.out, static_cast<uint16_t>(cols));
    for (size_t i = 0; i < n; ++i)
      w.scalar(name, var.elements[i], i < var.elementTypes.size() ? var.elementTypes[i] : MemType{}, true);
  }
  w.out.push_back(static_cast<char>(kEofMark));

  // A crash while writing leaves the old file in place, never half a file.
  writeFileWhole(file, w.out);
}

const MemVar* findMemVar(const std::vector<MemVar>& vars, std::string_view name) {
  const std::string wanted = cp1252::upper(name);
  for (const MemVar& v : vars)
    if (cp1252::upper(v.name) == wanted) return &v;
  return nullptr;
}

}  // namespace vx::xbase
