// Compilation of an expression: tokens, a recursive-descent parser with FoxPro's precedence,
// static types from the field types, and folding of constant parts.
//
// Precedence, loosest first: .OR.; .AND.; .NOT. / !; comparisons (= == <> # != < > <= >= =< =>
// $, all one level, left to right); + -; * / %; unary - +; ^ **.
#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdio>
#include <limits>
#include <unordered_map>

#include "xbase/error.h"
#include "xbase/expr.h"
#include "xbase/expr_internal.h"
#include "xbase/strings.h"

namespace vx::xbase::expr_detail {
namespace {

// One kind can stand for several spellings: Ne covers <>, != and #, Le covers <= and =<, Ge covers
// >= and =>, Power covers ^ and **, and And, Or and Not cover the word with or without its dots.
// The parser therefore never looks at the spelling of an operator.
enum class Tok {
  End,
  Ident,
  Str,
  Num,
  DateLit,
  LParen,
  RParen,
  Comma,
  Plus,
  Minus,
  Star,
  Slash,
  Percent,
  Power,
  Eq,
  ExactEq,
  Ne,
  Lt,
  Le,
  Gt,
  Ge,
  Dollar,
  And,
  Or,
  Not,
  True,
  False,
  Dot,
  Arrow,
};

// Which value member counts depends on kind: num for Num, date for DateLit, text for Ident and
// Str. A Num token also keeps its text, which describe() quotes in error messages.
struct Token {
  Tok kind = Tok::End;
  int pos = 1;       // 1-based
  std::string text;  // identifier as written, or the literal's text
  double num = 0;
  Date date;
};

bool identStart(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; }
bool identChar(char c) { return identStart(c) || (c >= '0' && c <= '9'); }
bool digit(char c) { return c >= '0' && c <= '9'; }

// A literal such as 1.5E3, which FoxPro accepts in expressions (VAL() does not read it).
double readScientific(std::string_view s) {
  // The text must not be empty, since its first character is read at once. The tokenizer calls
  // this only for a number it has already scanned, which starts with a digit or with a dot. A
  // leading dot gets a zero before it, so .5E3 is read as 0.5E3.
  std::string t(s);
  if (t[0] == '.') t.insert(t.begin(), '0');
  double v = 0;
  auto res = std::from_chars(t.data(), t.data() + t.size(), v);
  if (res.ec == std::errc::result_out_of_range) v = std::numeric_limits<double>::infinity();
  return v;
}

// The name must be in capitals, because lookup() compares it with the upper-cased name from the
// source. Two names may share an Op, as TRIM and RTRIM do. The name here, not the abbreviation the
// user wrote, is what error messages show.
struct FuncInfo {
  const char* name;
  Op op;
  int minArgs;
  int maxArgs;
};

// Marks a function that takes an open-ended list. parseCall() also tests for this exact value to
// word its message as "at least 2" instead of a range.
constexpr int kMany = 1000;

// The whole function library. Nothing here reads a file, a setting or the clock, so a key
// gives the same bytes in every program and at every time.
constexpr FuncInfo kFunctions[] = {
    {"UPPER", Op::Upper, 1, 1},
    {"LOWER", Op::Lower, 1, 1},
    {"STR", Op::Str, 1, 3},
    {"VAL", Op::Val, 1, 1},
    {"LEFT", Op::Left, 2, 2},
    {"RIGHT", Op::Right, 2, 2},
    {"SUBSTR", Op::Substr, 2, 3},
    {"ALLTRIM", Op::AllTrim, 1, 1},
    {"LTRIM", Op::LTrim, 1, 1},
    {"RTRIM", Op::RTrim, 1, 1},
    {"TRIM", Op::RTrim, 1, 1},
    {"IIF", Op::Iif, 3, 3},
    {"PADL", Op::PadL, 2, 3},
    {"PADR", Op::PadR, 2, 3},
    {"PADC", Op::PadC, 2, 3},
    {"SPACE", Op::Space, 1, 1},
    {"REPLICATE", Op::Replicate, 2, 2},
    {"LEN", Op::Len, 1, 1},
    {"EMPTY", Op::Empty, 1, 1},
    {"DTOS", Op::Dtos, 1, 1},
    {"RECNO", Op::Recno, 0, 1},
    {"DELETED", Op::Deleted, 0, 1},
    {"ISALPHA", Op::IsAlpha, 1, 1},
    {"ISDIGIT", Op::IsDigit, 1, 1},
    {"ISUPPER", Op::IsUpper, 1, 1},
    {"ISLOWER", Op::IsLower, 1, 1},
    {"AT", Op::At, 2, 3},
    {"CHR", Op::Chr, 1, 1},
    {"ASC", Op::Asc, 1, 1},
    {"INT", Op::Int, 1, 1},
    {"ABS", Op::Abs, 1, 1},
    {"ROUND", Op::Round, 2, 2},
    {"MOD", Op::Mod, 2, 2},
    {"MAX", Op::Max, 2, kMany},
    {"MIN", Op::Min, 2, kMany},
    {"YEAR", Op::Year, 1, 1},
    {"MONTH", Op::Month, 1, 1},
    {"DAY", Op::Day, 1, 1},
    {"BETWEEN", Op::Between, 3, 3},
    {"INLIST", Op::Inlist, 2, kMany},
};

// FoxPro functions that are known but refused: they run other code, reach files or the
// environment, or give a result that depends on settings, the clock or other tables.
constexpr const char* kRefused[] = {
    "EVALUATE", "EXECSCRIPT", "FILE",      "FOPEN", "FCREATE",    "FREAD", "FWRITE",   "FGETS",
    "FPUTS",    "FILETOSTR",  "STRTOFILE", "ADIR",  "DIRECTORY",  "SYS",   "GETENV",   "DATE",
    "TIME",     "DATETIME",   "SECONDS",   "CTOD",  "DTOC",       "TTOC",  "CTOT",     "TRANSFORM",
    "TYPE",     "VARTYPE",    "SELECT",    "USED",  "ALIAS",      "DBF",   "SEEK",     "LOOKUP",
    "EOF",      "BOF",        "FOUND",     "RAND",  "MESSAGEBOX", "INKEY", "RECCOUNT", "FIELD",
    "CURDIR",   "FULLPATH",   "SET",       "KEY",   "ORDER",      "TAG"};

// FoxPro accepts any abbreviation of a function name down to four letters.
bool nameMatches(std::string_view written, std::string_view full) {
  // An equal length needs equal text. A shorter name must have four letters or more and be a
  // prefix: SUBS and SUBST match SUBSTR, SUB does not. Both sides must already be in capitals.
  // Where an abbreviation fits several names, the callers take the first one in table order.
  if (written.size() == full.size()) return written == full;
  return written.size() >= 4 && written.size() < full.size() && full.substr(0, written.size()) == written;
}

// The record source for folding constants, when there is no record yet. finish() folds only nodes
// that pure() accepts and whose operands are constants, so these dummy answers must not find their
// way into a compiled tree. An operation that reads the record has to be listed in pure() for that
// to hold.
class NullSource : public FieldSource {
 public:
  Value field(int) const override { return Value(); }
  uint32_t recno() const override { return 0; }
  bool deleted() const override { return false; }
};

class Parser {
 public:
  // The text and the field list are only referred to, so both must outlive the parser. The alias
  // is stored in capitals, which makes every later comparison with it independent of case. An
  // empty alias means that this table's fields can only be named without a qualifier.
  Parser(std::string_view text, const std::vector<FieldDef>& fields, std::string_view alias,
         std::shared_ptr<const ExprHost> host)
      : text_(text), fields_(fields), alias_(upperAscii(alias)), host_(std::move(host)) {}

