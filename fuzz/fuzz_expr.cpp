// An expression compiled against a small table and evaluated on one record.
// Input: the expression text, optionally followed by the split marker and the record's bytes
// (deletion flag, then the fields at their offsets, as a DBF record; short records are padded
// with blanks). Besides "no crash", checks what expr.h promises of every compiled expression:
// the value's kind is type(), and a character result has width() bytes when width() is known.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_common.h"
#include "xbase/expr.h"

using namespace vx::xbase;

namespace {

const std::vector<FieldDef>& fields() {
  static const std::vector<FieldDef> f = {
      {"NAME", 'C', 10, 0, 0, 1},   {"COLLNO", 'C', 12, 0, 0, 11}, {"QTY", 'N', 5, 0, 0, 23},
      {"PRICE", 'N', 8, 2, 0, 28},  {"OK", 'L', 1, 0, 0, 36},      {"WHEN", 'D', 8, 0, 0, 37},
      {"NOTE", 'M', 10, 0, 0, 45},  {"STAMP", 'T', 8, 0, 0, 55},   {"ID", 'I', 4, 0, 0, 63},
      {"AMOUNT", 'Y', 8, 0, 0, 67}, {"RATIO", 'B', 8, 0, 0, 75},   {"F", 'F', 10, 3, 0, 83}};
  return f;
}
constexpr size_t kRecordLength = 93;

class FuzzRecord : public FieldSource {
 public:
  explicit FuzzRecord(std::string_view bytes) : bytes_(bytes) {
    bytes_.resize(kRecordLength, ' ');
    if (bytes.size() > kRecordLength) memo_ = bytes.substr(kRecordLength);
  }
  Value field(int index) const override {
    const FieldDef& f = fields().at(static_cast<size_t>(index));
    std::string_view s(bytes_.data() + f.offset, static_cast<size_t>(f.length));
    switch (f.type) {
      case 'C': return std::string(s);
      case 'N':
      case 'F':
      case 'I':
      case 'Y':
      case 'B':
      case 'T': return foxVal(s);
      case 'L': return !s.empty() && (s[0] == 'T' || s[0] == 't' || s[0] == 'Y' || s[0] == 'y');
      case 'D': return Date::fromDtos(s);
      case 'M': return memo_;
    }
    return {};
  }
  uint32_t recno() const override { return static_cast<unsigned char>(bytes_[1]); }
  bool deleted() const override { return bytes_[0] == '*'; }

 private:
  std::string bytes_;
  std::string memo_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  auto [text, record] = vxfuzz::split(std::string_view(reinterpret_cast<const char*>(data), size));
  FuzzRecord rec(record);
  try {
    const Expr e = Expr::compile(text, fields(), "labels");
    Value v = e.eval(rec);
    if (v.kind() != e.type()) {
      fprintf(stderr, "fuzz_expr: kind %d, type() %d\n", static_cast<int>(v.kind()),
              static_cast<int>(e.type()));
      __builtin_trap();
    }
    if (v.isChar() && e.width() >= 0 && v.str().size() != static_cast<size_t>(e.width())) {
      fprintf(stderr, "fuzz_expr: %zu bytes, width() %d\n", v.str().size(), e.width());
      __builtin_trap();
    }
    if (e.type() == Value::Kind::Char) {
      std::string out = "previous";
      e.evalText(rec, out);
      if (out != v.str()) __builtin_trap();
    }
    if (e.type() == Value::Kind::Logical && e.test(rec) != v.logical()) __builtin_trap();
  } catch (const ExprError&) {
  }
  return 0;
}
