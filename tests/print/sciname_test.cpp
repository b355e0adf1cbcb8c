// The scientific name in both wrap styles.
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <utility>

#include "print/rtf.h"
#include "print/sciname.h"
#include "print_fixture.h"

namespace vx::print {
namespace {

using testing::blankLabel;
using Fields = std::initializer_list<std::pair<const char*, const char*>>;

// Starts from blankLabel and overwrites only the given fields, so a case lists just the fields
// that matter to it.
FieldMap label(Fields fields) {
  FieldMap r = blankLabel();
  for (const auto& [k, v] : fields) r.set(k, v);
  return r;
}

// One record and style are formatted twice: wrap1 is expected from FmtSciName, wrap2 from
// FmtSciName2.
struct NameCase {
  const char* name;
  Fields fields;
  const char* style;
  std::string wrap1;
  std::string wrap2;
};

// Results as intermediate text, with the trailing blanks that FmtToRTF trims later left off.
TEST(FmtSciName, BothWrapStyles) {
  // An initializer_list refers to its pairs without owning them. The cases that copy this one
  // share its array, so it must be a named variable that lives as long as they do.
  const Fields quercus = {{"genus", "Quercus"}, {"species", "alba"}, {"authority", "Aa"}};
  // With a species present, the first style puts a line break before the infraspecific part, while
  // the second runs on and binds words with `\~`; a record with only rank2 keeps the break in
  // both. Without a species the rank stays on the genus line. A cultivar, known by `cv.` or by
  // apostrophes, loses the style markers and gets one pair of quotes: `'Winter' Red'` becomes
  // `'Winter Red'`. Of the styles, `N` sets no markers, `I` sets tildes, and `i` falls back to
  // carets.
  const NameCase cases[] = {
      {"species with authority", quercus, "U", "^Quercus^ ^alba^ Aa", "^Quercus^\\~^alba^ Aa"},
      {"one infraspecific part",
       {{"genus", "Quercus"},
        {"species", "alba"},
        {"authority", "Aa"},
        {"rank1", "var."},
        {"infra1", "minor"},
        {"infra1auth", "(Bb ex Cc) Dd"}},
       "U",
       "^Quercus^ ^alba^ Aa\r\nvar. ^minor^ (Bb ex Cc) Dd",
       "^Quercus^\\~^alba^ Aa var.\\~^minor^\\~(Bb\\~ex\\~Cc) Dd"},
      {"genus qualifier without style",
       {{"gnmodif", "cf."}, {"genus", "Sabal"}, {"species", "minor"}, {"authority", "Ee"}},
       "U",
       "cf. ^Sabal^ ^minor^ Ee",
       "cf.\\~^Sabal^\\~^minor^ Ee"},
      {"cultivar by qualifier",
       {{"genus", "Ilex"}, {"spmodif", "cv."}, {"species", "Winter Red"}},
       "U",
       "^Ilex^ 'Winter Red'",
       "^Ilex^\\~'Winter\\~Red'\\~"},
      {"cultivar by apostrophes",
       {{"genus", "Ilex"}, {"species", "'Winter Red'"}},
       "U",
       "^Ilex^ 'Winter Red'",
       "^Ilex^\\~'Winter\\~Red'\\~"},
      {"stray apostrophes of a cultivar",
       {{"genus", "Ilex"}, {"species", "'Winter' Red'"}},
       "U",
       "^Ilex^ 'Winter Red'",
       "^Ilex^\\~'Winter\\~Red'\\~"},
      {"qualifier keeps what is not cv.",
       {{"genus", "Ilex"}, {"spmodif", "x cv."}, {"species", "Red"}},
       "U",
       "^Ilex^ x 'Red'",
       "^Ilex^\\~x\\~'Red'\\~"},
      {"infraspecific cultivar",
       {{"genus", "Camellia"},
        {"species", "japonica"},
        {"authority", "Aa"},
        {"rank1", "cv."},
        {"infra1", "Pink Frost"}},
       "U",
       "^Camellia^ ^japonica^ Aa\r\n'Pink Frost'",
       "^Camellia^\\~^japonica^ Aa 'Pink\\~Frost'\\~"},
      {"cultivar with blank epithet",
       {{"genus", "Ilex"}, {"spmodif", "cv."}},
       "U",
       "^Ilex^ ''",
       "^Ilex^\\~''\\~"},
      {"rank below genus on the genus line",
       {{"genus", "Quercus"}, {"rank1", "sect."}, {"infra1", "Lobatae"}},
       "U",
       "^Quercus^ sect. ^Lobatae^",
       "^Quercus^ sect.\\~^Lobatae^\\~"},
      {"two infraspecific parts",
       {{"genus", "Carex"},
        {"species", "aa"},
        {"authority", "Bb"},
        {"rank1", "subsp."},
        {"infra1", "dd"},
        {"infra1auth", "Ee"},
        {"rank2", "var."},
        {"infra2", "ff"},
        {"infra2auth", "Gg"}},
       "U",
       "^Carex^ ^aa^ Bb\r\nsubsp. ^dd^ Ee var. ^ff^ Gg",
       "^Carex^\\~^aa^ Bb subsp.\\~^dd^\\~Ee var.\\~^ff^\\~Gg"},
      {"only the second infraspecific part",
       {{"genus", "Carex"},
        {"species", "aa"},
        {"authority", "Bb"},
        {"rank2", "var."},
        {"infra2", "ff"},
        {"infra2auth", "Gg"}},
       "U",
       "^Carex^ ^aa^ Bb\r\nvar. ^ff^ Gg",
       "^Carex^\\~^aa^ Bb\r\n\\~var.\\~^ff^\\~Gg"},
      {"style N", quercus, "N", "Quercus alba Aa", "Quercus\\~alba Aa"},
      {"style I", quercus, "I", "~Quercus~ ~alba~ Aa", "~Quercus~\\~~alba~ Aa"},
      {"lower-case i counts as U", quercus, "i", "^Quercus^ ^alba^ Aa", "^Quercus^\\~^alba^ Aa"},
      {"blank record", {}, "U", "", ""},
  };
  for (const auto& c : cases) {
    FieldMap r = label(c.fields);
    // Only real blanks are cut here. A closing `\~` is text to rtrim, so it has to appear in the
    // expected value, as after the cultivar names in the second style.
    EXPECT_EQ(rtrim(FmtSciName(r, c.style)), c.wrap1) << c.name;
    EXPECT_EQ(rtrim(FmtSciName2(r, c.style)), c.wrap2) << c.name;
  }
}

TEST(FmtSciName, AuthorityBreaksOnlyAtItsJoints) {
  // The doubled blank after `Cc` is deliberate: the first style reduces it to one space, while the
  // second turns each blank into its own `\~`. Ordinary blanks remain after the closing
  // parenthesis and before the ampersand, so the line can wrap there.
  FieldMap r = label({{"genus", "Aa"}, {"species", "bb"}, {"authority", "(Cc  ex Dd) Ee & Ff"}});
  EXPECT_EQ(rtrim(FmtSciName(r)), "^Aa^ ^bb^ (Cc ex Dd) Ee & Ff");
  EXPECT_EQ(rtrim(FmtSciName2(r)), "^Aa^\\~^bb^ (Cc\\~\\~ex\\~Dd) Ee &\\~Ff");
  // Through FmtToRTF the name is RTF that a word processor reads as bound words.
  EXPECT_EQ(FmtToRTF(FmtSciName2(r)), "\\ul Aa\\ul0 \\~\\ul bb\\ul0  (Cc\\~\\~ex\\~Dd) Ee &\\~Ff");
}

}  // namespace
}  // namespace vx::print