  std::unique_ptr<Node> run() {
    // The length is checked before anything else, which also keeps every position within int. This
    // error leaves the text itself out, unlike those from fail().
    if (text_.size() > kMaxExprText)
      throw ExprError("expression of " + std::to_string(text_.size()) +
                      " characters is longer than the limit of " + std::to_string(kMaxExprText));
    // The whole text is split into tokens before parsing starts, so a bad character near the end
    // is reported ahead of a grammar error near the beginning. The list always ends with an End
    // token, so looking at its first element is valid even for blank text.
    tokenize();
    if (toks_[0].kind == Tok::End) fail(1, "empty expression");
    auto n = parseOr();
    // parseOr() stops at the first token it cannot use. Without this check, a text such as `NAME
    // CITY` would compile as NAME alone and the rest would be silently dropped.
    if (cur().kind != Tok::End) fail(cur().pos, "unexpected " + describe(cur()));
    return n;
  }

 private:
  std::string_view text_;
  const std::vector<FieldDef>& fields_;
  std::string alias_;
  std::shared_ptr<const ExprHost> host_;
  std::vector<Token> toks_;
  size_t at_ = 0;
  int nesting_ = 0;

  // Bounds the parser's own recursion (parentheses, arguments, chains of unary operators)
  // before any node exists to measure.
  struct Nest {
    // The object must live as a local variable for as long as the recursive call runs, since its
    // destructor gives the level back. The limit is the one finish() applies to the tree, but this
    // counter also stops input like a long run of opening parentheses, where no node is made until
    // the innermost operand is reached.
    Nest(Parser& p, int pos) : p_(p) {
      if (++p_.nesting_ > kMaxDepth) p_.fail(pos, "expression nested too deeply");
    }
    ~Nest() { --p_.nesting_; }
    Parser& p_;
  };

  [[noreturn]] void fail(int pos, const std::string& msg) const {
    throw ExprError(msg + " at position " + std::to_string(pos) + " in: " + std::string(text_));
  }

  // ---------------------------------------------------------------- tokens

  void add(Tok k, int pos, std::string text = {}) {
    Token t;
    t.kind = k;
    t.pos = pos;
    t.text = std::move(text);
    toks_.push_back(std::move(t));
  }

  // ".AND." and friends, starting at the dot at i; returns the length matched, or 0.
  size_t dottedWord(size_t i, Tok& kind) const {
    size_t j = i + 1;
    while (j < text_.size() && std::isalpha(static_cast<unsigned char>(text_[j]))) ++j;
    // A word counts only with letters between two dots. For CUST.NAME there is no second dot, so
    // the result is 0 and the dot is left to be read as a qualifier. `kind` is set only when a
    // word is recognised.
    if (j == i + 1 || j >= text_.size() || text_[j] != '.') return 0;
    std::string w = upperAscii(text_.substr(i + 1, j - i - 1));
    if (w == "AND") kind = Tok::And;
    else if (w == "OR") kind = Tok::Or;
    else if (w == "NOT") kind = Tok::Not;
    else if (w == "T" || w == "Y") kind = Tok::True;
    else if (w == "F" || w == "N") kind = Tok::False;
    else return 0;
    // The length includes both dots: .AND. gives 5.
    return j - i + 1;
  }

