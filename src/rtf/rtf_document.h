// The RTF this program writes, read back into a document model: what the label composer and
// the print run put into RichText_File.rtf, a work-table label document, or a bare sequence of
// label paragraphs (a `rtftext` memo), so that labels can be laid out and printed without a
// word processor.
//
// The subset read:
//   header     \rtf1 \ansi \ansicpg \deff \deflang, the font table (\f \fswiss.. \fcharset and
//              the name), \viewkind \uc (ignored);
//   section    \margl \margr \margt \margb, \paperw \paperh, \cols \colsx \linebetcol;
//   paragraph  \pard \par \fi \li \ri \sb \sa \ql \qr \qc \qj \keep \keepn, tab stops \tx with
//              \tqr \tqc \tqdec before them, borders \brdrt \brdrb (\brdrs \brdrw \brsp apply
//              to the border named last), \plain; a frame's width \absw, \posxr (at the
//              column's right edge) and its distance from the text \dxfrtext \dfrmtxtx;
//   pictures   {\pict ...} with \pngblip: the PNG bytes (hex digits), \picw \pich (pixels),
//              \picwgoal \pichgoal (twips); pictures of other kinds are read past;
//   character  \b \i \ul \ulnone (each with 0 to end it), \fs \f \chshdng;
//   text       plain bytes, \line \tab \~ \- \_ \{ \} \\ \'hh (a Windows-1252 byte),
//              \emdash \endash \bullet \lquote \rquote \ldblquote \rdblquote, \uN (as '?'
//              unless its fallback says otherwise, \ucN bytes skipped).
// Everything else is skipped: unknown control words and symbols, destinations (\*\xyz, and
// \info \stylesheet \colortbl \object \field's instruction and so on) are read past
// without effect; the result of a \fldrslt is shown as plain text; \binN skips N bytes.
// Nothing in a document is ever run or fetched.
//
// Damaged input never makes the reader loop, read past the buffer or grow without bound:
// groups nest at most Limits::maxDepth deep (deeper groups are skipped whole), a paragraph
// keeps at most Limits::maxTabs tab stops and the document Limits::maxTabStops in all (later
// paragraphs go without theirs, and `damaged` says so), numbers are clamped, and the model
// holds at most Limits::maxParagraphs paragraphs and Limits::maxTextBytes bytes of text (a
// paragraph at most Limits::maxParagraphBytes: the rest of a longer one is dropped, `damaged`);
// reading stops there and `truncated` says so. So the model never grows faster than the
// input by more than a small factor, and a file of 100,000 labels (some 1.5 million
// paragraphs, 60 MB of text) is read whole. Unbalanced braces are forgiven (a missing "}" at the end, a
// surplus "}" ignored) and noted in `damaged`.
//
// Text after the last \par makes a last paragraph, unless it is blanks only (the " }" that
// ends a label document).
//
// Text stays Windows-1252 bytes, as everywhere in the core. In a run's text a line break
// (\line) is '\n', a tab '\t' and a non-breaking space byte 0xA0; raw CR and LF of the file
// are not text (RTF ignores them).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vx::rtf {

enum class Align { Left, Right, Center, Justify };
enum class TabKind { Left, Right, Center, Decimal };

struct TabStop {
  int position = 0;  // twips from the paragraph's left indent's origin (the column edge)
  TabKind kind = TabKind::Left;
  bool operator==(const TabStop&) const = default;
};

// A paragraph border line: width 0 is none.
struct Border {
  int width = 0;  // \brdrw, twips
  int space = 0;  // \brsp, twips between the text and the line
  bool operator==(const Border&) const = default;
};

struct CharFormat {
  bool bold = false;
  bool italic = false;
  bool underline = false;
  int halfPoints = 24;  // \fs: 24 is 12 points (RTF's default)
  int font = 0;         // \f: a number of the font table
  int shading = 0;      // \chshdng: hundredths of a percent, 0 none
  bool operator==(const CharFormat&) const = default;
};

