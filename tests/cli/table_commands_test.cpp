// vxtool info and dump on fixtures and on damaged copies of them.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "cli/commands.h"
#include "cli/values.h"
#include "support/test_support.h"

namespace fs = std::filesystem;
using namespace vx::cli;

namespace {

struct Result {
  int status;
  std::string out, err;
};

Result vxtool(std::vector<std::string> args) {
  std::ostringstream out, err;
  int status = run(args, out, err);
  return {status, out.str(), err.str()};
}

fs::path fixture(const std::string& rel) {
  const char* env = std::getenv("VX_FIXTURES");
  return fs::path(env && *env ? env : VX_FIXTURES) / rel;
}

std::vector<std::string> lines(const std::string& s) {
  std::vector<std::string> v;
  std::istringstream in(s);
  for (std::string l; std::getline(in, l);) v.push_back(l);
  return v;
}

using vxtest::TempDir;

}  // namespace

// The member names and value forms are what scripts rely on; the numbers are those of the
// file's header bytes (30 0F 04 1C, 2 records, 360, 55, flags 01, code page 03).
TEST(InfoCommand, JsonShape) {
  auto jsonPath = [](const fs::path& p) {  // a JSON string's content: "\\" for "\"
    std::string out;
    for (char c : p.string()) out += c == '\\' ? std::string("\\\\") : std::string(1, c);
    return out;
  };
  Result r = vxtool({"info", fixture("dbf/foxprodb/types.dbf").string(), "--json"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(
      r.out,
      "{\"file\":\"" + jsonPath(fixture("dbf/foxprodb/types.dbf")) +
          "\",\"version\":48,\"codepage\":3,\"table_flags\":1,\"last_update\":\"20150428\","
          "\"records\":2,\"header_length\":360,\"record_length\":55,\"fields\":["
          "{\"name\":\"CONTACT_TY\",\"type\":\"I\",\"length\":4,\"decimals\":0,\"offset\":1,\"flags\":4},"
          "{\"name\":\"CONTACT_T2\",\"type\":\"C\",\"length\":50,\"decimals\":0,\"offset\":5,\"flags\":0}],"
          "\"memo\":null,\"tags\":[{\"name\":\"TYPE_ID\",\"key\":\"contact_type_id\",\"for\":\"\","
          "\"unique\":false,\"candidate\":true,\"descending\":false}]}\n");
  r = vxtool({"info", fixture("go-foxpro-dbf/testdata/TEST.DBF").string(), "--json"});
  EXPECT_NE(r.out.find("\"memo\":{\"file\":\"" +
                       jsonPath(fixture("go-foxpro-dbf/testdata/TEST.DBF").parent_path() / "TEST.FPT") +
                       "\",\"block_size\":64}"),
            std::string::npos)
      << r.out;

  r = vxtool({"info", fixture("dbf/dbase_f5.dbf").string()});
  ASSERT_EQ(r.status, 0);
  for (const char* part : {"Version:        0xF5 (FoxPro 2.x, memo)\n", "Records:        975\n",
                           "(block size 64)\n", "  NF          N          5         0       1  0x00\n"})
    EXPECT_NE(r.out.find(part), std::string::npos) << part << r.out;
}

// Every kind of value of a VFP 9 table: T rounded to the second, B, an empty date and an unset
// logical as null, a record marked deleted.
TEST(DumpCommand, JsonShape) {
  Result r = vxtool({"dump", "--json", fixture("DBFFile/vfp9_30.dbf").string()});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(
      lines(r.out),
      (std::vector<std::string>{
          "{\"recno\":1,\"deleted\":false,\"fields\":{\"FIELD1\":\"carlos manuel       \",\"FIELD2\":\"20131212\","
          "\"FIELD3\":\"2013-12-12T08:30:00\",\"FIELD4\":17000000000,\"FIELD5\":2500.55,\"FIELD6\":true}}",
          "{\"recno\":2,\"deleted\":false,\"fields\":{\"FIELD1\":\"ricardo enrique     \",\"FIELD2\":\"20170807\","
          "\"FIELD3\":\"2017-08-07T20:30:00\",\"FIELD4\":17000000000,\"FIELD5\":2500.45,\"FIELD6\":true}}",
          "{\"recno\":3,\"deleted\":true,\"fields\":{\"FIELD1\":\"                    \",\"FIELD2\":null,"
          "\"FIELD3\":null,\"FIELD4\":null,\"FIELD5\":0,\"FIELD6\":null}}"}));

  // Currency exactly, date-times stored as hh:mm:05.999, V and Q cut to their length, binary
  // fields in hex, 1252 text in UTF-8, _NullFlags left out.
  r = vxtool({"dump", "--json", fixture("foxbin2prg/fb2p_free.dbf").string()});
  ASSERT_EQ(r.status, 0) << r.err;
  auto recs = lines(r.out);
  ASSERT_EQ(recs.size(), 4u);
  for (const char* part :
       {"\"MONEDA\":12345.6786,", "\"FECHORA\":\"1969-11-26T22:10:06\",",
        "\"VAR_CHAR\":\"var char 6.\xC3\xA1\xC3\xA9\xC3\xAD\xC3\xB3\xC3\xBA\xC3\x9C\xC3\x91\",",
        "\"VAR_BINARY\":\"362e4672617365", "\"CARACTER\":\"axaxaxaxaXAXA                 \","})
    EXPECT_NE(recs[1].find(part), std::string::npos) << part << "\n" << recs[1];
  EXPECT_EQ(r.out.find("_NullFlags"), std::string::npos);

  // Two fields of one name (a table from another program) both keep their values.
  r = vxtool({"dump", "--json", fixture("dbf/dbase_03.dbf").string()});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("{\"recno\":1,\"deleted\":false,\"fields\":{\"Point_ID\":\"0507121     \","),
            std::string::npos);
  EXPECT_NE(r.out.find(",\"Point_ID#2\":401}}\n"), std::string::npos);
}

TEST(DumpCommand, TextForm) {
  Result r = vxtool({"dump", fixture("go-foxpro-dbf/testdata/TEST.DBF").string()});
  ASSERT_EQ(r.status, 0) << r.err;
  for (const char* part : {"Record 1\n  ID         1\n", "Record 2  (deleted)\n",
                           "  MELDING    \"Message line 1\r\n             Message line 2\"\n",
                           "  DATUM      2015-01-03\n", "  BOOL       .F.\n"})
    EXPECT_NE(r.out.find(part), std::string::npos) << part << r.out;
}

// A memo that cannot be read is null and named on standard error; the other records and
// fields are all there and the exit status says something was missing.
TEST(DumpCommand, UnreadableMemos) {
  TempDir tmp;
  fs::copy_file(fixture("go-foxpro-dbf/testdata/TEST.DBF"), tmp / "TEST.DBF");
  fs::copy_file(fixture("go-foxpro-dbf/testdata/TEST.FPT"), tmp / "TEST.FPT");
  {
    // Record 2's MELDING pointer (4 bytes at offset 100 of the record) far past the memo file.
    std::fstream f(tmp / "TEST.DBF", std::ios::in | std::ios::out | std::ios::binary);
    f.seekp(712 + 127 + 100);
    f.write("\x00\x00\x01\x00", 4);
  }
  Result r = vxtool({"dump", "--json", (tmp / "TEST.DBF").string()});
  EXPECT_EQ(r.status, 1);
  auto recs = lines(r.out);
  ASSERT_EQ(recs.size(), 4u);
  EXPECT_NE(recs[1].find("\"MELDING\":null,\"NUMBER\":123456789.99"), std::string::npos) << recs[1];
  EXPECT_NE(recs[2].find("\"MELDING\":\"T\xC3\xAB"
                         "sting"),
            std::string::npos)
      << recs[2];
  EXPECT_NE(r.err.find("vxtool dump: warning: "), std::string::npos);
  EXPECT_NE(r.err.find("record 2"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("MELDING"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("1 value could not be read"), std::string::npos) << r.err;

  // Without the memo file: one warning, not one per value.
  fs::remove(tmp / "TEST.FPT");
  r = vxtool({"dump", "--json", (tmp / "TEST.DBF").string()});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(lines(r.out).size(), 4u);
  EXPECT_EQ(lines(r.err).size(), 2u) << r.err;
  EXPECT_NE(r.err.find("memo file not found"), std::string::npos) << r.err;
  r = vxtool({"info", "--json", (tmp / "TEST.DBF").string()});
  EXPECT_EQ(r.status, 0);
  EXPECT_NE(r.out.find("\"memo\":null,\"tags\":[]}"), std::string::npos) << r.out;
  EXPECT_NE(r.err.find("memo file not found"), std::string::npos);
}

TEST(TableCommands, BadTablesFail) {
  TempDir tmp;
  std::ofstream(tmp / "short.dbf", std::ios::binary) << "\x30\x01\x02";
  for (const char* cmd : {"info", "dump"}) {
    Result r = vxtool({cmd, (tmp / "short.dbf").string()});
    EXPECT_EQ(r.status, 1) << cmd;
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err.rfind(std::string("vxtool ") + cmd + ": ", 0), 0u) << r.err;
    EXPECT_NE(r.err.find("short.dbf"), std::string::npos) << r.err;
    r = vxtool({cmd, (tmp / "none.dbf").string(), "--json"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("none.dbf"), std::string::npos) << r.err;
  }
}

TEST(Values, CurrencyAndDateTimeTexts) {
  struct {
    int64_t v;
    const char* text;
  } money[] = {{0, "0"},
               {1234500, "123.45"},
               {-1, "-0.0001"},
               {-12340000, "-1234"},
               {123456789, "12345.6789"},
               {INT64_MIN, "-922337203685477.5808"},
               {INT64_MAX, "922337203685477.5807"}};
  for (auto& c : money) EXPECT_EQ(currencyText(c.v), c.text) << c.v;
  struct {
    int32_t day;
    int64_t ms;
    const char* text;
  } times[] = {{2440588, 0, "1970-01-01T00:00:00"},
               {2440588, 79805999, "1970-01-01T22:10:06"},  // FoxPro's :05.999 for :06
               {2440588, 499, "1970-01-01T00:00:00"},
               {2440588, 86399600, "1970-01-02T00:00:00"},  // rounds into the next day
               {2458199, 3723000, "2018-03-21T01:02:03"}};
  for (auto& c : times) EXPECT_EQ(isoDateTime(c.day, c.ms), c.text) << c.ms;
  EXPECT_EQ(hexBytes(std::string("\x00\x7f\xff", 3)), "007fff");
}