  void tokenize() {
    size_t i = 0, n = text_.size();
    while (i < n) {
      char c = text_[i];
      int pos = static_cast<int>(i) + 1;
      if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
        ++i;
        continue;
      }
      if (identStart(c)) {
        size_t j = i;
        while (j < n && identChar(text_[j])) ++j;
        std::string word(text_.substr(i, j - i));
        std::string up = upperAscii(word);
        // The bare words are operators too, in any case, so a field with one of these names cannot
        // be referred to. T, F, Y and N have a meaning only between dots and stay ordinary names
        // here.
        if (up == "AND") add(Tok::And, pos);
        else if (up == "OR") add(Tok::Or, pos);
        else if (up == "NOT") add(Tok::Not, pos);
        else add(Tok::Ident, pos, std::move(word));
        i = j;
        continue;
      }
      if (digit(c) || (c == '.' && i + 1 < n && digit(text_[i + 1]))) {
        size_t j = i;
        while (j < n && digit(text_[j])) ++j;
        Tok dummy;
        // The dot after digits may belong to an operator instead of the number. In
        // `QTY=1.AND.PAID` the number must end at 1, or the operator would lose its first dot. In
        // 1.5 no dotted word starts there, so the dot and the digits after it are taken.
        if (j < n && text_[j] == '.' && !dottedWord(j, dummy)) {
          ++j;
          while (j < n && digit(text_[j])) ++j;
        }
        bool exponent = false;
        // The letter belongs to the number only if a digit follows it, with or without a sign
        // between. So 2E3 and 2E-3 are single numbers, while in 2E the number is 2 and E starts a
        // name. The separate index e leaves j untouched until that is certain.
        if (j < n && (text_[j] == 'e' || text_[j] == 'E')) {
          size_t e = j + 1;
          if (e < n && (text_[e] == '+' || text_[e] == '-')) ++e;
          if (e < n && digit(text_[e])) {
            while (e < n && digit(text_[e])) ++e;
            j = e;
            exponent = true;
          }
        }
        Token t;
        t.kind = Tok::Num;
        t.pos = pos;
        t.text = std::string(text_.substr(i, j - i));
        t.num = exponent ? readScientific(t.text) : readFoxVal(t.text);
        toks_.push_back(std::move(t));
        i = j;
        continue;
      }
      if (c == '\'' || c == '"' || c == '[') {
        char close = c == '[' ? ']' : c;
        // The literal runs to the first closing mark, and there is no escape for that mark inside
        // it. Text holding one kind of quote has to be written with another, as in "it's" or
        // [it's]. An empty literal is valid and gives an empty text.
        size_t j = text_.find(close, i + 1);
        if (j == std::string_view::npos)
          fail(pos, "text literal without its closing " + std::string(1, close));
        add(Tok::Str, pos, std::string(text_.substr(i + 1, j - i - 1)));
        i = j + 1;
        continue;
      }
      if (c == '{') {
        size_t j = text_.find('}', i + 1);
        if (j == std::string_view::npos) fail(pos, "date literal without its closing }");
        Token t;
        t.kind = Tok::DateLit;
        t.pos = pos;
        t.date = dateLiteral(text_.substr(i + 1, j - i - 1), pos);
        toks_.push_back(std::move(t));
        i = j + 1;
        continue;
      }
      if (c == '.') {
        Tok k;
        // The dotted words are tried before the plain dot. That is why `A.AND.B` reads as A .AND.
        // B and not as a field called AND qualified by A.
        if (size_t len = dottedWord(i, k)) {
          add(k, pos);
          i += len;
        } else {
          add(Tok::Dot, pos);
          ++i;
        }
        continue;
      }
      // Looks at the second character of a two-character operator. Each case that uses it steps
      // over one character itself, and the common step after the switch passes the other. The
      // longer operator has to be tested first, or >= would come out as > followed by =.
      auto two = [&](char d) { return i + 1 < n && text_[i + 1] == d; };
      switch (c) {
        case '(': add(Tok::LParen, pos); break;
        case ')': add(Tok::RParen, pos); break;
        case ',': add(Tok::Comma, pos); break;
        case '+': add(Tok::Plus, pos); break;
        case '/': add(Tok::Slash, pos); break;
        case '%': add(Tok::Percent, pos); break;
        case '^': add(Tok::Power, pos); break;
        case '$': add(Tok::Dollar, pos); break;
        case '#': add(Tok::Ne, pos); break;
        case '-':
          if (two('>')) add(Tok::Arrow, pos), ++i;
          else add(Tok::Minus, pos);
          break;
        case '*':
          if (two('*')) add(Tok::Power, pos), ++i;
          else add(Tok::Star, pos);
          break;
        case '!':
          if (two('=')) add(Tok::Ne, pos), ++i;
          else add(Tok::Not, pos);
          break;
        case '=':
          if (two('=')) add(Tok::ExactEq, pos), ++i;
          else if (two('>')) add(Tok::Ge, pos), ++i;
          else if (two('<')) add(Tok::Le, pos), ++i;
          else add(Tok::Eq, pos);
          break;
        case '<':
          if (two('=')) add(Tok::Le, pos), ++i;
          else if (two('>')) add(Tok::Ne, pos), ++i;
          else add(Tok::Lt, pos);
          break;
        case '>':
          if (two('=')) add(Tok::Ge, pos), ++i;
          else add(Tok::Gt, pos);
          break;
        case '&': fail(pos, "macro substitution (&) is not allowed");
        default: {
          unsigned char uc = static_cast<unsigned char>(c);
          char buf[8];
          // A control character or a byte outside plain ASCII is shown as hex, such as 0x09, so
          // that the message stays readable. The buffer holds either form with its terminator.
          std::snprintf(buf, sizeof buf, uc < 0x20 || uc >= 0x7F ? "0x%02X" : "'%c'", uc);
          fail(pos, std::string("unexpected character ") + buf);
        }
      }
      ++i;
    }
    // The End token stands one past the last character, so "unexpected end" errors point just
    // behind the text. cur() and take() rely on it being there.
    add(Tok::End, static_cast<int>(n) + 1);
  }

  // Only the strict form {^YYYY-MM-DD} (and {} for the empty date): every other form of a
  // FoxPro date literal is read according to SET DATE and would not mean one fixed date.
  Date dateLiteral(std::string_view body, int pos) const {
    body = alltrimView(body);
    if (body.empty()) return Date{};
    int y = 0, m = 0, d = 0;
    // Eleven characters: the caret, four digits, a separator, two digits, the same separator, two
    // digits. The slash is accepted as well as the hyphen, but not a mix of both. The length is
    // tested first, and the && in the loop below stops indexing once anything has failed.
    bool ok = body.size() == 11 && body[0] == '^' && (body[5] == '-' || body[5] == '/') && body[8] == body[5];
    for (size_t k : {1, 2, 3, 4, 6, 7, 9, 10}) ok = ok && digit(body[k]);
    if (ok) {
      y = std::stoi(std::string(body.substr(1, 4)));
      m = std::stoi(std::string(body.substr(6, 2)));
      d = std::stoi(std::string(body.substr(9, 2)));
      // Digits in the right places can still name no real day, such as month 13. The date is
      // therefore converted back and accepted only if the same year, month and day come out. Year
      // 0 is refused separately.
      Date dt = Date::fromYmd(y, m, d);
      int yy, mm, dd;
      dt.toYmd(yy, mm, dd);
      if (y >= 1 && yy == y && mm == m && dd == d) return dt;
    }
    fail(pos, "date literal must be written {^YYYY-MM-DD}");
  }

