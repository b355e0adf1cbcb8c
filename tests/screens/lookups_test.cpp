/*
 * Checks how a label record's name and place become the address of an outside search page, and how
 * the base addresses behind those links are read from a settings file. The address cases take
 * their settings from bases() or the defaults, hand them with a record to lookupAddress, and
 * compare the finished URL or look for a refusal. The settings-file cases run readLookupSettings
 * on a real file in a temporary directory, which the fixture makes anew for each test and removes
 * afterwards.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "ui/labels/lookups.h"

namespace vx::labels {
namespace {

namespace fs = std::filesystem;

// The base addresses of the cases: one host per service, and the search paths as the
// services had them when the links were made, so that every address below reads as written.
LookupSettings bases() {
  LookupSettings s;
  // The search part is empty here and for GoogleMaps, yet the expected addresses contain
  // "/?q=genus%3A" and "/maps/place/": lookupAddress supplies those pieces itself.
  s.of(Lookup::IPNI) = {"https://ipni.test", ""};
  s.of(Lookup::FLAtlas) = {"https://atlas.test", "/Results.aspx?q="};
  s.of(Lookup::ThePlantList) = {"http://tpl.test", "/tpl1.1/search?q="};
  s.of(Lookup::Tropicos) = {"https://tropicos.test", "/NameSearch.aspx?name="};
  s.of(Lookup::Google) = {"https://google.test", "/search?q="};
  s.of(Lookup::GoogleMaps) = {"https://maps.test", ""};
  return s;
}

// One expected address; `what` only labels the case in a failure message, so it may repeat from
// row to row.
struct Case {
  const char* what;
  Lookup link;
  LookupRecord record;
  const char* url;
};

TEST(LookupAddress, EveryLinkOfTheNameAndPlaceCases) {
  const LookupRecord quercus{"Quercus", "", "", "", "", ""};
  // The blanks around both names must be gone from the address, or they would turn up as "%20" or
  // "+".
  const LookupRecord alba{" Quercus ", " alba  ", "", "", "", ""};
  // A species without a genus gives no search, only the site's start page. The coordinates serve
  // the "place" row. Each literal is split after \xB0 because a hex escape swallows every hex
  // digit that follows: "\xB010" would be read as a single escape.
  const LookupRecord noGenus{"",
                             "alba",
                             "45\xB0"
                             "10'",
                             "N",
                             "12\xB0"
                             "05'",
                             "E"};
  // With a genus alone, FLAtlas still ends in its joining "+", while the other links drop the
  // separator and IPNI leaves out its species parameter. A map place needs both coordinates: a
  // longitude of one blank counts as missing, and a direction letter does not stand in for a
  // value.
  const Case cases[] = {
      {"no species", Lookup::IPNI, quercus, "https://ipni.test/?q=genus%3AQuercus"},
      {"no species", Lookup::FLAtlas, quercus, "https://atlas.test/Results.aspx?q=Quercus+"},
      {"no species", Lookup::ThePlantList, quercus, "http://tpl.test/tpl1.1/search?q=Quercus"},
      {"no species", Lookup::Tropicos, quercus, "https://tropicos.test/NameSearch.aspx?name=Quercus"},
      {"no species", Lookup::Google, quercus, "https://google.test/search?q=Quercus"},
      {"both", Lookup::IPNI, alba, "https://ipni.test/?q=genus%3AQuercus&species=alba"},
      {"both", Lookup::FLAtlas, alba, "https://atlas.test/Results.aspx?q=Quercus+alba"},
      {"both", Lookup::ThePlantList, alba, "http://tpl.test/tpl1.1/search?q=Quercus%20alba"},
      {"both", Lookup::Tropicos, alba, "https://tropicos.test/NameSearch.aspx?name=Quercus%20alba"},
      {"both", Lookup::Google, alba, "https://google.test/search?q=Quercus+alba"},
      {"no genus", Lookup::IPNI, noGenus, "https://ipni.test/"},
      {"no genus", Lookup::FLAtlas, noGenus, "https://atlas.test/"},
      {"no genus", Lookup::ThePlantList, noGenus, "http://tpl.test"},
      {"no genus", Lookup::Tropicos, noGenus, "https://tropicos.test"},
      {"no genus", Lookup::Google, noGenus, "https://google.test"},
      {"place", Lookup::GoogleMaps, noGenus, "https://maps.test/maps/place/45%C2%B010%27N,12%C2%B005%27E"},
      {"latitude only",
       Lookup::GoogleMaps,
       {"", "",
        "45\xB0"
        "10'",
        "N", " ", "E"},
       "https://maps.test/maps"},
      {"longitude only", Lookup::GoogleMaps, {"", "", "", "N", "12\xB0", "E"}, "https://maps.test/maps"},
  };
  for (const Case& c : cases) {
    const LookupAddress a = lookupAddress(c.link, bases(), c.record);
    EXPECT_EQ(a.url, c.url) << c.what << " " << linkCaption(c.link);
    EXPECT_TRUE(a.refusal.empty()) << c.what;
  }
}

TEST(LookupAddress, ValuesAreEscapedAsUtf8AndNothingEndsTheQueryEarly) {
  // A hybrid sign, a diaeresis, a blank inside the genus and the characters that would end a
  // query value ("&"), start a fragment ("#"), start a query ("?") or read as a blank ("+").
  const LookupRecord odd{"Quer cus\xD7", "cit\xEBus&x#y?z+w", "", "", "", ""};
  // Each Windows-1252 byte becomes its UTF-8 bytes, then each of those is escaped: \xD7 is U+00D7,
  // bytes C3 97, so "%C3%97"; \xEB becomes "%C3%AB".
  const std::string g = "Quer%20cus%C3%97", s = "cit%C3%ABus%26x%23y%3Fz%2Bw";
  EXPECT_EQ(lookupAddress(Lookup::IPNI, bases(), odd).url,
            "https://ipni.test/?q=genus%3A" + g + "&species=" + s);
  // Only the join between genus and species is a bare "+" here; the blank inside the genus stays
  // "%20".
  EXPECT_EQ(lookupAddress(Lookup::FLAtlas, bases(), odd).url,
            "https://atlas.test/Results.aspx?q=" + g + "+" + s);
  EXPECT_EQ(lookupAddress(Lookup::Tropicos, bases(), odd).url,
            "https://tropicos.test/NameSearch.aspx?name=" + g + "%20" + s);
  // Google's blanks are "+", the name's own "+" stays escaped.
  EXPECT_EQ(lookupAddress(Lookup::Google, bases(), odd).url,
            "https://google.test/search?q=Quer+cus%C3%97+cit%C3%ABus%26x%23y%3Fz%2Bw");
  // Degrees, minutes and seconds with primes and quotes, and a blank between them.
  const LookupRecord place{"",
                           "",
                           "40\xB0"
                           "07' 30\"",
                           "N",
                           "83\xB0"
                           "01'15\x94",
                           "W"};
  // The straight quote is plain ASCII, "%22", but \x94 is the curly closing quote U+201D and takes
  // three bytes, "%E2%80%9D".
  EXPECT_EQ(lookupAddress(Lookup::GoogleMaps, bases(), place).url,
            "https://maps.test/maps/place/40%C2%B007%27%2030%22N,83%C2%B001%2715%E2%80%9DW");
  // Byte \x80 tells Windows-1252 from Latin-1: it must come out as the euro sign U+20AC,
  // "%E2%82%AC", and not as "%C2%80".
  EXPECT_EQ(percentEncode("AZaz09-._~ /%\x80"), "AZaz09-._~%20%2F%25%E2%82%AC");
}

TEST(LookupAddress, OnlyWebAddressesAreOpened) {
  const LookupRecord r{"Quercus", "alba", "1", "N", "2", "E"};
  // Covers other schemes, a web scheme with no host, a missing scheme, a blank inside the address
  // and an empty value.
  for (const char* bad : {"file:///etc", "javascript:alert(1)", "ftp://ipni.test", "https://", "//ipni.test",
                          "ipni.test", "https://ipni test", ""}) {
    LookupSettings s = bases();
    s.of(Lookup::Google).base = bad;
    const LookupAddress a = lookupAddress(Lookup::Google, s, r);
    EXPECT_TRUE(a.url.empty()) << bad;
    // The refusal names both the setting and the file it stands in, so the user knows which line
    // to change.
    EXPECT_NE(a.refusal.find("Google="), std::string::npos) << a.refusal;
    EXPECT_NE(a.refusal.find("VXLookups.txt"), std::string::npos) << a.refusal;
  }
  // The scheme is recognised in any letter case.
  EXPECT_TRUE(isWebAddress("HTTPS://Ipni.test"));
  EXPECT_TRUE(isWebAddress("http://ipni.test:8080/x?q=%20"));
  // The defaults are web addresses, every one.
  for (Lookup l : kAllLookups) {
    // The finished address is tested, so the default search paths and the escaped record values
    // are covered along with the bases.
    const LookupAddress a = lookupAddress(l, LookupSettings::defaults(), r);
    EXPECT_TRUE(isWebAddress(a.url)) << a.url;
  }
}

// Gives each test its own directory and the path of a settings file that does not exist until the
// test or the reader writes it.
class LookupSettingsFile : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = fs::temp_directory_path() /
          ("vx_lookups_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "_" +
           ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // A directory of the same name may be left from a run that never reached TearDown; an old
    // settings file in it would spoil the missing-file case.
    fs::remove_all(dir);
    fs::create_directories(dir);
    file = (dir / kLookupSettingsFile).string();
  }
  void TearDown() override { fs::remove_all(dir); }
  // Binary mode keeps "\r\n" and "\n" exactly as given. The temporary stream closes at the end of
  // the statement, so the text is on disk before the reader opens the file.
  void write(const std::string& text) { std::ofstream(file, std::ios::binary) << text; }
  std::string read() {
    std::ifstream in(file, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }
  fs::path dir;
  std::string file;
};

TEST_F(LookupSettingsFile, AMissingFileIsWrittenWithTheDefaultsAndReadBack) {
  LookupSettingsRead first = readLookupSettings(file);
  EXPECT_EQ(first.message, "");
  EXPECT_EQ(read(), lookupSettingsText(LookupSettings::defaults()));
  EXPECT_FALSE(fs::exists(file + ".new"));
  // The first call wrote the file, so this one parses that text and must arrive at the same
  // values.
  LookupSettingsRead again = readLookupSettings(file);
  EXPECT_EQ(again.message, "");
  for (Lookup l : kAllLookups) {
    EXPECT_EQ(again.settings.of(l).base, LookupSettings::defaults().of(l).base);
    EXPECT_EQ(again.settings.of(l).search, LookupSettings::defaults().of(l).search);
  }
}

TEST_F(LookupSettingsFile, TheUsersAddressesWin) {
  write(
      "# mine\r\n\r\nipni = https://ipni.example/ \r\nThePlantList=http://www.theplantlist.org\r\n"
      "ThePlantList.search=/tpl1.1/search?q=\r\nGoogleMaps=javascript:alert(1)\r\n");
  LookupSettingsRead r = readLookupSettings(file);
  EXPECT_EQ(r.message, "");
  // The key was written in lower case, with blanks around the value and a final slash. The slash
  // has to go because the search part begins with its own.
  EXPECT_EQ(r.settings.of(Lookup::IPNI).base, "https://ipni.example");
  // Base and search path come from two separate lines of the file and are joined here.
  EXPECT_EQ(lookupAddress(Lookup::ThePlantList, r.settings, {"Acer", "rubrum", "", "", "", ""}).url,
            "http://www.theplantlist.org/tpl1.1/search?q=Acer%20rubrum");
  // Not named: the defaults.
  EXPECT_EQ(r.settings.of(Lookup::Google).base, LookupSettings::defaults().of(Lookup::Google).base);
  // A scheme of another kind is kept as written and refused when clicked.
  EXPECT_FALSE(lookupAddress(Lookup::GoogleMaps, r.settings, {}).refusal.empty());
}

TEST_F(LookupSettingsFile, AMalformedLineGivesTheDefaultsAndNamesTheLine) {
  const struct {
    const char* text;
    const char* line;
  } cases[] = {
      {"IPNI=https://ipni.example\nno equals sign here\n", "line 2: no equals sign here"},
      {"Yahoo=https://search.example\n", "line 1: Yahoo=https://search.example"},
      {"IPNI=\n", "line 1: IPNI="},
  };
  for (const auto& c : cases) {
    write(c.text);
    LookupSettingsRead r = readLookupSettings(file);
    EXPECT_NE(r.message.find(file), std::string::npos) << r.message;
    EXPECT_NE(r.message.find(c.line), std::string::npos) << r.message;
    EXPECT_EQ(r.settings.of(Lookup::IPNI).base, LookupSettings::defaults().of(Lookup::IPNI).base);
    EXPECT_EQ(read(), c.text);  // the user's file is left for the user to mend
  }
  // A file that cannot be read (here: a directory in its place).
  fs::remove(file);
  fs::create_directories(file);
  LookupSettingsRead r = readLookupSettings(file);
  EXPECT_NE(r.message.find(file), std::string::npos) << r.message;
  EXPECT_EQ(r.settings.of(Lookup::Google).base, LookupSettings::defaults().of(Lookup::Google).base);
}

}  // namespace
}  // namespace vx::labels