// A PNG picture of a paragraph (a barcode on a label). Nothing here decodes it.
struct Picture {
  std::string png;     // the image file's bytes
  int pixelsWide = 0;  // \picw, \pich
  int pixelsHigh = 0;
  int twipsWide = 0;  // \picwgoal, \pichgoal: the printed size
  int twipsHigh = 0;
  size_t at = 0;  // where in the paragraph's text (its runs joined) it stands
  bool operator==(const Picture&) const = default;
};

// A piece of text in one character format.
struct Run {
  std::string text;  // Windows-1252; '\n' line break, '\t' tab, 0xA0 no-break space
  CharFormat format;
  bool operator==(const Run&) const = default;
};

struct ParagraphFormat {
  int firstIndent = 0;  // \fi, twips, relative to the left indent (negative: hanging)
  int leftIndent = 0;   // \li
  int rightIndent = 0;  // \ri
  int spaceBefore = 0;  // \sb
  int spaceAfter = 0;   // \sa
  Align align = Align::Left;
  bool keepTogether = false;  // \keep
  bool keepWithNext = false;  // \keepn
  std::vector<TabStop> tabs;  // in the order given
  Border top, bottom;         // \brdrt, \brdrb
  int frameWidth = 0;         // \absw: the paragraph is a frame of this width; 0 none
  bool frameRight = false;    // \posxr: at the column's right edge
  int frameGap = 0;           // \dxfrtext, \dfrmtxtx: between the frame and the text beside it
  bool operator==(const ParagraphFormat&) const = default;
};

struct Paragraph {
  ParagraphFormat format;
  std::vector<Run> runs;          // adjacent runs differ in format; may be empty
  CharFormat mark;                // the format at its \par: the height of an empty paragraph
  std::vector<Picture> pictures;  // in the order they stand
  // The paragraph's text without formats.
  std::string text() const;
};

struct Font {
  int number = 0;
  std::string name;    // "Arial"
  std::string family;  // "swiss", "roman", ... (without the \f)
  int charset = 0;
};

// The page of the document's (only) section, twips. Unset values keep RTF's defaults
// (US Letter, margins of 1800 left and right and 1440 top and bottom, one column, 720 between
// columns).
struct PageSetup {
  int paperWidth = 12240;
  int paperHeight = 15840;
  int marginLeft = 1800;
  int marginRight = 1800;
  int marginTop = 1440;
  int marginBottom = 1440;
  int columns = 1;
  int columnSpace = 720;
  bool lineBetween = false;  // \linebetcol: a rule between the columns
  bool operator==(const PageSetup&) const = default;
};

struct Document {
  bool wholeDocument = false;  // it began with {\rtf; false: a fragment of paragraphs
  int codePage = 1252;         // \ansicpg
  int defaultFont = 0;         // \deff
  std::vector<Font> fonts;
  PageSetup page;
  std::vector<Paragraph> paragraphs;
  bool damaged = false;    // braces did not balance, or the text ended inside a group
  bool truncated = false;  // a limit was reached: the rest was not read
  // The font of a number (the default font when the table has none of that number), or null.
  const Font* font(int number) const;
};

struct Limits {
  size_t maxDepth = 64;
  size_t maxTabs = 32;
  size_t maxTabStops = 4'000'000;
  size_t maxParagraphs = 4'000'000;
  size_t maxTextBytes = 512u << 20;
  size_t maxParagraphBytes = 1u << 20;
  size_t maxPictureBytes = 256u << 20;  // all pictures together; later ones are left out
};

// Reads RTF bytes: a whole document ("{\rtf1 ..."), or a fragment (label paragraphs without the
// header), which is read as if it followed the header this program writes (Arial, 10 points).
// Never throws for bad input; the worst it gives is an empty document marked damaged.
Document parse(std::string_view rtf, const Limits& limits = {});

}  // namespace vx::rtf