  std::string describe(const Token& t) const {
    switch (t.kind) {
      case Tok::End: return "end of the expression";
      case Tok::Ident: return "name " + t.text;
      case Tok::Str: return "text literal";
      case Tok::Num: return "number " + t.text;
      case Tok::DateLit: return "date literal";
      case Tok::LParen: return "(";
      case Tok::RParen: return ")";
      case Tok::Comma: return ",";
      case Tok::Dot: return ".";
      case Tok::Arrow: return "->";
      default: return "operator";
    }
  }

  const Token& cur() const { return toks_[at_]; }
  const Token& peekAt(size_t ahead) const { return toks_[std::min(at_ + ahead, toks_.size() - 1)]; }
  // Returns a copy and moves on, but stays on the End token once it gets there. A rule may
  // therefore take a token without testing for the end first, and it will see End again and report
  // it.
  Token take() { return toks_[at_ < toks_.size() - 1 ? at_++ : at_]; }

  void expect(Tok k, const char* what) {
    if (cur().kind != k) fail(cur().pos, std::string("expected ") + what + ", found " + describe(cur()));
    // The index can move without a bound check because the callers only expect parentheses, and
    // the End token always comes after those.
    ++at_;
  }

  // ---------------------------------------------------------------- nodes

  static std::unique_ptr<Node> make(Op op, Type type, int pos) {
    auto n = std::make_unique<Node>();
    n->op = op;
    n->type = type;
    n->pos = pos;
    return n;
  }

  static std::unique_ptr<Node> constant(Value v, Type type, int pos) {
    auto n = make(Op::Const, type, pos);
    // A constant's width is its exact length in bytes. This lets a literal or a folded text take
    // part in the width of the nodes above it.
    if (v.isChar()) n->width = static_cast<int>(v.str().size());
    n->constant = std::move(v);
    return n;
  }

  static bool pure(Op op) {
    // Lists the operations whose result depends on more than their operands. RECNO() and DELETED()
    // have no operands, so "all operands are constant" would be true of them, and without this
    // test they would be folded to one value for every record. A host function may likewise change
    // its answer.
    return op != Op::Field && op != Op::Recno && op != Op::Deleted && op != Op::HostCall;
  }

  // Computes a character node's fixed width, then folds a node whose operands are all
  // constants into a constant (so SPACE(10) or "a"+"b" cost nothing per record). An error
  // that folding meets, such as CHR(300), is reported at compile time.
  std::unique_ptr<Node> finish(std::unique_ptr<Node> n) const {
    // A chain of left-to-right operators adds a level per operator without any parser recursion,
    // so the counter in Nest does not see it. With plain fields as operands, 199 additions reach
    // depth 200 and pass, and one more is refused. Every operator or function node must go through
    // here for the limit to hold.
    for (const auto& k : n->kids) n->depth = std::max(n->depth, k->depth + 1);
    if (n->depth > kMaxDepth) fail(n->pos, "expression nested too deeply");
    setWidth(*n);
    if (n->op == Op::Const || !pure(n->op)) return n;
    for (const auto& k : n->kids)
      if (!k->isConst()) return n;
    try {
      NullSource none;
      // The folded node is a new one, so its depth starts again at 1 and its operands are freed.
      // It keeps the type and position of the original, which later type errors need. The fold
      // works upwards: 2*3*QTY becomes 6*QTY, while QTY*2*3 keeps both multiplications.
      return constant(evalValue(*n, none), n->type, n->pos);
    } catch (const ExprError& e) {
      fail(n->pos, e.what());
    }
  }

  // A constant length or position as evaluation will see it (clampInt's range), so that the
  // width worked out here is the length eval() gives.
  static long long constInt(const Node& n) {
    double v = n.constant.num();
    // The comparison is false only for NaN, which becomes 0. Clamping comes before the cast
    // because converting a double outside the integer's range is undefined in C++. The cast drops
    // the fraction, so 5.9 counts as 5.
    if (!(v == v)) return 0;
    return static_cast<long long>(std::clamp(v, -1e12, 1e12));
  }

  // A width in int, or -1 when no text can be that long (eval() refuses it).
  static int widthOf(long long w) {
    // A negative length counts as an empty text, so -3 gives 0. A length above kMaxText gives -1,
    // the same mark as for a width that varies with the record.
    return w > static_cast<long long>(kMaxText) ? -1 : static_cast<int>(std::max(w, 0LL));
  }

