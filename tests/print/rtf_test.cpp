// The intermediate-text conversion, the paragraph attribute helpers and the note tags.
#include <gtest/gtest.h>

#include <string>

#include "print/rtf.h"

namespace vx::print {
namespace {

// The texts are std::string, not const char*, so that a case can hold one joined at run time, as
// the first case below does with the bold marker. The name serves only the failure message.
struct TextCase {
  const char* name;
  std::string in;
  std::string want;
};

TEST(FmtToRTF, ConvertsMarkersEscapesAndBreaks) {
  // A string of one character, because adding a bare char to a literal would move the pointer
  // instead of joining text.
  const std::string B(1, kBoldMarker);
  // A marker becomes a control word plus the space that ends it, so the blank typed after `~it~`
  // shows up as a second space after `\i0`. Trimming acts on the typed text only: the space that
  // ends a closing `\i0 ` stays. The last byte case is written as two literals because `\xf1a`
  // would be read as one longer hex escape.
  const TextCase cases[] = {
      {"everything at once", "a\\b {c} ~it~ ^ul^ " + B + "bo" + B + " x\\~y a\\\\b\r\nz",
       "a\\\\b \\{c\\} \\i it\\i0  \\ul ul\\ul0  \\b bo\\b0  x\\~y a\\line b\\line z"},
      {"typed \\% is a non-breaking space", "50\\%off", "50\\~off"},
      {"odd italic count stays on", "~a~ ~b", "\\i a\\i0  \\i b"},
      {"markers counted per kind", "^a~b^c~", "\\ul a\\i b\\ul0 c\\i0 "},
      {"lone CR or LF left alone", "a\rb\nc", "a\rb\nc"},
      {"spaces trimmed, tabs kept", "  \tx  ", "\tx"},
      {"non-breaking spaces survive the italic pass", "A\\~~b~", "A\\~\\i b\\i0 "},
      {"bytes above 127 go through raw",
       "Pe\xf1"
       "a 1\xb0",
       "Pe\xf1"
       "a 1\xb0"},
      {"empty", "", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(FmtToRTF(c.in), c.want) << c.name;
}

// The test for blank text is wider than the trim: tabs and line ends count as blank, and then
// prefix and suffix are dropped too, but they are kept on a text that has other characters.
TEST(StringConCat, JoinsOnlyNonBlankText) {
  EXPECT_EQ(StringConCat("", "[", "]"), "");
  EXPECT_EQ(StringConCat(" \t\r\n ", "[", "]"), "");
  EXPECT_EQ(StringConCat("  x y  ", "[", "]"), "[x y]");
  EXPECT_EQ(StringConCat("x\r\n", "", " "), "x\r\n ");  // trimming removes spaces only
}

TEST(ParagraphAttributes, SizesStylesAlignmentsAndSpacing) {
  // RTF states font sizes in half points, so 12 becomes 24 and 9 becomes 18. A size of zero or
  // less selects the second argument.
  EXPECT_EQ(FontSize(12, "10"), "\\fs24");
  EXPECT_EQ(FontSize(0, "10"), "\\fs10");  // 5 points: the default text is taken as it stands
  EXPECT_EQ(FontSize(-3, "10"), "\\fs10");
  EXPECT_EQ(FontSize(9, "10"), "\\fs18");

  // The result is a marker of the intermediate text, which still has to go through FmtToRTF. Codes
  // are case-sensitive, so `b` gives no marker, just like `N`.
  const std::pair<const char*, std::string> styles[] = {{"B", "\x7f"}, {"I", "~"}, {"U", "^"}, {"b", ""},
                                                        {"i", ""},     {"N", ""},  {" ", ""},  {"", ""}};
  for (const auto& [code, want] : styles) EXPECT_EQ(FontStyle(code), want) << code;

  // Unlike FontStyle this yields a finished control word. An unknown code yields nothing, which
  // leaves the paragraph at RTF's default, left.
  const std::pair<const char*, std::string> aligns[] = {{"L", "\\ql"}, {"R", "\\qr"}, {"C", "\\qc"},
                                                        {"l", ""},     {"X", ""},     {"", ""}};
  for (const auto& [code, want] : aligns) EXPECT_EQ(RTFAlign(code), want) << code;

  EXPECT_EQ(SpaceBefore(60), "\\sb60");
  EXPECT_EQ(SpaceBefore(0), "");
  EXPECT_EQ(SpaceBefore(-20), "");
  EXPECT_EQ(SpaceAfter(120), "\\sa120");
  EXPECT_EQ(SpaceAfter(0), "");
}

TEST(SpacetoNoBreak, BindsWordsButBreaksAtAmpersandAndCommaAndParenthesis) {
  // In `Dd and Ee, ex Ff` the blanks before `and` and after the comma stay ordinary, and the other
  // two become `\~`. A line can therefore start with `and` but not end with it.
  const TextCase cases[] = {
      {"ampersand and parenthesis", "(Aa) Bb & Cc", "(Aa) Bb &\\~Cc"},
      {"and and comma", "Dd and Ee, ex Ff", "Dd and\\~Ee, ex\\~Ff"},
      {"trimmed first", "  Gg Hh  ", "Gg\\~Hh"},
      {"one word", "Ii", "Ii"},
  };
  for (const auto& c : cases) EXPECT_EQ(SpacetoNoBreak(c.in), c.want) << c.name;
}

TEST(NoCRLF, FlattensHardAndSoftBreaks) {
  // Each break swallows the spaces on both sides and leaves one space of its own, which is why two
  // breaks in a row give two. The pair `\x8d\n` counts as a break, a lone LF does not.
  const TextCase cases[] = {
      {"spaces around both kinds go", "a \r\n b\x8d\n c", "a b c"},
      {"several spaces", "a   \r\n   b", "a b"},
      {"two breaks give two spaces", "a\r\n\r\nb", "a  b"},
      {"lone LF stays", "a\nb", "a\nb"},
      {"trimmed", " \r\nx\r\n ", "x"},
  };
  for (const auto& c : cases) EXPECT_EQ(NoCRLF(c.in), c.want) << c.name;
}

TEST(PuncNoDup, DropsARepeatedPunctuationMark) {
  // The result is only what has to be appended, not the joined text: `Ohio.` already has the full
  // stop, so just the blank of `. ` is left. An empty text gets no punctuation.
  EXPECT_EQ(PuncNoDup("Ohio.", ". "), " ");
  EXPECT_EQ(PuncNoDup("Ohio", ". "), ". ");
  EXPECT_EQ(PuncNoDup("Ohio.", "."), "");
  EXPECT_EQ(PuncNoDup("", "."), "");
  EXPECT_EQ(PuncNoDup("Ohio", ""), "");
}

struct TagCase {
  const char* tag;
  std::string note;
  int occurrence;
  std::string want;
};

TEST(ExtractFld, TakesTheValueUpToTheNextBar) {
  const std::string sterile = "Sterile. |DN| Det. from photo |DC| conf. 2019";
  // The tag may be given with or without its bars, and occurrences count from 1. Any bar ends the
  // value, even one that opens no tag, and a missing occurrence gives an empty string.
  const TagCase cases[] = {
      {"DN", sterile, 1, "Det. from photo"},
      {"|DC|", sterile, 1, "conf. 2019"},
      {"AN", sterile, 1, ""},
      {"AN", "Note |AN|", 1, ""},  // the tag ends the text
      {"AN", "|AN||LH| x", 1, ""},
      {"LH", "|AN||LH| x", 1, "x"},
      {"DN", "|DN| a|b", 1, "a"},
      {"DN", "|DN| one |DN| two", 1, "one"},
      {"DN", "|DN| one |DN| two", 2, "two"},
      {"DN", "|DN| one |DN| two", 3, ""},
      {"DN", "|dn| lower case is no tag", 1, ""},
      {"DN", "|DN|  a \r\n b\x8d\n c  ", 1, "a b c"},  // one run of text
      {"AN", "|AN| ann then free text", 1, "ann then free text"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(ExtractFld(c.tag, c.note, c.occurrence), c.want) << c.tag << " in " << c.note;
}

TEST(RmvAFld, RemovesEveryOccurrenceWithItsValue) {
  EXPECT_EQ(RmvAFld("AN", "Text |AN|"), "Text ");
  EXPECT_EQ(RmvAFld("DN", "a |DN| b |DN| c"), "a ");
  // The bar that ends a value is left in the text, since it may open the next tag: in the case
  // below `|DC|2` survives between two removed values.
  EXPECT_EQ(RmvAFld("DN", "|DN| a|b"), "|b");
  EXPECT_EQ(RmvAFld("|DN|", "x|DN|1|DC|2|DN|3"), "x|DC|2");
  EXPECT_EQ(RmvAFld("DN", "|DN| a|b", "<>"), "<>|b");
  // A replacement holding the tag would loop for ever if the text were scanned again from its
  // start; it is replaced once per occurrence instead.
  EXPECT_EQ(RmvAFld("DN", "a|DN|b|DN|c", "|DN|"), "a|DN||DN|");
}

TEST(FreeNote, IsTheNoteWithoutItsPrintedTags) {
  // Five tags are taken out with their values, and the rest is trimmed. A value runs to the next
  // bar or the end, so free text has to stand before the first of these tags to be printed.
  const TextCase cases[] = {
      {"determination and confirmation", "Sterile. |DN| Det. from photo |DC| conf. 2019", "Sterile."},
      {"value cut at a bar", "|DN| a|b", "|b"},
      {"other tags print as typed", "Common. |CN| oak", "Common. |CN| oak"},
      {"lower case is no tag", "Note |dn| x", "Note |dn| x"},
      {"a second tag also goes", "A |DN| one |DN| two", "A"},
      {"text after a value belongs to it", "Free |AN| ann more text", "Free"},
      {"all five", "  x |TI| t |LH| h |AN| a |DC| c |DN| d ", "x"},
      {"only tags", "|DN| d", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(FreeNote(c.in), c.want) << c.name;
}

}  // namespace
}  // namespace vx::print
