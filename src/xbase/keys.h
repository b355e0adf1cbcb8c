// Key expressions of the index orders of the label file and of the reference tables, as they
// are stored in the .cdx files. Each is one expression of the xBase language (expr.h) that
// FoxPro evaluates to the same bytes, so the index files stay readable and maintainable by
// other xBase programs. Fields are taken at their full padded width.
#pragma once

#include <string>
#include <string_view>

namespace vx::xbase {

// --- Label file (and the template table `templabels`), in the order the tags are created. ---

// The collector-number key, 13 characters from the C(12) `collno`:
//   two leading letters: the letters + STR(VAL(rest), 10);
//   one leading letter:  the letter + STR(VAL(rest), 11);
//   otherwise:           STR(VAL(collno), 12);
// then the twelfth character if it is a letter, else a blank; all upper-cased. Plain numbers
// sort first by value, then numbers with a letter prefix by the prefix. ISALPHA() looks at a
// text's first character only, hence ISALPHA(SUBSTR(collno,2)) for the second one.
inline constexpr const char* kCollnoKeyExpr =
    "UPPER(IIF(ISALPHA(collno),"
    "IIF(ISALPHA(SUBSTR(collno,2)),"
    "LEFT(collno,2)+STR(VAL(SUBSTR(collno,3)),10),"
    "LEFT(collno,1)+STR(VAL(SUBSTR(collno,2)),11)),"
    "STR(VAL(collno),12))"
    "+IIF(ISALPHA(RIGHT(collno,1)),RIGHT(collno,1),\" \"))";
inline constexpr const char* kCollectorKeyExpr = "UPPER(coll_last+coll_first+STR(VAL(collno),12))";
inline constexpr const char* kSciNameKeyExpr = "UPPER(genus+species+STR(VAL(collno),12))";
inline constexpr const char* kFamilyKeyExpr =
    "UPPER(famcode+genus+species+country+state+county+STR(VAL(collno),12))";
inline constexpr const char* kLocalityKeyExpr =
    "UPPER(country+state+county+famcode+genus+species+STR(VAL(collno),12))";

// The `collno` key of earlier versions (the plain numeric value). An index whose `collno`
// order has this expression (compared in capitals) is rebuilt with kCollnoKeyExpr.
inline constexpr const char* kOldCollnoKeyExpr = "UPPER(STR(VAL(COLLNO),12))";

// --- Reference tables. ---

// taxa: orders `famcode`, `species`.
inline constexpr const char* kTaxaFamcodeKeyExpr = "UPPER(famcode+genus+species+infra1+infra2)";
inline constexpr const char* kTaxaSpeciesKeyExpr = "UPPER(genus+species+infra1+infra2)";
// genera: orders `genus`, `famapg`.
inline constexpr const char* kGeneraGenusKeyExpr = "UPPER(genus)";
inline constexpr const char* kGeneraFamapgKeyExpr = "UPPER(famapg+genus)";
// families: orders `famcode`, `famname`, `famstdno`. The standard number is not upper-cased;
// a leading "P" (pteridophytes) becomes "*", which sorts before the digits.
inline constexpr const char* kFamiliesFamcodeKeyExpr = "UPPER(famcode)";
inline constexpr const char* kFamiliesFamnameKeyExpr = "UPPER(family)";
inline constexpr const char* kFamiliesFamstdnoKeyExpr =
    "IIF(LEFT(famstd,1)==\"P\",\"*\"+SUBSTR(famstd,2),famstd)+famcol";
// countries: order `country`, a candidate order.
inline constexpr const char* kCountriesCountryKeyExpr = "UPPER(country)";
// regions: orders `iso2let`, `isostate`, `country`.
inline constexpr const char* kRegionsIso2letKeyExpr = "iso2let";
inline constexpr const char* kRegionsIsostateKeyExpr = "iso2let+UPPER(statename+countyname)";
inline constexpr const char* kRegionsCountryKeyExpr = "UPPER(country+statename+countyname)";

// The collector-number key of a `collno` value, as the field holds it (blank-padded, cut at 12).
std::string collnoKey(std::string_view collno);
// The key the quick search looks up in order `collno`: the typed text cut to 12 characters and
// keyed as above, except that the thirteenth character comes from the last character typed, not
// from a twelfth position. So "123" finds the first record numbered 123 (with or without a
// trailing letter) and "123a" lands after all of them.
std::string quickSearchCollnoKey(std::string_view typed);

}  // namespace vx::xbase
