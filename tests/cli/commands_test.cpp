// The command framework (options, help, exit statuses) and the mem command.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "cli/commands.h"
#include "xbase/error.h"

namespace fs = std::filesystem;
using namespace vx::cli;

namespace {

// Commands that exist only in this test binary.
const Registrar echo({
    .name = "x-echo",
    .args = "A [B]",
    .summary = "Echo the parsed command line",
    .help = "Test command.",
    .options = {{"json", "", "a flag"}, {"order", "TAG", "an option with a value"}},
    .minArgs = 1,
    .maxArgs = 2,
    .run =
        [](const Args& a, Context& ctx) {
          // Brackets show where one argument ends and the next begins, so the exact-output cases
          // can tell "[a][b]" from a single argument holding both.
          for (const std::string& p : a.positional()) ctx.out << "[" << p << "]";
          ctx.out << " json=" << a.flag("json");
          // values() yields each occurrence in command-line order, while value() yields the last
          // one. With "--order collno --order=family" this prints both and then " last=family". An
          // option given as "--order=" still counts as present, with an empty value.
          for (const std::string& v : a.values("order")) ctx.out << " order=" << v;
          if (a.value("order")) ctx.out << " last=" << *a.value("order");
          return kOk;
        },
});
// Each branch ends the command differently, and the table below checks what run() makes of it:
// UsageError gives status 2 plus the usage line, other exceptions give status 1, and a returned
// kFailure passes through as 1.
const Registrar failing({
    .name = "x-fail",
    .args = "[HOW]",
    .summary = "Fail in the ways a command can",
    .help = "",
    .options = {},
    .minArgs = 0,
    .maxArgs = 1,
    .run = [](const Args& a, Context& ctx) -> int {
      if (a.size() == 0) throw vx::xbase::XbaseError("t.dbf", "record count 9 does not fit");
      if (a[0] == "usage") throw UsageError("VALUE must be a number");
      if (a[0] == "warn") {
        ctx.warn("memo of record 2 unreadable");
        return kFailure;
      }
      // Reached by any argument other than the two words above, such as "other" in the table.
      throw std::runtime_error("something else");
    },
});

struct Result {
  int status;
  std::string out, err;
};

// Runs the tool in-process with its streams captured. The arguments start at the command name; no
// program name comes first.
Result vxtool(std::vector<std::string> args) {
  std::ostringstream out, err;
  int status = run(args, out, err);
  return {status, out.str(), err.str()};
}

// The environment variable overrides the compiled-in path, but only when set and not empty. The
// quoted name is the variable; the bare one is a macro, which the preprocessor leaves alone inside
// a string literal.
fs::path fixtures() {
  const char* env = std::getenv("VX_FIXTURES");
  return fs::path(env && *env ? env : VX_FIXTURES);
}

}  // namespace

TEST(Commands, ParsesOptionsAndArguments) {
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string out;  // exact standard output for status 0
    std::string err;  // part of standard error otherwise
  } cases[] = {
      {{"x-echo", "a"}, 0, "[a] json=0", ""},
      {{"x-echo", "--json", "a", "b"}, 0, "[a][b] json=1", ""},
      {{"x-echo", "a", "--order", "collno", "--order=family"},
       0,
       "[a] json=0 order=collno order=family last=family",
       ""},
      {{"x-echo", "-5", "--", "--json"}, 0, "[-5][--json] json=0", ""},
      {{"x-echo", "-", "--order="}, 0, "[-] json=0 order= last=", ""},
      {{"x-echo"},
       2,
       "",
       "vxtool x-echo: missing arguments\nusage: vxtool x-echo A [B] [--json] [--order TAG]"},
      {{"x-echo", "a", "b", "c"}, 2, "", "too many arguments"},
      {{"x-echo", "a", "--nope"}, 2, "", "unknown option '--nope'"},
      {{"x-echo", "a", "-x"}, 2, "", "unknown option '-x'"},
      {{"x-echo", "a", "--json=1"}, 2, "", "takes no value"},
      {{"x-echo", "a", "--order"}, 2, "", "needs a value TAG"},
      {{"no-such-command"}, 2, "", "unknown command 'no-such-command'"},
      {{}, 2, "", "Commands:"},
      {{"x-fail"}, 1, "", "vxtool x-fail: t.dbf: record count 9 does not fit\n"},
      {{"x-fail", "usage"}, 2, "", "vxtool x-fail: VALUE must be a number\nusage: vxtool x-fail"},
      {{"x-fail", "warn"}, 1, "", "vxtool x-fail: warning: memo of record 2 unreadable\n"},
      {{"x-fail", "other"}, 1, "", "vxtool x-fail: something else\n"},
  };
  for (const Case& c : cases) {
    std::string line;
    for (auto& a : c.args) line += a + " ";
    SCOPED_TRACE(line);
    Result r = vxtool(c.args);
    EXPECT_EQ(r.status, c.status) << r.err;
    // Success must match standard output exactly and leave standard error empty. Failures match
    // only a fragment of the message, so its wording can grow around that fragment.
    if (c.status == 0) {
      EXPECT_EQ(r.out, c.out);
      EXPECT_EQ(r.err, "");
    } else {
      EXPECT_NE(r.err.find(c.err), std::string::npos) << r.err;
    }
  }
}

