// The RTF reader: one pass over the bytes with a stack of group states. Every step consumes at
// least one byte, so the pass ends; a group deeper than the limit is counted, not stacked.
#include <algorithm>
#include <array>
#include <cstring>
#include <utility>

#include "rtf/rtf_document.h"

namespace vx::rtf {

std::string Paragraph::text() const {
  std::string s;
  for (const Run& r : runs) s += r.text;
  return s;
}

const Font* Document::font(int number) const {
  for (const Font& f : fonts)
    if (f.number == number) return &f;
  for (const Font& f : fonts)
    if (f.number == defaultFont) return &f;
  return nullptr;
}

namespace {

// Where the text of a group goes.
enum class Dest { Text, Skip, FontTable, FontEntry, Picture };

struct GroupState {
  Dest dest = Dest::Text;
  CharFormat chars;
  ParagraphFormat para;
  int uc = 1;                       // bytes that stand in for a \u character
  TabKind nextTab = TabKind::Left;  // the kind the next \tx gets
  int border = 0;                   // the border \brdrw and \brsp apply to: 0 none, 1 top, 2 bottom
};

// Destinations that hold no text of the document; read past whole.
constexpr std::array<const char*, 34> kSkipped = {
    "colortbl",  "stylesheet", "info",      "picprop",   "object",
    "objdata",   "fldinst",    "header",    "footer",    "headerl",
    "headerr",   "headerf",    "footerl",   "footerr",   "footerf",
    "footnote",  "annotation", "generator", "listtable", "listoverridetable",
    "revtbl",    "rsidtbl",    "xmlnstbl",  "themedata", "latentstyles",
    "datastore", "nonshppict", "shp",       "shpinst",   "filetbl",
    "pgdsctbl",  "atnid",      "bkmkstart", "bkmkend"};

bool isSkipped(std::string_view word) {
  for (const char* s : kSkipped)
    if (word == s) return true;
  return false;
}

constexpr int kNumberLimit = 1'000'000'000;

// ASCII only: the bytes above 127 are text in every locale.
bool letter(unsigned char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool digit(unsigned char c) { return c >= '0' && c <= '9'; }

class Reader {
 public:
  Reader(std::string_view in, const Limits& limits) : in_(in), limits_(limits) {}

  Document read() {
    size_t start = 0;
    while (start < in_.size() &&
           (in_[start] == ' ' || in_[start] == '\r' || in_[start] == '\n' || in_[start] == '\t'))
      ++start;
    doc_.wholeDocument = in_.substr(start, 5) == "{\\rtf";
    GroupState base;
    if (!doc_.wholeDocument) {
      // A fragment follows the header this program writes: Arial, 10 points.
      doc_.fonts.push_back(Font{0, "Arial", "swiss", 0});
      base.chars.halfPoints = 20;
    }
    stack_.push_back(base);
    pos_ = start;
    while (pos_ < in_.size() && !stop_) step();
    if (stack_.size() > 1 || skipDepth_ > 0) doc_.damaged = true;
    // Text after the last \par is a last paragraph, unless it is only the blank before the
    // closing brace (a label document ends in " }"): that would add nothing but an empty line.
    bool blank = true;
    for (const Run& r : runs_)
      for (char ch : r.text) blank = blank && ch == ' ';
    if (!stop_ && (!blank || !pictures_.empty())) finishParagraph();
    if (doc_.fonts.empty()) doc_.fonts.push_back(Font{0, "Arial", "swiss", 0});
    return std::move(doc_);
  }

 private:
  GroupState& st() { return stack_.back(); }

  void step() {
    const unsigned char c = static_cast<unsigned char>(in_[pos_]);
    if (skipDepth_ > 0) {  // inside a group too deep to keep: count its braces, nothing more
      if (c == '{') ++skipDepth_;
      else if (c == '}') --skipDepth_;
      else if (c == '\\' && pos_ + 1 < in_.size()) {
        ++pos_;  // an escaped brace is no brace
        if (letter(static_cast<unsigned char>(in_[pos_]))) {
          --pos_;
          controlWord(/*act=*/false);
          return;
        }
      }
      ++pos_;
      return;
    }
    switch (c) {
      case '{':
        ++pos_;
        if (stack_.size() >= limits_.maxDepth) {
          skipDepth_ = 1;
          doc_.damaged = true;
        } else {
          stack_.push_back(st());
          groupStart_ = true;
          return;
        }
        break;
      case '}':
        ++pos_;
        if (stack_.size() > 1) {
          const Dest d = st().dest;
          stack_.pop_back();
          if (d == Dest::FontEntry) finishFont();
          if (d == Dest::Picture && st().dest != Dest::Picture) finishPicture();
        } else {
          doc_.damaged = true;  // a surplus brace
        }
        break;
      case '\\':
        controlWord(true);  // keeps the group's start across "\*"
        return;
      case '\r':
      case '\n': ++pos_; return;  // keeps groupStart_: "{\n\*\x" is still a group's start
      case '\t':
        ++pos_;
        text('\t');
        break;
      default:
        ++pos_;
        if (c >= 0x20) text(static_cast<char>(c));
        break;
    }
    groupStart_ = false;
  }

  // A control word or symbol at pos_ (its backslash). `act` false: read past it only (its
  // \bin data included).
  void controlWord(bool act) {
    const bool atGroupStart = groupStart_;
    groupStart_ = false;
    ++pos_;
    if (pos_ >= in_.size()) return;
    const unsigned char c = static_cast<unsigned char>(in_[pos_]);
    if (!letter(c)) {
      ++pos_;
      if (act) symbol(c, atGroupStart);
      return;
    }
    const size_t begin = pos_;
    while (pos_ < in_.size() && letter(static_cast<unsigned char>(in_[pos_]))) ++pos_;
    const std::string_view word = in_.substr(begin, pos_ - begin);
    bool hasNumber = false;
    bool negative = false;
    long long n = 0;
    if (pos_ < in_.size() && in_[pos_] == '-' && pos_ + 1 < in_.size() &&
        digit(static_cast<unsigned char>(in_[pos_ + 1]))) {
      negative = true;
      ++pos_;
    }
    while (pos_ < in_.size() && digit(static_cast<unsigned char>(in_[pos_]))) {
      hasNumber = true;
      if (n < kNumberLimit) n = n * 10 + (in_[pos_] - '0');
      ++pos_;
    }
    if (pos_ < in_.size() && in_[pos_] == ' ') ++pos_;
    const int value = static_cast<int>(std::min<long long>(n, kNumberLimit)) * (negative ? -1 : 1);
    if (word == "bin") {  // binary data: never text, never a brace
      const size_t len = hasNumber && value > 0 ? static_cast<size_t>(value) : 0;
      pos_ = len >= in_.size() - pos_ ? in_.size() : pos_ + len;
      return;
    }
    if (act) keyword(word, hasNumber, value, atGroupStart);
  }

  void symbol(unsigned char c, bool atGroupStart) {
    switch (c) {
      case '\\':
      case '{':
      case '}': text(static_cast<char>(c)); break;
      case '~': text('\xA0'); break;
      case '_': text('-'); break;
      case '\'': {
        if (pos_ + 2 <= in_.size()) {
          const int hi = hex(in_[pos_]), lo = hex(in_[pos_ + 1]);
          if (hi >= 0 && lo >= 0) {
            pos_ += 2;
            text(static_cast<char>(hi * 16 + lo));
          }
        }
        break;
      }
      case '*':
        if (atGroupStart) ignorable_ = true;
        groupStart_ = atGroupStart;  // the destination's word follows
        return;
      case '\r':
      case '\n': paragraphEnd(); break;
      default: break;  // \- \| \: and whatever else: nothing to show
    }
  }

  static int hex(char ch) {
    if (ch >= '0' && ch <= '9') return ch - '0';
    if (ch >= 'a' && ch <= 'f') return ch - 'a' + 10;
    if (ch >= 'A' && ch <= 'F') return ch - 'A' + 10;
    return -1;
  }

  void keyword(std::string_view w, bool hasNumber, int n, bool atGroupStart) {
    const bool ignorable = ignorable_;
    ignorable_ = false;
    GroupState& s = st();
    if (s.dest == Dest::Skip) return;
    // Destinations.
    if (atGroupStart) {
      if (w == "fonttbl") {
        s.dest = Dest::FontTable;
        return;
      }
      if (w == "pict" && s.dest == Dest::Text) {
        s.dest = Dest::Picture;
        picture_ = Picture{};
        pictureIsPng_ = false;
        halfByte_ = -1;
        return;
      }
      if (isSkipped(w)) {
        s.dest = Dest::Skip;
        return;
      }
      // Word wraps a picture in {\*\shppict ...} (and a stand-in for old readers in
      // {\nonshppict ...}, skipped): the picture inside is read.
      if (w == "shppict") return;
      if (w == "fldrslt" || w == "field" || w == "rtf") {
        if (w == "rtf") s.dest = Dest::Text;
        return;
      }
      if (ignorable) {
        s.dest = Dest::Skip;
        return;
      }
    }
    if (s.dest == Dest::FontTable || s.dest == Dest::FontEntry) {
      fontKeyword(w, hasNumber, n);
      return;
    }
    if (s.dest == Dest::Picture) {
      if (w == "pngblip") pictureIsPng_ = true;
      else if (w == "picw") picture_.pixelsWide = std::clamp(n, 0, kMaxTwips);
      else if (w == "pich") picture_.pixelsHigh = std::clamp(n, 0, kMaxTwips);
      else if (w == "picwgoal") picture_.twipsWide = std::clamp(n, 0, kMaxTwips);
      else if (w == "pichgoal") picture_.twipsHigh = std::clamp(n, 0, kMaxTwips);
      return;
    }
    const int v = hasNumber ? n : 1;  // a toggle without a number turns the property on
    ParagraphFormat& p = s.para;
    CharFormat& ch = s.chars;
    auto border = [&]() -> Border* { return s.border == 1 ? &p.top : s.border == 2 ? &p.bottom : nullptr; };
    if (w == "par") paragraphEnd();
    else if (w == "line") text('\n');
    else if (w == "tab") text('\t');
    else if (w == "pard") {
      p = ParagraphFormat{};
      s.nextTab = TabKind::Left;
      s.border = 0;
    } else if (w == "plain") {
      ch = CharFormat{};
      ch.font = doc_.defaultFont;
    } else if (w == "b") ch.bold = v != 0;
    else if (w == "i") ch.italic = v != 0;
    else if (w == "ul") ch.underline = v != 0;
    else if (w == "ulnone") ch.underline = false;
    else if (w == "fs") ch.halfPoints = hasNumber && n > 0 ? std::min(n, 3276) : 24;
    else if (w == "f") ch.font = hasNumber ? n : 0;
    else if (w == "chshdng") ch.shading = std::clamp(hasNumber ? n : 0, 0, 10000);
    else if (w == "fi") p.firstIndent = clampTwips(n);
    else if (w == "li") p.leftIndent = clampTwips(n);
    else if (w == "ri") p.rightIndent = clampTwips(n);
    else if (w == "sb") p.spaceBefore = clampSpace(n);
    else if (w == "sa") p.spaceAfter = clampSpace(n);
    else if (w == "ql") p.align = Align::Left;
    else if (w == "qr") p.align = Align::Right;
    else if (w == "qc") p.align = Align::Center;
    else if (w == "qj") p.align = Align::Justify;
    else if (w == "keep") p.keepTogether = v != 0;
    else if (w == "keepn") p.keepWithNext = v != 0;
    else if (w == "tqr") s.nextTab = TabKind::Right;
    else if (w == "tqc") s.nextTab = TabKind::Center;
    else if (w == "tqdec") s.nextTab = TabKind::Decimal;
    else if (w == "tx") {
      if (p.tabs.size() < limits_.maxTabs) p.tabs.push_back(TabStop{std::clamp(n, 0, kMaxTwips), s.nextTab});
      s.nextTab = TabKind::Left;
    } else if (w == "brdrt") {
      s.border = 1;
      if (p.top.width == 0) p.top.width = 10;
    } else if (w == "brdrb") {
      s.border = 2;
      if (p.bottom.width == 0) p.bottom.width = 10;
    } else if (w == "brdrl" || w == "brdrr" || w == "box") s.border = 0;
    else if (w == "brdrw") {
      if (Border* b = border()) b->width = std::clamp(n, 0, 1000);
    } else if (w == "brsp") {
      if (Border* b = border()) b->space = std::clamp(n, 0, 10000);
    } else if (w == "brdrnone") {
      if (Border* b = border()) *b = Border{};
    } else if (w == "margl") doc_.page.marginLeft = clampPage(n);
    else if (w == "margr") doc_.page.marginRight = clampPage(n);
    else if (w == "margt") doc_.page.marginTop = clampPage(n);
    else if (w == "margb") doc_.page.marginBottom = clampPage(n);
    else if (w == "paperw") {
      if (n > 0) doc_.page.paperWidth = clampPage(n);
    } else if (w == "paperh") {
      if (n > 0) doc_.page.paperHeight = clampPage(n);
    } else if (w == "cols") doc_.page.columns = std::clamp(n, 1, 10);
    else if (w == "colsx") doc_.page.columnSpace = clampPage(n);
    else if (w == "linebetcol") doc_.page.lineBetween = v != 0;
    else if (w == "absw") p.frameWidth = std::clamp(n, 0, kMaxTwips);
    else if (w == "posxr") p.frameRight = true;
    else if (w == "dxfrtext" || w == "dfrmtxtx") p.frameGap = std::clamp(n, 0, 31'680);
    else if (w == "ansicpg") doc_.codePage = n;
    else if (w == "deff") {
      doc_.defaultFont = n;
      ch.font = n;
    } else if (w == "uc") s.uc = std::clamp(n, 0, 10);
    else if (w == "u") unicode(n);
    else if (w == "emdash") text('\x97');
    else if (w == "endash") text('\x96');
    else if (w == "bullet") text('\x95');
    else if (w == "lquote") text('\x91');
    else if (w == "rquote") text('\x92');
    else if (w == "ldblquote") text('\x93');
    else if (w == "rdblquote") text('\x94');
    // Anything else (\viewkind, \deflang, \brdrs, \sectd, unknown words) changes nothing shown.
  }

  static constexpr int kMaxTwips = 200'000;  // beyond any paper
  static int clampTwips(int n) { return std::clamp(n, -kMaxTwips, kMaxTwips); }
  static int clampSpace(int n) { return std::clamp(n, 0, 31'680); }
  static int clampPage(int n) { return std::clamp(n, 0, kMaxTwips); }

  void unicode(int n) {
    if (n < 0) n += 65536;  // RTF writes characters above 32767 as negative numbers
    if ((n >= 0x20 && n < 0x7F) || (n >= 0xA0 && n <= 0xFF)) {
      text(static_cast<char>(n));
      skipFallback_ = st().uc;  // the stand-in bytes that follow are not text
    }
    // Otherwise the stand-in bytes are the text.
  }

  void fontKeyword(std::string_view w, bool hasNumber, int n) {
    if (w == "f" && hasNumber) {
      if (fontOpen_) finishFont();  // an entry without its own group, or without its ";"
      font_ = Font{};
      font_.number = n;
      fontOpen_ = true;
      if (stack_.size() > 1 && stack_[stack_.size() - 2].dest == Dest::FontTable) st().dest = Dest::FontEntry;
    } else if (w == "fcharset") {
      font_.charset = n;
    } else if (w.size() > 1 && w[0] == 'f' &&
               (w == "fswiss" || w == "froman" || w == "fmodern" || w == "fscript" || w == "fdecor" ||
                w == "ftech" || w == "fbidi" || w == "fnil")) {
      font_.family = std::string(w.substr(1));
    }
  }

  void finishFont() {
    if (!fontOpen_) return;
    fontOpen_ = false;
    std::string name = font_.name;
    while (!name.empty() && (name.back() == ' ' || name.back() == ';')) name.pop_back();
    while (!name.empty() && name.front() == ' ') name.erase(name.begin());
    font_.name = name;
    for (Font& f : doc_.fonts)
      if (f.number == font_.number) {
        f = font_;
        return;
      }
    if (doc_.fonts.size() < 256) doc_.fonts.push_back(font_);
  }

  void text(char c) {
    GroupState& s = st();
    if (s.dest == Dest::Skip) return;
    if (s.dest == Dest::Picture) {
      pictureDigit(c);
      return;
    }
    if (skipFallback_ > 0) {
      --skipFallback_;
      return;
    }
    if (s.dest == Dest::FontTable || s.dest == Dest::FontEntry) {
      if (!fontOpen_) return;
      if (c == ';') {
        finishFont();
      } else if (font_.name.size() < 128) {
        font_.name += c;
      }
      return;
    }
    if (textBytes_ >= limits_.maxTextBytes) {
      doc_.truncated = true;
      stop_ = true;
      return;
    }
    if (paragraphBytes_ >= limits_.maxParagraphBytes) {
      doc_.damaged = true;
      return;
    }
    ++textBytes_;
    ++paragraphBytes_;
    if (runs_.empty() || !(runs_.back().format == s.chars)) runs_.push_back(Run{std::string(), s.chars});
    runs_.back().text += c;
  }

  // The picture's data: hex digits, two to a byte; blanks and anything else between them are
  // not data.
  void pictureDigit(char c) {
    const int h = hex(c);
    if (h < 0) return;
    if (halfByte_ < 0) {
      halfByte_ = h;
      return;
    }
    if (pictureBytes_ >= limits_.maxPictureBytes) {
      doc_.damaged = true;
      halfByte_ = -1;
      return;
    }
    picture_.png += static_cast<char>(halfByte_ * 16 + h);
    ++pictureBytes_;
    halfByte_ = -1;
  }

  // A PNG picture with its bytes and printed size stands in the paragraph being read; any
  // other picture is left out.
  void finishPicture() {
    if (!pictureIsPng_ || picture_.png.size() < 8 ||
        picture_.png.compare(0, 8, "\x89PNG\r\n\x1a\n", 8) != 0) {
      pictureBytes_ -= std::min(pictureBytes_, picture_.png.size());
      picture_ = Picture{};
      return;
    }
    if (picture_.twipsWide <= 0) picture_.twipsWide = picture_.pixelsWide * 15;  // 96 pixels to the inch
    if (picture_.twipsHigh <= 0) picture_.twipsHigh = picture_.pixelsHigh * 15;
    size_t at = 0;
    for (const Run& r : runs_) at += r.text.size();
    picture_.at = at;
    pictures_.push_back(std::move(picture_));
    picture_ = Picture{};
  }

  void paragraphEnd() {
    if (st().dest != Dest::Text) return;
    finishParagraph();
  }

  void finishParagraph() {
    if (doc_.paragraphs.size() >= limits_.maxParagraphs) {
      doc_.truncated = true;
      stop_ = true;
      return;
    }
    Paragraph p{st().para, std::move(runs_), st().chars, std::move(pictures_)};
    pictures_.clear();
    if (tabStops_ + p.format.tabs.size() > limits_.maxTabStops) {
      p.format.tabs.clear();
      doc_.damaged = true;
    }
    tabStops_ += p.format.tabs.size();
    doc_.paragraphs.push_back(std::move(p));
    runs_.clear();
    paragraphBytes_ = 0;
  }

  std::string_view in_;
  const Limits& limits_;
  size_t pos_ = 0;
  std::vector<GroupState> stack_;
  size_t skipDepth_ = 0;
  bool groupStart_ = false;
  bool ignorable_ = false;
  bool stop_ = false;
  int skipFallback_ = 0;
  size_t textBytes_ = 0;
  size_t tabStops_ = 0;
  size_t paragraphBytes_ = 0;  // of the paragraph being read     // kept in the paragraphs so far
  Font font_;
  bool fontOpen_ = false;
  std::vector<Run> runs_;          // of the paragraph being read
  std::vector<Picture> pictures_;  // of the paragraph being read
  Picture picture_;                // the one being read
  bool pictureIsPng_ = false;
  int halfByte_ = -1;  // a first hex digit waiting for its second
  size_t pictureBytes_ = 0;
  Document doc_;
};

}  // namespace

Document parse(std::string_view rtf, const Limits& limits) { return Reader(rtf, limits).read(); }

}  // namespace vx::rtf