  // Leaves the width at -1 wherever the length may differ between records. It sets a width but
  // does not always reset one, so a node whose operands change must be put back to -1 before it
  // comes through here again, as parseAdd() does.
  void setWidth(Node& n) const {
    if (n.type != Type::Char) return;
    auto& k = n.kids;
    auto w = [&](size_t i) { return k[i]->width; };
    auto cnum = [&](size_t i) { return k[i]->isConst() ? constInt(*k[i]) : -1LL; };
    switch (n.op) {
      case Op::Field: {
        if (static_cast<size_t>(n.field) >= fields_.size()) break;  // a host alias's field: set by fieldRef
        const FieldDef& f = fields_[static_cast<size_t>(n.field)];
        // For these kinds the declared field length is the width. Other fields that read as text,
        // such as memos, have no length that holds for every record.
        n.width = (f.type == 'C' || f.type == 'V' || f.type == 'Q') ? f.length : -1;
        break;
      }
      case Op::Concat:
      case Op::TextMinus: {
        // The sum is kept in 64 bits because many wide operands could pass the range of int before
        // widthOf() checks it. One operand of unknown width makes the whole unknown. TextMinus
        // uses the same sum: it moves the trailing blanks of its left operand to the end and drops
        // none.
        long long sum = 0;
        for (const auto& kid : k) {
          if (kid->width < 0) return;
          sum += kid->width;
        }
        n.width = widthOf(sum);
        break;
      }
      case Op::Upper:
      case Op::Lower: n.width = w(0); break;
      case Op::Str:
        // Without a length argument the result has ten characters. STR(QTY, 8, 2) gives 8, and a
        // length that is itself computed from the record leaves the width unknown.
        if (k.size() == 1) n.width = 10;
        else if (k[1]->isConst()) n.width = static_cast<int>(std::clamp(constInt(*k[1]), 0LL, 255LL));
        break;
      case Op::Left:
      case Op::Right:
        // The result cannot be longer than the operand. For a field of 20 characters, LEFT(NAME,
        // 5) has width 5 and LEFT(NAME, 30) has width 20. A negative count gives 0.
        if (k[1]->isConst() && w(0) >= 0) n.width = widthOf(std::min(std::max(cnum(1), 0LL), 0LL + w(0)));
        break;
      case Op::Substr:
        if (k[1]->isConst() && w(0) >= 0 && (k.size() < 3 || k[2]->isConst())) {
          long long from = cnum(1), len = w(0);
          // The number of characters from the start position to the end of the operand. With a
          // field of 20, SUBSTR(NAME, 18, 5) has only 3 left, so its width is 3 and not 5. A start
          // below 1 or past the end gives an empty text.
          long long avail = (from < 1 || from > len) ? 0 : len - from + 1;
          n.width = widthOf(k.size() < 3 ? avail : std::min(cnum(2), avail));
        }
        break;
      case Op::PadL:
      case Op::PadR:
      case Op::PadC:
        // Padding also cuts text that is too long, so the target length alone decides the width
        // and the operand's own width does not matter.
        if (k[1]->isConst()) n.width = widthOf(cnum(1));
        break;
      case Op::Space:
        if (k[0]->isConst()) n.width = widthOf(cnum(0));
        break;
      case Op::Replicate:
        // The count is capped at one more than the longest text before it is multiplied. That
        // keeps the product within 64 bits, and any operand of at least one character still passes
        // the limit, so widthOf() returns -1. An empty operand is handled first because it stays
        // empty for any count.
        if (w(0) >= 0 && k[1]->isConst())
          n.width = widthOf(
              w(0) == 0 ? 0 : std::min(std::max(cnum(1), 0LL), static_cast<long long>(kMaxText) + 1) * w(0));
        break;
      case Op::Dtos: n.width = 8; break;
      case Op::Chr: n.width = 1; break;
      case Op::Iif:
        // The width is fixed only if both branches agree, since the record decides which one is
        // used. Two unknown widths are equal too and correctly give -1.
        if (w(1) == w(2)) n.width = w(1);
        break;
      case Op::Max:
      case Op::Min:
        // Starts from the first operand and drops to -1 at the first one that differs. Once there,
        // it cannot come back to a real width: the result is fixed only when all operands have the
        // same one.
        n.width = w(0);
        for (size_t i = 1; i < k.size(); ++i)
          if (w(i) != n.width) n.width = -1;
        break;
      // The trimming functions end up here: how much they remove depends on the record's text.
      default: break;
    }
  }

  void needType(const Node& n, Type t, const std::string& what) const {
    // The error points at the operand's own node. For a compound operand that is the position of
    // its outermost operator, not of its first character.
    if (n.type != t) fail(n.pos, what + " must be " + typeName(t) + ", not " + typeName(n.type));
  }

  // ---------------------------------------------------------------- grammar

  std::unique_ptr<Node> parseOr() {
    // Each parenthesis and each function argument comes back in through this rule, so counting
    // here covers both. Operands joined by .OR. at one level are handled by the loop and do not
    // nest.
    Nest nest(*this, cur().pos);
    auto l = parseAnd();
    while (cur().kind == Tok::Or) {
      int pos = take().pos;
      auto r = parseAnd();
      l = logical(Op::Or, std::move(l), std::move(r), pos, ".OR.");
    }
    return l;
  }

  std::unique_ptr<Node> parseAnd() {
    auto l = parseNot();
    while (cur().kind == Tok::And) {
      int pos = take().pos;
      auto r = parseNot();
      l = logical(Op::And, std::move(l), std::move(r), pos, ".AND.");
    }
    return l;
  }

  std::unique_ptr<Node> logical(Op op, std::unique_ptr<Node> l, std::unique_ptr<Node> r, int pos,
                                const char* name) {
    needType(*l, Type::Logical, std::string("the left operand of ") + name);
    needType(*r, Type::Logical, std::string("the right operand of ") + name);
    auto n = make(op, Type::Logical, pos);
    n->kids.push_back(std::move(l));
    n->kids.push_back(std::move(r));
    return finish(std::move(n));
  }

  std::unique_ptr<Node> parseNot() {
    if (cur().kind == Tok::Not) {
      Nest nest(*this, cur().pos);
      int pos = take().pos;
      // The operand is another .NOT. or a whole comparison, so `.NOT. A = B` negates the
      // comparison and does not compare the negation of A.
      auto operand = parseNot();
      needType(*operand, Type::Logical, "the operand of .NOT.");
      auto n = make(Op::Not, Type::Logical, pos);
      n->kids.push_back(std::move(operand));
      return finish(std::move(n));
    }
    return parseRel();
  }

  static bool relational(Tok k, Op& op, const char*& name) {
    switch (k) {
      case Tok::Eq: op = Op::Eq, name = "="; return true;
      case Tok::ExactEq: op = Op::ExactEq, name = "=="; return true;
      case Tok::Ne: op = Op::Ne, name = "<>"; return true;
      case Tok::Lt: op = Op::Lt, name = "<"; return true;
      case Tok::Le: op = Op::Le, name = "<="; return true;
      case Tok::Gt: op = Op::Gt, name = ">"; return true;
      case Tok::Ge: op = Op::Ge, name = ">="; return true;
      case Tok::Dollar: op = Op::Contains, name = "$"; return true;
      default: return false;
    }
  }

  std::unique_ptr<Node> parseRel() {
    auto l = parseAdd();
    Op op;
    const char* name;
    // Comparisons group from the left, and each result is a logical value. `A < B = .T.` is
    // therefore valid, while `1 < 2 < 3` is refused, because a logical value would be compared
    // with a number.
    while (relational(cur().kind, op, name)) {
      int pos = take().pos;
      auto r = parseAdd();
      if (op == Op::Contains) {
        needType(*l, Type::Char, "the left operand of $");
        needType(*r, Type::Char, "the right operand of $");
      } else if (l->type != r->type) {
        fail(pos, std::string("operator ") + name + " cannot compare " + typeName(l->type) + " with " +
                      typeName(r->type));
      }
      auto n = make(op, Type::Logical, pos);
      // The node itself is logical, so the operand type has to be recorded here for the evaluator
      // to know which kind of comparison to make. Both operands have the same type at this point.
      n->argType = l->type;
      n->kids.push_back(std::move(l));
      n->kids.push_back(std::move(r));
      l = finish(std::move(n));
    }
    return l;
  }