TEST(Commands, HelpForEveryCommand) {
  Result all = vxtool({"--help"});
  EXPECT_EQ(all.status, 0);
  for (const Command* c : allCommands()) {
    SCOPED_TRACE(c->name);
    // The surrounding spaces keep a name from matching as part of a longer one.
    EXPECT_NE(all.out.find("  " + c->name + " "), std::string::npos);
    for (const char* h : {"--help", "-h"}) {
      Result r = vxtool({c->name, h});
      EXPECT_EQ(r.status, 0);
      // rfind with position 0 can match only at the start, so a result of 0 means the output
      // begins with the usage line.
      EXPECT_EQ(r.out.rfind("usage: " + usageLine(*c) + "\n", 0), 0u) << r.out;
      EXPECT_NE(r.out.find("-h, --help"), std::string::npos);
    }
    // --help wins over anything wrong on the line, but not after "--".
    EXPECT_EQ(vxtool({c->name, "--bogus", "--help"}).status, 0);
  }
  EXPECT_EQ(vxtool({"x-echo", "--", "--help"}).out, "[--help] json=0");
  EXPECT_EQ(vxtool({"help", "x-echo"}).status, 0);
  // The loop above checks only what is registered, so it would not notice if mem were absent.
  EXPECT_NE(findCommand("mem"), nullptr);
}

TEST(MemCommand, JsonShape) {
  Result r = vxtool({"mem", (fixtures() / "foxbin2prg" / "varx.mem").string(), "--json"});
  EXPECT_EQ(r.status, 0) << r.err;
  // The literal is split after \x91 because a hex escape takes in every hex digit that follows,
  // and the next letter, A, is one.
  EXPECT_EQ(r.out,
            "{\"variables\":[{\"name\":\"\xC3\x91"
            "APALATEROS\",\"type\":\"L\",\"value\":null,\"null\":true},"
            "{\"name\":\"N_VALOR_10\",\"type\":\"N\",\"width\":10,\"decimals\":0,\"value\":10},"
            "{\"name\":\"N_VALOR__11\",\"type\":\"N\",\"width\":13,\"decimals\":2,\"value\":11.11}]}\n");

  r = vxtool({"mem", (fixtures() / "foxbin2prg" / "vars.mem").string(), "--json"});
  EXPECT_EQ(r.status, 0) << r.err;
  for (const char* part : {
           "{\"name\":\"A_VALORES\",\"type\":\"A\",\"rows\":3,\"cols\":2,\"elements\":"
           "[{\"type\":\"C\",\"value\":\"Fer\"},",
           "{\"name\":\"D_VALOR\",\"type\":\"D\",\"value\":\"20180321\"}",
           "{\"name\":\"T_VALOR\",\"type\":\"T\",\"value\":\"2018-03-21T01:02:03\"}",
           "{\"name\":\"Y_VALOR\",\"type\":\"Y\",\"value\":123456.789}",
           "{\"type\":\"Q\",\"value\":\"7465787420737472696e67\"}",
           "{\"name\":\"L_VALOR\",\"type\":\"L\",\"value\":true}",
       })
    EXPECT_NE(r.out.find(part), std::string::npos) << part;

  // Names are padded by characters, not bytes: the first is 11 characters but 12 bytes in UTF-8,
  // and its type still starts at column 13, like the others.
  r = vxtool({"mem", (fixtures() / "foxbin2prg" / "varx.mem").string()});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out,
            "\xC3\x91"
            "APALATEROS  L       .NULL.\n"
            "N_VALOR_10   N(10)   10\n"
            "N_VALOR__11  N(13,2) 11.11\n");
  // An array element gets its own indented line, labelled by row and column: 7 characters of label
  // plus 15 spaces put its type at column 22.
  r = vxtool({"mem", (fixtures() / "foxbin2prg" / "vars.mem").string()});
  EXPECT_NE(r.out.find("\n  (3,2)" + std::string(15, ' ') + "N(10)   17\n"), std::string::npos) << r.out;
}

TEST(MemCommand, DamagedFileFails) {
  fs::path p = fs::temp_directory_path() / "vx_cli_damaged.mem";
  {
    // The inner scope closes the stream, so the bytes are on disk before the command opens the
    // file.
    std::ofstream out(p, std::ios::binary);
    // The explicit length keeps the embedded NULs; without it the string would end after "ABC".
    // The count is 3 + 8 + 1 + 4 + 1 = 17 bytes.
    out << std::string("ABC\0\0\0\0\0\0\0\0C\0\0\0\0\x50", 17);
  }
  Result r = vxtool({"mem", p.string()});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("vxtool mem: " + p.string() + ": "), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("cut off"), std::string::npos) << r.err;
  // A file that fails partway must leave no partial listing on standard output.
  EXPECT_EQ(r.out, "");
  fs::remove(p);
}
