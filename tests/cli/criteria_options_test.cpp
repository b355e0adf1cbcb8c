// The criteria options shared by the commands that select label records (print, export):
// what criteria they give, and the values the Print page's boxes would refuse.
#include <gtest/gtest.h>

#include <sstream>

#include "cli/commands.h"
#include "cli/criteria_options.h"
#include "xbase/cp1252.h"

using namespace vx::cli;

namespace {

// Prints the criteria text the options give for a label file of 250 records.
const Registrar criteria({
    .name = "x-criteria",
    .args = "",
    .summary = "Criteria of the criteria options",
    .help = "Test command.",
    .options = criteriaOptions(),
    .minArgs = 0,
    .maxArgs = 0,
    .run =
        [](const Args& a, Context& ctx) {
          // The 250 is the record count the values are built against: it becomes the upper bound
          // when --recno-to is left out, and it makes 251 a refused value below. The criteria text
          // is Windows-1252, so it is converted before printing and the expected strings can be
          // written in UTF-8.
          ctx.out << vx::xbase::cp1252::toUtf8(vx::print::PrtCriteria(criteriaValuesFrom(a, 250)).text);
          return kOk;
        },
});

struct Result {
  int status;
  std::string out, err;
};

// Runs the command in-process through the same entry point as any other, so option parsing, exit
// status and error text are all covered. The name put in front must match the one registered
// above.
Result vxtool(std::vector<std::string> args) {
  std::ostringstream out, err;
  args.insert(args.begin(), "x-criteria");
  int status = run(args, out, err);
  return {status, out.str(), err.str()};
}

}  // namespace

// Text compared with == is padded to a fixed width: "A1" gets 8 spaces to make 10, SMITH 145 to
// make 150. JOSÉ gets 21 to make 25, because É counts as one character although it takes two bytes
// in UTF-8. Record numbers of 0 at both ends drop the range altogether, and a collector number
// without digits compares as 0.
TEST(CriteriaOptions, GiveThePrintPagesCriteria) {
  const std::string range = "RECNO(\"labels\")>=1 .AND. RECNO(\"labels\")<=250";
  struct Case {
    std::vector<std::string> args;
    std::string text;
  } cases[] = {
      {{}, range},
      {{"--recno-from", "0", "--recno-to", "0"}, ""},
      {{"--recno-from", "5", "--recno-to", "250"}, "RECNO(\"labels\")>=5 .AND. RECNO(\"labels\")<=250"},
      {{"--proof", "p", "--set", "A1", "--collno-from", "100", "--collno-to", "200", "--locality", "river"},
       "UPPER(labels.proofed)==\"P\" .AND. UPPER(labels.set)==\"A1        \" .AND. " + range +
           " .AND. UPPER(STR(VAL(labels.collno),12))>=\"         100\" .AND. "
           "UPPER(STR(VAL(labels.collno),12))<=\"         200\" .AND. \"RIVER\"$UPPER(labels.locality)"},
      {{"--last", "Smith"}, range + " .AND. UPPER(labels.coll_last)==\"SMITH" + std::string(145, ' ') + "\""},
      {{"--first", "Jos\xc3\xa9"},
       range + " .AND. UPPER(labels.coll_first)==\"JOS\xc3\x89" + std::string(21, ' ') + "\""},
      {{"--collno-from", "abc"}, range + " .AND. UPPER(STR(VAL(labels.collno),12))>=\"           0\""},
  };
  for (const Case& c : cases) {
    Result r = vxtool(c.args);
    EXPECT_EQ(r.status, kOk) << r.err;
    EXPECT_EQ(r.out, c.text) << testing::PrintToString(c.args);
  }
}

// Several values lie just past a limit: record 251 of 250, 11 characters for the set, 26 for the
// first name.
TEST(CriteriaOptions, ValuesTheBoxesRefuseAreUsageErrors) {
  const std::vector<std::vector<std::string>> cases = {
      {"--recno-to", "251"},
      {"--recno-from", "-1"},
      {"--recno-from", "1.5"},
      {"--recno-to", ""},
      {"--proof", "pq"},
      {"--set", "ABCDEFGHIJK"},
      {"--first", std::string(26, 'x')},
      {"--locality", std::string(101, 'x')},
      {"--last", "\xe4\xb8\xad"},  // a character Windows-1252 has not
  };
  for (const auto& args : cases) {
    Result r = vxtool(args);
    EXPECT_EQ(r.status, kUsage) << testing::PrintToString(args);
    EXPECT_NE(r.err.find("--"), std::string::npos) << r.err;
  }
}