  std::unique_ptr<Node> parseAdd() {
    auto l = parseMul();
    while (cur().kind == Tok::Plus || cur().kind == Tok::Minus) {
      Token opTok = take();
      bool plus = opTok.kind == Tok::Plus;
      auto r = parseMul();
      Type a = l->type, b = r->type;
      std::unique_ptr<Node> n;
      if (a == Type::Char && b == Type::Char) {
        // Joining into the existing node keeps long keys flat: a key of many fields is one level
        // deep instead of one per plus sign, so it does not use up the depth limit. Only the left
        // side is joined this way; a parenthesised sum on the right stays a node of its own.
        if (plus && l->op == Op::Concat) {
          // a+b+c is one node that appends its parts in turn.
          l->kids.push_back(std::move(r));
          // The old width described the shorter chain. setWidth() returns early when a part has no
          // fixed width, so without this reset adding a memo field would leave the old number in
          // place.
          l->width = -1;
          l = finish(std::move(l));
          continue;
        }
        n = make(plus ? Op::Concat : Op::TextMinus, Type::Char, opTok.pos);
      } else if (a == Type::Num && b == Type::Num) {
        n = make(plus ? Op::Add : Op::Sub, Type::Num, opTok.pos);
      } else if (a == Type::Date && b == Type::Num) {
        n = make(plus ? Op::DateAdd : Op::DateSub, Type::Date, opTok.pos);
      } else if (plus && a == Type::Num && b == Type::Date) {
        // Puts the date first, so that DateAdd has the date as operand 0 and the number as operand
        // 1 whichever way it was written. Subtraction has no such case: a number minus a date is
        // refused below.
        std::swap(l, r);
        n = make(Op::DateAdd, Type::Date, opTok.pos);
      } else if (!plus && a == Type::Date && b == Type::Date) {
        n = make(Op::DateDiff, Type::Num, opTok.pos);
      } else {
        fail(opTok.pos, std::string("operator ") + (plus ? "+" : "-") + " cannot combine " + typeName(a) +
                            " and " + typeName(b));
      }
      n->kids.push_back(std::move(l));
      n->kids.push_back(std::move(r));
      l = finish(std::move(n));
    }
    return l;
  }

  std::unique_ptr<Node> arith(Op op, std::unique_ptr<Node> l, std::unique_ptr<Node> r, int pos,
                              const char* name) {
    if (l->type != Type::Num || r->type != Type::Num)
      fail(pos, std::string("operator ") + name + " needs numbers, not " + typeName(l->type) + " and " +
                    typeName(r->type));
    auto n = make(op, Type::Num, pos);
    n->kids.push_back(std::move(l));
    n->kids.push_back(std::move(r));
    return finish(std::move(n));
  }

  std::unique_ptr<Node> parseMul() {
    auto l = parseUnary();
    for (;;) {
      Tok k = cur().kind;
      if (k != Tok::Star && k != Tok::Slash && k != Tok::Percent) return l;
      int pos = take().pos;
      // The loop groups from the left, so 8/2*3 is (8/2)*3 = 12. The % operator becomes the same
      // Op as the MOD() function.
      auto r = parseUnary();
      Op op = k == Tok::Star ? Op::Mul : k == Tok::Slash ? Op::Div : Op::Mod;
      const char* name = k == Tok::Star ? "*" : k == Tok::Slash ? "/" : "%";
      l = arith(op, std::move(l), std::move(r), pos, name);
    }
  }

  std::unique_ptr<Node> parseUnary() {
    if (cur().kind == Tok::Minus || cur().kind == Tok::Plus) {
      Nest nest(*this, cur().pos);
      Token t = take();
      // The operand is again a unary or a power, so a sign applies after the power: -2^2 is -(2^2)
      // = -4. A negative literal is a Neg over a constant, which finish() folds, so -5 costs
      // nothing at run time.
      auto operand = parseUnary();
      needType(*operand, Type::Num,
               std::string("the operand of unary ") + (t.kind == Tok::Minus ? "-" : "+"));
      // A unary plus only requires a number. It leaves no node behind, so it adds no depth either.
      if (t.kind == Tok::Plus) return operand;
      auto n = make(Op::Neg, Type::Num, t.pos);
      n->kids.push_back(std::move(operand));
      return finish(std::move(n));
    }
    return parsePower();
  }

  std::unique_ptr<Node> parsePower() {
    auto base = parsePrimary();
    if (cur().kind == Tok::Power) {
      Nest nest(*this, cur().pos);
      int pos = take().pos;
      // The exponent is read as a unary, which allows 2^-1. Because a unary can itself contain a
      // power, the operator groups from the right: 2^3^2 is 2^(3^2) = 512. This recursion is why
      // the level is counted here.
      auto exponent = parseUnary();
      return arith(Op::Pow, std::move(base), std::move(exponent), pos, "^");
    }
    return base;
  }

  std::unique_ptr<Node> parsePrimary() {
    Token t = take();
    switch (t.kind) {
      case Tok::Str: return constant(Value(t.text), Type::Char, t.pos);
      case Tok::Num: return constant(Value(t.num), Type::Num, t.pos);
      case Tok::DateLit: return constant(Value(t.date), Type::Date, t.pos);
      case Tok::True:
      case Tok::False: return constant(Value(t.kind == Tok::True), Type::Logical, t.pos);
      case Tok::LParen: {
        auto n = parseOr();
        expect(Tok::RParen, ")");
        return n;
      }
      case Tok::Not: {
        // `x = .NOT. y`: a negation standing as an operand.
        --at_;
        return parseNot();
      }
      case Tok::Ident:
        if (cur().kind == Tok::LParen) return parseCall(t);
        if (cur().kind == Tok::Dot || cur().kind == Tok::Arrow) return parseQualified(t);
        return fieldRef(t);
      default: fail(t.pos, "unexpected " + describe(t));
    }
  }

