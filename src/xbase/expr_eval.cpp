// Evaluation of a compiled expression against one record, and FoxPro's number formatting.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>

#include "xbase/cp1252.h"
#include "xbase/error.h"
#include "xbase/expr.h"
#include "xbase/expr_internal.h"
#include "xbase/strings.h"

namespace vx::xbase::expr_detail {
namespace {

// Operand buffers. Each evaluation that needs a temporary text takes the next buffer of a
// per-thread stack and gives it back on return, so buffers keep their capacity from one
// record to the next and nested or recursive evaluations never share one.
struct Pool {
  std::vector<std::unique_ptr<std::string>> bufs;
  size_t top = 0;
};
thread_local Pool tlPool;

class Scratch {
 public:
  Scratch() : pool_(tlPool) {
    if (pool_.top == pool_.bufs.size()) pool_.bufs.push_back(std::make_unique<std::string>());
    s_ = pool_.bufs[pool_.top++].get();
    s_->clear();
  }
  ~Scratch() {
    // A memo of megabytes should not stay pinned in every thread that once read it.
    if (s_->capacity() > (1u << 20)) std::string().swap(*s_);
    --pool_.top;
  }
  Scratch(const Scratch&) = delete;
  Scratch& operator=(const Scratch&) = delete;
  std::string& str() { return *s_; }