  std::unique_ptr<Node> parseQualified(const Token& qualifier) {
    take();  // . or ->
    std::string q = upperAscii(qualifier.text);
    // This comes before the host's aliases are searched, so a host alias called M cannot be
    // reached. Only a table whose own alias is M may use this qualifier.
    if (q == "M" && alias_ != "M")
      fail(qualifier.pos, "memory variables are not available in an index or filter expression");
    // This table's own alias wins over a host alias of the same name. Host fields can be reached
    // only with a qualifier, since an unqualified name is looked up in this table's fields alone.
    if (host_ && q != alias_) {
      for (const ExprHost::Alias& a : host_->aliases()) {
        if (upperAscii(a.name) != q) continue;
        Token name = take();
        if (name.kind != Tok::Ident || cur().kind == Tok::LParen)
          fail(name.pos, "expected a field name after " + qualifier.text);
        return fieldRef(name, a.fields, a.base, qualifier.text);
      }
    }
    if (alias_.empty() || q != alias_)
      fail(qualifier.pos,
           "unknown alias " + qualifier.text + (alias_.empty() ? "" : " (this table is " + alias_ + ")"));
    Token name = take();
    if (name.kind != Tok::Ident) fail(name.pos, "expected a field name after " + qualifier.text);
    if (cur().kind == Tok::LParen) fail(name.pos, "expected a field name after " + qualifier.text);
    return fieldRef(name);
  }

  std::unique_ptr<Node> fieldRef(const Token& t) { return fieldRef(t, fields_, 0, {}); }

  std::unique_ptr<Node> fieldRef(const Token& t, const std::vector<FieldDef>& fields, int base,
                                 const std::string& alias) {
    int idx = findField(fields, t.text);
    if (idx < 0) fail(t.pos, "unknown field " + (alias.empty() ? t.text : alias + "." + t.text));
    const FieldDef& f = fields[static_cast<size_t>(idx)];
    Type type;
    // Type T counts as a number, so YEAR() and the other date functions refuse such a field at
    // compile time. An unlisted field type reads as text instead of being an error.
    switch (f.type) {
      case 'N':
      case 'F':
      case 'I':
      case 'B':
      case 'Y':
      case 'T': type = Type::Num; break;
      case 'L': type = Type::Logical; break;
      case 'D': type = Type::Date; break;
      default:  // C, M, V and the raw kinds read as text
        type = Type::Char;
        break;
    }
    auto n = make(Op::Field, type, t.pos);
    // A host alias's fields are numbered from its base, so one integer tells the field source
    // which field is meant. With a base of 100, the fourth field of that alias is number 103.
    n->field = base + idx;
    // setWidth() looks the number up in this table's field list, which is right only for base 0.
    // For a host alias the width has to come from the definition found here.
    if (base == 0) setWidth(*n);
    else if (type == Type::Char && (f.type == 'C' || f.type == 'V' || f.type == 'Q')) n->width = f.length;
    return n;
  }

  // "(" arguments ")" of a call.
  std::vector<std::unique_ptr<Node>> parseArgs() {
    expect(Tok::LParen, "(");
    std::vector<std::unique_ptr<Node>> args;
    if (cur().kind != Tok::RParen) {
      for (;;) {
        // Each argument is a complete expression. After a comma another one must follow, so
        // `LEFT(NAME,)` fails in parseOr(), while `()` is accepted as an empty list.
        args.push_back(parseOr());
        if (cur().kind != Tok::Comma) break;
        take();
      }
    }
    expect(Tok::RParen, ")");
    return args;
  }

  // A function of the host, by its exact name; its arguments are checked against the kinds it
  // declares.
  std::unique_ptr<Node> parseHostCall(const Token& nameTok, const std::string& up) {
    const std::vector<ExprHost::Function>& fns = host_->functions();
    size_t which = 0;
    while (which < fns.size() && upperAscii(fns[which].name) != up) ++which;
    // Nothing has been consumed at this point, so the caller can go on and try the built-in
    // functions with the same tokens. That order also means a host function hides a built-in one
    // of the same name.
    if (which == fns.size()) return nullptr;
    const ExprHost::Function& fn = fns[which];
    std::vector<std::unique_ptr<Node>> args = parseArgs();
    const int count = static_cast<int>(args.size());
    // The host declares one kind letter per possible argument, so the length of that list is the
    // maximum. Arguments beyond minArgs are optional.
    const int most = static_cast<int>(fn.args.size());
    const std::string fname = fn.name + "()";
    if (count < fn.minArgs || count > most) {
      const std::string want = fn.minArgs == most
                                   ? std::to_string(most)
                                   : std::to_string(fn.minArgs) + " to " + std::to_string(most);
      fail(nameTok.pos, fname + " takes " + want + " argument" + (want == "1" ? "" : "s") + ", not " +
                            std::to_string(count));
    }
    // Any letter other than N and L means character. No letter maps to a date, so a date must be
    // converted, for example with DTOS(), before it is passed to a host function.
    auto typeOf = [](char k) { return k == 'N' ? Type::Num : k == 'L' ? Type::Logical : Type::Char; };
    for (int i = 0; i < count; ++i)
      needType(*args[static_cast<size_t>(i)], typeOf(fn.args[static_cast<size_t>(i)]),
               fname + " argument " + std::to_string(i + 1));
    auto n = make(Op::HostCall, typeOf(fn.result), nameTok.pos);
    n->field = static_cast<int>(which);
    // The node shares ownership of the host, so the compiled tree stays usable after the parser
    // and the caller's own pointer are gone. The function is stored by index, which ties the tree
    // to the order of the host's function list.
    n->host = host_;
    n->kids = std::move(args);
    return finish(std::move(n));
  }

  const FuncInfo* lookup(const std::string& up) const {
    for (const auto& f : kFunctions)
      if (nameMatches(up, f.name)) return &f;
    return nullptr;
  }

  std::unique_ptr<Node> parseCall(const Token& nameTok) {
    std::string up = upperAscii(nameTok.text);
    if (host_)
      if (auto n = parseHostCall(nameTok, up)) return n;
    const FuncInfo* fi = lookup(up);
    if (!fi) {
      // The refused names are tried only after the library, so an abbreviation that fits both
      // means the available function. They serve just to give a clearer message than "unknown
      // function".
      for (const char* r : kRefused)
        if (nameMatches(up, r))
          fail(nameTok.pos,
               std::string("function ") + r + "() is not available in an index or filter expression");
      fail(nameTok.pos, "unknown function " + nameTok.text + "()");
    }
    std::vector<std::unique_ptr<Node>> args = parseArgs();
    std::string fname = std::string(fi->name) + "()";
    int count = static_cast<int>(args.size());
    if (count < fi->minArgs || count > fi->maxArgs) {
      std::string want = fi->minArgs == fi->maxArgs ? std::to_string(fi->minArgs)
                         : fi->maxArgs == kMany
                             ? "at least " + std::to_string(fi->minArgs)
                             : std::to_string(fi->minArgs) + " to " + std::to_string(fi->maxArgs);
      fail(nameTok.pos, fname + " takes " + want + " argument" + (want == "1" ? "" : "s") + ", not " +
                            std::to_string(count));
    }
    // The count has been checked by now, so required arguments exist and can be indexed directly.
    // Optional ones are touched only behind a test of count.
    auto arg = [&](int i, Type t) {
      needType(*args[static_cast<size_t>(i)], t, fname + " argument " + std::to_string(i + 1));
    };
    Type result = Type::Char;
    Type argType = Type::Char;
    switch (fi->op) {
      case Op::Upper:
      case Op::Lower:
      case Op::AllTrim:
      case Op::LTrim:
      case Op::RTrim: arg(0, Type::Char); break;
      case Op::Str:
        for (int i = 0; i < count; ++i) arg(i, Type::Num);
        break;
      case Op::Val:
      case Op::Len:
      case Op::Asc:
        arg(0, Type::Char);
        result = Type::Num;
        break;
      case Op::Left:
      case Op::Right:
      case Op::Replicate:
        arg(0, Type::Char);
        arg(1, Type::Num);
        break;
      case Op::Substr:
        arg(0, Type::Char);
        for (int i = 1; i < count; ++i) arg(i, Type::Num);
        break;
      case Op::PadL:
      case Op::PadR:
      case Op::PadC:
        arg(0, Type::Char);
        arg(1, Type::Num);
        if (count > 2) arg(2, Type::Char);
        break;
      case Op::Space:
      case Op::Chr: arg(0, Type::Num); break;
      case Op::Dtos: arg(0, Type::Date); break;
      case Op::Iif:
        arg(0, Type::Logical);
        // The result type must be known at compile time, and the record chooses the branch only
        // later. Both branches therefore need the same type, which becomes the type of the call.
        if (args[1]->type != args[2]->type)
          fail(args[2]->pos, "IIF() must give one type in both cases, not " +
                                 std::string(typeName(args[1]->type)) + " and " + typeName(args[2]->type));
        result = args[1]->type;
        break;
      case Op::Empty:
        result = Type::Logical;
        argType = args[0]->type;
        break;
      case Op::Recno:
      case Op::Deleted:
        if (count == 1) {
          const Node& a = *args[0];
          // The argument must be a constant text naming this table. Case and trailing blanks are
          // ignored, so RECNO("cust  ") is accepted when the alias is CUST. Folding has already
          // run, so a text joined from literals works as well.
          std::string named = a.isConst() && a.type == Type::Char ? upperAscii(a.constant.str()) : "";
          while (!named.empty() && named.back() == ' ') named.pop_back();
          if (a.type != Type::Char || !a.isConst() || alias_.empty() || named != alias_)
            fail(a.pos, fname + " can only name this table's alias" +
                            (alias_.empty() ? std::string() : " \"" + alias_ + "\""));
          // Once checked, the name has no further use. Dropping it gives RECNO("CUST") the same
          // tree as RECNO().
          args.clear();
        }
        result = fi->op == Op::Recno ? Type::Num : Type::Logical;
        break;
      case Op::IsAlpha:
      case Op::IsDigit:
      case Op::IsUpper:
      case Op::IsLower:
        arg(0, Type::Char);
        result = Type::Logical;
        break;
      case Op::At:
        arg(0, Type::Char);
        arg(1, Type::Char);
        if (count > 2) arg(2, Type::Num);
        result = Type::Num;
        break;
      case Op::Int:
      case Op::Abs:
      case Op::Round:
      case Op::Mod:
        for (int i = 0; i < count; ++i) arg(i, Type::Num);
        result = Type::Num;
        break;
      case Op::Year:
      case Op::Month:
      case Op::Day:
        arg(0, Type::Date);
        result = Type::Num;
        break;
      case Op::Max:
      case Op::Min:
      case Op::Between:
      case Op::Inlist: {
        Type t = args[0]->type;
        if (t == Type::Logical && (fi->op == Op::Max || fi->op == Op::Min))
          fail(args[0]->pos, fname + " compares character, numeric or date values, not logical");
        for (int i = 1; i < count; ++i)
          if (args[static_cast<size_t>(i)]->type != t)
            fail(args[static_cast<size_t>(i)]->pos, fname + " argument " + std::to_string(i + 1) +
                                                        " must be " + typeName(t) + " like argument 1, not " +
                                                        typeName(args[static_cast<size_t>(i)]->type));
        // Every argument has the type of the first, so one argType is enough for the evaluator.
        // BETWEEN() and INLIST() return a logical value, while MAX() and MIN() return the type
        // they compare.
        argType = t;
        result = (fi->op == Op::Between || fi->op == Op::Inlist) ? Type::Logical : t;
        break;
      }
      default: break;
    }
    auto n = make(fi->op, result, nameTok.pos);
    n->argType = argType;
    n->kids = std::move(args);
    return finish(std::move(n));
  }
};

}  // namespace

// Returns a complete tree or throws ExprError, never null. The tree keeps no reference to the
// text, the alias or the field list, but its field numbers are only valid for a source with the
// same field layout.
std::unique_ptr<Node> parse(std::string_view text, const std::vector<FieldDef>& fields,
                            std::string_view alias, std::shared_ptr<const ExprHost> host) {
  return Parser(text, fields, alias, std::move(host)).run();
}

}  // namespace vx::xbase::expr_detail