 private:
  Pool& pool_;
  std::string* s_;
};

// Doubles reach lengths, positions and codes only through this: no cast of a NaN or of a
// value outside int's range (which would be undefined), and fractions are cut as FoxPro does.
long long clampInt(double d) {
  if (!(d == d)) return 0;
  if (d > 1e12) return 1000000000000LL;
  if (d < -1e12) return -1000000000000LL;
  return static_cast<long long>(d);
}

size_t checkedLength(long long n, const char* func) {
  if (n <= 0) return 0;
  if (static_cast<unsigned long long>(n) > kMaxText)
    throw ExprError((func[0] == '+' || func[0] == '-' ? std::string("the text operator ") + func
                                                      : std::string(func) + "()") +
                    ": a text of " + std::to_string(n) + " characters is longer than the limit of " +
                    std::to_string(kMaxText));
  return static_cast<size_t>(n);
}

std::string_view viewOf(const Node& n, const FieldSource& src, std::string& buf) {
  if (n.op == Op::Const) return n.constant.str();
  evalChar(n, src, buf);
  return buf;
}

// FoxPro's character comparison under SET EXACT OFF: the left text is compared over the
// length of the right one; a left text that runs out first sorts before. This is the `=` of
// every stored key and filter, and <, >, <=, >= follow the same rule so that a <= b is
// exactly a < b or a = b.
int compareOff(std::string_view l, std::string_view r) {
  size_t n = std::min(l.size(), r.size());
  int c = n ? std::memcmp(l.data(), r.data(), n) : 0;
  if (c != 0) return c < 0 ? -1 : 1;
  return r.size() <= l.size() ? 0 : -1;
}

template <class T>
int threeWay(T a, T b) {
  return a < b ? -1 : (b < a ? 1 : 0);
}

int compare(const Node& a, const Node& b, Type t, const FieldSource& src) {
  switch (t) {
    case Type::Char: {
      Scratch sa, sb;
      std::string_view va = viewOf(a, src, sa.str());
      std::string_view vb = viewOf(b, src, sb.str());
      return compareOff(va, vb);
    }
    case Type::Num: return threeWay(evalNum(a, src), evalNum(b, src));
    case Type::Date: return threeWay(evalDate(a, src).jdn, evalDate(b, src).jdn);
    case Type::Logical: return threeWay(evalLogical(a, src), evalLogical(b, src));
  }
  return 0;
}

bool blankChar(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

void appendDtos(std::string& out, Date d) {
  if (d.empty()) {
    out.append(8, ' ');
    return;
  }
  int y, m, dd;
  d.toYmd(y, m, dd);
  char buf[16];
  std::snprintf(buf, sizeof buf, "%04d%02d%02d", ((y % 10000) + 10000) % 10000, m, dd);
  out.append(buf, 8);
}

// A non-negative finite number as 15 significant decimal digits: every decimal number of up
// to 15 digits survives the trip through a double, so these are the digits the user typed or
// a calculation meant. Rounding works on them, so 2.675 and 9.95 round up as they look, not
// down as their binary values (2.67499..., 9.94999...) would.
struct Digits {
  char d[20];
  int len = 15;
  int point = 0;  // the value is 0.d0 d1 ... x 10^point
};

Digits toDigits(double a) {
  Digits g;
  if (a == 0) {
    std::memset(g.d, '0', 15);
    g.point = 1;
    return g;
  }
  char buf[40];
  auto res = std::to_chars(buf, buf + sizeof buf, a, std::chars_format::scientific, 14);
  // buf: d.dddddddddddddde[+-]XX
  g.d[0] = buf[0];
  std::memcpy(g.d + 1, buf + 2, 14);
  int exp = 0;
  std::from_chars(buf + 17 + (buf[17] == '+' ? 1 : 0), res.ptr, exp);
  g.point = exp + 1;
  return g;
}

// Rounds half away from zero, keeping `decimals` digits after the point (negative: to tens,
// hundreds...). Afterwards d[0..len) are the significant digits that remain.
void roundDigits(Digits& g, int decimals) {
  int keep = g.point + decimals;
  if (keep >= g.len) return;
  if (keep < 0) {
    g.len = 0;
    return;
  }
  bool up = g.d[keep] >= '5';
  g.len = keep;
  if (!up) return;
  int i = keep - 1;
  while (i >= 0 && g.d[i] == '9') g.d[i--] = '0';
  if (i >= 0) {
    ++g.d[i];
  } else {
    std::memmove(g.d + 1, g.d, static_cast<size_t>(g.len));
    g.d[0] = '1';
    ++g.len;
    ++g.point;
  }
}

char digitAt(const Digits& g, int k) { return k >= 0 && k < g.len ? g.d[k] : '0'; }

// Writes sign, integer part and `decimals` fraction digits of an already rounded number into
// buf; returns the length, or -1 when it exceeds `room`.
int formatFixed(const Digits& g, bool neg, int decimals, bool leadingZero, char* buf, int room) {
  bool zero = true;
  for (int k = 0; k < g.len && zero; ++k) zero = g.d[k] == '0';
  int intLen = g.point > 0 ? g.point : 1;
  bool intZero = true;
  for (int k = 0; k < g.point && intZero; ++k) intZero = digitAt(g, k) == '0';
  bool dropZero = !leadingZero && intZero;
  if (intZero) intLen = 1;
  int total = ((neg && !zero) ? 1 : 0) + (dropZero ? 0 : intLen) + (decimals > 0 ? decimals + 1 : 0);
  if (total > room) return -1;
  int p = 0;
  if (neg && !zero) buf[p++] = '-';
  if (!dropZero) {
    if (g.point > 0 && !intZero)
      for (int k = 0; k < g.point; ++k) buf[p++] = digitAt(g, k);
    else buf[p++] = '0';
  }
  if (decimals > 0) {
    buf[p++] = '.';
    for (int j = 0; j < decimals; ++j) buf[p++] = digitAt(g, g.point + j);
  }
  return p;
}

}  // namespace

const char* typeName(Type t) {
  switch (t) {
    case Type::Char: return "character";
    case Type::Num: return "numeric";
    case Type::Logical: return "logical";
    case Type::Date: return "date";
  }
  return "?";
}

Value::Kind kindOf(Type t) {
  switch (t) {
    case Type::Char: return Value::Kind::Char;
    case Type::Num: return Value::Kind::Num;
    case Type::Logical: return Value::Kind::Logical;
    case Type::Date: return Value::Kind::Date;
  }
  return Value::Kind::Null;
}

// STR(n, width, decimals). Rounded half away from zero; when the number does not fit, FoxPro
// gives up decimals first (then the 0 before the point of a fraction), and only when not even
// the whole number fits does it show asterisks.
void appendFoxStr(std::string& out, double n, int width, int decimals) {
  if (width <= 0) return;
  width = std::min(width, 255);
  decimals = std::clamp(decimals, 0, 18);
  if (!std::isfinite(n)) {
    out.append(static_cast<size_t>(width), '*');
    return;
  }
  bool neg = n < 0;
  double a = std::fabs(n);
  char buf[300];
  int len = -1;
  if (decimals == 0 && a < 1e15 && a == std::floor(a)) {
    // The usual case in keys (STR(VAL(collno),12)): a whole number, formatted directly.
    long long v = static_cast<long long>(a);
    char tmp[24];
    int t = 0;
    do {
      tmp[t++] = static_cast<char>('0' + v % 10);
      v /= 10;
    } while (v > 0);
    bool sign = neg && a != 0;
    if (t + (sign ? 1 : 0) <= width) {
      len = 0;
      if (sign) buf[len++] = '-';
      while (t > 0) buf[len++] = tmp[--t];
    }
  } else {
    Digits base = toDigits(a);
    if (base.point <= width) {
      for (int d = std::min(decimals, width); d >= 0 && len < 0; --d) {
        Digits g = base;
        roundDigits(g, d);
        len = formatFixed(g, neg, d, true, buf, width);
        if (len < 0 && d > 0) len = formatFixed(g, neg, d, false, buf, width);
      }
    }
  }
  if (len < 0) {
    out.append(static_cast<size_t>(width), '*');
    return;
  }
  out.append(static_cast<size_t>(width - len), ' ');
  out.append(buf, static_cast<size_t>(len));
}

// VAL(text): leading blanks, an optional sign, digits with an optional decimal part. Anything
// else ends the number; no digit at all gives 0. Read without the C locale's decimal point.
double readFoxVal(std::string_view s) {
  size_t i = 0;
  while (i < s.size() && s[i] == ' ') ++i;
  bool neg = false;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) neg = s[i++] == '-';
  size_t start = i;
  size_t digits = 0;
  uint64_t whole = 0;
  while (i < s.size() && cp1252::isDigit(s[i])) {
    if (digits < 18) whole = whole * 10 + static_cast<uint64_t>(s[i] - '0');
    ++i, ++digits;
  }
  if (digits > 0 && digits <= 15 && (i == s.size() || s[i] != '.')) {
    // The common collector number: a whole number, exact without a decimal conversion.
    double v = static_cast<double>(whole);
    return neg ? -v : v;
  }
  if (i < s.size() && s[i] == '.') {
    ++i;
    while (i < s.size() && cp1252::isDigit(s[i])) ++i, ++digits;
  }
  if (digits == 0) return 0;
  double v = 0;
  auto res = std::from_chars(s.data() + start, s.data() + i, v, std::chars_format::fixed);
  if (res.ec == std::errc::result_out_of_range) v = std::numeric_limits<double>::infinity();
  return neg ? -v : v;
}

// ROUND(n, decimals): half away from zero on the decimal digits, like STR.
double foxRound(double n, int decimals) {
  if (!std::isfinite(n) || n == 0) return n;
  decimals = std::clamp(decimals, -20, 18);
  bool neg = n < 0;
  Digits g = toDigits(std::fabs(n));
  roundDigits(g, decimals);
  if (g.len == 0) return 0.0;
  char buf[48];
  std::memcpy(buf, g.d, static_cast<size_t>(g.len));
  int p = g.len;
  p += std::snprintf(buf + p, sizeof buf - static_cast<size_t>(p), "e%d", g.point - g.len);
  double v = 0;
  std::from_chars(buf, buf + p, v, std::chars_format::scientific);
  return neg ? -v : v;
}

// A host function's result, its arguments evaluated first.
Value hostCall(const Node& n, const FieldSource& src) {
  std::vector<Value> args;
  args.reserve(n.kids.size());
  for (const auto& k : n.kids) args.push_back(evalValue(*k, src));
  return n.host->call(static_cast<size_t>(n.field), args, src);
}

void evalChar(const Node& n, const FieldSource& src, std::string& out) {
  const auto& k = n.kids;
  switch (n.op) {
    case Op::Const: out += n.constant.str(); return;
    case Op::Field: src.appendText(n.field, out); return;
    case Op::HostCall: {
      const Value v = hostCall(n, src);
      if (v.isChar()) out += v.str();
      return;
    }
    case Op::Iif: evalChar(*k[evalLogical(*k[0], src) ? 1 : 2], src, out); return;
    case Op::Max:
    case Op::Min: {
      Scratch best, cur;
      evalChar(*k[0], src, best.str());
      for (size_t i = 1; i < k.size(); ++i) {
        cur.str().clear();
        evalChar(*k[i], src, cur.str());
        int c = compareOff(cur.str(), best.str());
        if (n.op == Op::Max ? c > 0 : c < 0) std::swap(best.str(), cur.str());
      }
      out += best.str();
      return;
    }
    case Op::Concat: {
      // Checked after every part: each part is within the limit, so a long chain of long
      // texts stops at twice the limit instead of growing without bound.
      size_t start = out.size();
      for (const auto& kid : k) {
        evalChar(*kid, src, out);
        checkedLength(static_cast<long long>(out.size() - start), "+");
      }
      return;
    }
    case Op::TextMinus: {
      // Trailing blanks of the left text move to the end of the result.
      size_t start = out.size();
      evalChar(*k[0], src, out);
      size_t end = out.size();
      size_t t = start + rtrimView(std::string_view(out).substr(start)).size();
      out.resize(t);
      evalChar(*k[1], src, out);
      checkedLength(static_cast<long long>(out.size() - start + (end - t)), "-");
      out.append(end - t, ' ');
      return;
    }
    case Op::Upper:
    case Op::Lower: {
      size_t start = out.size();
      evalChar(*k[0], src, out);
      if (n.op == Op::Upper) cp1252::upperInPlace(out.data() + start, out.size() - start);
      else cp1252::lowerInPlace(out.data() + start, out.size() - start);
      return;
    }
    case Op::Str: {
      double v = evalNum(*k[0], src);
      long long w = k.size() > 1 ? clampInt(evalNum(*k[1], src)) : 10;
      long long d = k.size() > 2 ? clampInt(evalNum(*k[2], src)) : 0;
      appendFoxStr(out, v, static_cast<int>(std::clamp(w, -1LL, 1000LL)),
                   static_cast<int>(std::clamp(d, 0LL, 100LL)));
      return;
    }
    case Op::Left:
    case Op::Right: {
      long long cnt = std::max(0LL, clampInt(evalNum(*k[1], src)));
      size_t start = out.size();
      evalChar(*k[0], src, out);
      size_t len = out.size() - start;
      if (static_cast<unsigned long long>(cnt) < len) {
        if (n.op == Op::Left) out.resize(start + static_cast<size_t>(cnt));
        else out.erase(start, len - static_cast<size_t>(cnt));
      }
      return;
    }
    case Op::Substr: {
      long long from = clampInt(evalNum(*k[1], src));
      long long cnt = k.size() > 2 ? clampInt(evalNum(*k[2], src)) : -1;
      size_t start = out.size();
      evalChar(*k[0], src, out);
      long long len = static_cast<long long>(out.size() - start);
      if (from < 1 || from > len || (k.size() > 2 && cnt <= 0)) {
        out.resize(start);
        return;
      }
      long long avail = len - (from - 1);
      long long take = k.size() > 2 ? std::min(cnt, avail) : avail;
      out.erase(start, static_cast<size_t>(from - 1));
      out.resize(start + static_cast<size_t>(take));
      return;
    }
    case Op::AllTrim:
    case Op::LTrim:
    case Op::RTrim: {
      size_t start = out.size();
      evalChar(*k[0], src, out);
      // RTRIM, LTRIM, ALLTRIM (strings.h) on the text just appended.
      const std::string_view text = std::string_view(out).substr(start);
      std::string_view kept = n.op == Op::LTrim   ? ltrimView(text)
                              : n.op == Op::RTrim ? rtrimView(text)
                                                  : alltrimView(text);
      const size_t from = static_cast<size_t>(kept.data() - text.data()), len = kept.size();
      out.erase(start + from + len);
      out.erase(start, from);
      return;
    }
    case Op::PadL:
    case Op::PadR:
    case Op::PadC: {
      size_t want = checkedLength(clampInt(evalNum(*k[1], src)), n.op == Op::PadL   ? "PADL"
                                                                 : n.op == Op::PadR ? "PADR"
                                                                                    : "PADC");
      char fill = ' ';
      if (k.size() > 2) {
        Scratch f;
        std::string_view fv = viewOf(*k[2], src, f.str());
        if (!fv.empty()) fill = fv[0];
      }
      size_t start = out.size();
      evalChar(*k[0], src, out);
      size_t len = out.size() - start;
      if (len >= want) {
        out.resize(start + want);
      } else if (n.op == Op::PadR) {
        out.append(want - len, fill);
      } else if (n.op == Op::PadL) {
        out.insert(start, want - len, fill);
      } else {
        size_t left = (want - len) / 2;
        out.insert(start, left, fill);
        out.append(want - len - left, fill);
      }
      return;
    }
    case Op::Space: out.append(checkedLength(clampInt(evalNum(*k[0], src)), "SPACE"), ' '); return;
    case Op::Replicate: {
      long long times = clampInt(evalNum(*k[1], src));
      if (times <= 0) return;
      Scratch s;
      std::string_view piece = viewOf(*k[0], src, s.str());
      if (piece.empty()) return;
      checkedLength(static_cast<long long>(piece.size()) * times, "REPLICATE");
      for (long long i = 0; i < times; ++i) out += piece;
      return;
    }
    case Op::Dtos: appendDtos(out, evalDate(*k[0], src)); return;
    case Op::Chr: {
      double v = evalNum(*k[0], src);
      long long code = clampInt(v);
      if (!(v >= 0 && v < 256))
        throw ExprError("CHR(): " + std::to_string(code) + " is not a character code (0 to 255)");
      out += static_cast<char>(static_cast<unsigned char>(code));
      return;
    }
    default: break;
  }
  throw ExprError("internal error: character evaluation of a non-character node");
}

double evalNum(const Node& n, const FieldSource& src) {
  const auto& k = n.kids;
  switch (n.op) {
    case Op::HostCall: {
      const Value v = hostCall(n, src);
      return v.isNum() ? v.num() : 0.0;
    }
    case Op::Const: return n.constant.num();
    case Op::Field: {
      Value v = src.field(n.field);
      return v.isNum() ? v.num() : 0.0;
    }
    case Op::Iif: return evalNum(*k[evalLogical(*k[0], src) ? 1 : 2], src);
    case Op::Max:
    case Op::Min: {
      double best = evalNum(*k[0], src);
      for (size_t i = 1; i < k.size(); ++i) {
        double v = evalNum(*k[i], src);
        if (n.op == Op::Max ? v > best : v < best) best = v;
      }
      return best;
    }
    case Op::Add: return evalNum(*k[0], src) + evalNum(*k[1], src);
    case Op::Sub: return evalNum(*k[0], src) - evalNum(*k[1], src);
    case Op::Mul: return evalNum(*k[0], src) * evalNum(*k[1], src);
    case Op::Div: {
      // FoxPro shows a division by zero as a numeric overflow (asterisks in STR); an infinity
      // does the same here without relying on the floating-point environment.
      double a = evalNum(*k[0], src), b = evalNum(*k[1], src);
      if (b == 0)
        return a < 0 ? -std::numeric_limits<double>::infinity() : std::numeric_limits<double>::infinity();
      return a / b;
    }
    case Op::Mod: {
      // The result takes the sign of the divisor, as FoxPro's MOD() and %.
      double a = evalNum(*k[0], src), b = evalNum(*k[1], src);
      if (b == 0) return std::numeric_limits<double>::infinity();
      double r = std::fmod(a, b);
      if (r != 0 && ((r < 0) != (b < 0))) r += b;
      return r;
    }
    case Op::Pow: return std::pow(evalNum(*k[0], src), evalNum(*k[1], src));
    case Op::Neg: return -evalNum(*k[0], src);
    case Op::Val: {
      Scratch s;
      return readFoxVal(viewOf(*k[0], src, s.str()));
    }
    case Op::Len: {
      Scratch s;
      return static_cast<double>(viewOf(*k[0], src, s.str()).size());
    }
    case Op::At: {
      Scratch sn, sh;
      std::string_view needle = viewOf(*k[0], src, sn.str());
      std::string_view hay = viewOf(*k[1], src, sh.str());
      long long occ = k.size() > 2 ? clampInt(evalNum(*k[2], src)) : 1;
      if (needle.empty() || occ < 1) return 0;
      size_t at = std::string_view::npos, from = 0;
      for (long long i = 0; i < occ; ++i) {
        at = hay.find(needle, from);
        if (at == std::string_view::npos) return 0;
        from = at + 1;
      }
      return static_cast<double>(at + 1);
    }
    case Op::Asc: {
      Scratch s;
      std::string_view v = viewOf(*k[0], src, s.str());
      return v.empty() ? 0.0 : static_cast<double>(static_cast<unsigned char>(v[0]));
    }
    case Op::Int: return std::trunc(evalNum(*k[0], src));
    case Op::Abs: return std::fabs(evalNum(*k[0], src));
    case Op::Round: {
      double v = evalNum(*k[0], src);
      return foxRound(v, static_cast<int>(std::clamp(clampInt(evalNum(*k[1], src)), -30LL, 30LL)));
    }
    case Op::Recno: return static_cast<double>(src.recno());
    case Op::Year:
    case Op::Month:
    case Op::Day: {
      Date d = evalDate(*k[0], src);
      if (d.empty()) return 0;
      int y, m, dd;
      d.toYmd(y, m, dd);
      return n.op == Op::Year ? y : n.op == Op::Month ? m : dd;
    }
    case Op::DateDiff: {
      Date a = evalDate(*k[0], src), b = evalDate(*k[1], src);
      if (a.empty() || b.empty()) return 0;
      return static_cast<double>(a.jdn) - static_cast<double>(b.jdn);
    }
    default: break;
  }
  throw ExprError("internal error: numeric evaluation of a non-numeric node");
}

Date evalDate(const Node& n, const FieldSource& src) {
  const auto& k = n.kids;
  switch (n.op) {
    case Op::Const: return n.constant.date();
    case Op::Field: {
      Value v = src.field(n.field);
      return v.isDate() ? v.date() : Date{};
    }
    case Op::Iif: return evalDate(*k[evalLogical(*k[0], src) ? 1 : 2], src);
    case Op::Max:
    case Op::Min: {
      Date best = evalDate(*k[0], src);
      for (size_t i = 1; i < k.size(); ++i) {
        Date v = evalDate(*k[i], src);
        if (n.op == Op::Max ? v.jdn > best.jdn : v.jdn < best.jdn) best = v;
      }
      return best;
    }
    case Op::DateAdd:
    case Op::DateSub: {
      Date d = evalDate(*k[0], src);
      long long days = clampInt(evalNum(*k[1], src));
      if (d.empty()) return d;
      long long r = d.jdn + (n.op == Op::DateAdd ? days : -days);
      // Keep to years 1..9999, where every program reading the date agrees.
      if (r < 1721426 || r > 5373484) throw ExprError("date arithmetic: the date is out of range");
      return Date{static_cast<int32_t>(r)};
    }
    default: break;
  }
  throw ExprError("internal error: date evaluation of a non-date node");
}

bool evalLogical(const Node& n, const FieldSource& src) {
  const auto& k = n.kids;
  switch (n.op) {
    case Op::HostCall: {
      const Value v = hostCall(n, src);
      return v.isLogical() && v.logical();
    }
    case Op::Const: return n.constant.logical();
    case Op::Field: {
      Value v = src.field(n.field);
      return v.isLogical() && v.logical();
    }
    case Op::Iif: return evalLogical(*k[evalLogical(*k[0], src) ? 1 : 2], src);
    case Op::Eq: return compare(*k[0], *k[1], n.argType, src) == 0;
    case Op::Ne: return compare(*k[0], *k[1], n.argType, src) != 0;
    case Op::Lt: return compare(*k[0], *k[1], n.argType, src) < 0;
    case Op::Le: return compare(*k[0], *k[1], n.argType, src) <= 0;
    case Op::Gt: return compare(*k[0], *k[1], n.argType, src) > 0;
    case Op::Ge: return compare(*k[0], *k[1], n.argType, src) >= 0;
    case Op::ExactEq: {
      if (n.argType != Type::Char) return compare(*k[0], *k[1], n.argType, src) == 0;
      Scratch sa, sb;
      return viewOf(*k[0], src, sa.str()) == viewOf(*k[1], src, sb.str());
    }
    case Op::Contains: {
      Scratch sa, sb;
      std::string_view needle = viewOf(*k[0], src, sa.str());
      if (needle.empty()) return false;
      return viewOf(*k[1], src, sb.str()).find(needle) != std::string_view::npos;
    }
    case Op::And: return evalLogical(*k[0], src) && evalLogical(*k[1], src);
    case Op::Or: return evalLogical(*k[0], src) || evalLogical(*k[1], src);
    case Op::Not: return !evalLogical(*k[0], src);
    case Op::Empty:
      switch (n.argType) {
        case Type::Char: {
          Scratch s;
          std::string_view v = viewOf(*k[0], src, s.str());
          return std::all_of(v.begin(), v.end(), blankChar);
        }
        case Type::Num: return evalNum(*k[0], src) == 0;
        case Type::Date: return evalDate(*k[0], src).empty();
        case Type::Logical: return !evalLogical(*k[0], src);
      }
      return false;
    case Op::IsAlpha:
    case Op::IsDigit:
    case Op::IsUpper:
    case Op::IsLower: {
      Scratch s;
      std::string_view v = viewOf(*k[0], src, s.str());
      if (v.empty()) return false;
      char c = v[0];
      switch (n.op) {
        case Op::IsAlpha: return cp1252::isAlpha(c);
        case Op::IsDigit: return cp1252::isDigit(c);
        case Op::IsUpper: return cp1252::isAlpha(c) && cp1252::toLower(c) != c;
        default: return cp1252::isAlpha(c) && cp1252::toUpper(c) != c;
      }
    }
    case Op::Deleted: return src.deleted();
    case Op::Between:
      return compare(*k[0], *k[1], n.argType, src) >= 0 && compare(*k[0], *k[2], n.argType, src) <= 0;
    case Op::Inlist:
      for (size_t i = 1; i < k.size(); ++i)
        if (compare(*k[0], *k[i], n.argType, src) == 0) return true;
      return false;
    default: break;
  }
  throw ExprError("internal error: logical evaluation of a non-logical node");
}

Value evalValue(const Node& n, const FieldSource& src) {
  switch (n.type) {
    case Type::Char: {
      std::string out;
      if (n.width > 0) out.reserve(static_cast<size_t>(n.width));
      evalChar(n, src, out);
      return Value(std::move(out));
    }
    case Type::Num: return Value(evalNum(n, src));
    case Type::Logical: return Value(evalLogical(n, src));
    case Type::Date: return Value(evalDate(n, src));
  }
  return Value();
}

}  // namespace vx::xbase::expr_detail
