// Runs appends, edits and deletion marks on a table (see crash_plan.h) until it is killed,
// printing "begin ..." before and "done ..." after each change, each line flushed:
//   begin append ID / done append ID
//   begin edit RECNO VER / done edit RECNO VER
//   begin delete RECNO 0|1 / done delete RECNO 0|1
// Usage: vx_crash_writer TABLE SEED [MAXOPS]
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>

#include "crash_plan.h"
#include "xbase/table.h"

using namespace vx::xbase;

// Flushed line by line because a killed process loses what is still in its buffer, and a finished
// change would then look unfinished to the reader.
static void say(const std::string& line) {
  std::fputs((line + "\n").c_str(), stdout);
  std::fflush(stdout);
}

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: vx_crash_writer TABLE SEED [MAXOPS]\n");
    return 2;
  }
  try {
    auto t = Table::open(argv[1]);
    // The same seed on the same starting table gives the same sequence of changes.
    std::mt19937 rng(static_cast<uint32_t>(std::strtoul(argv[2], nullptr, 10)));
    long maxOps = argc > 3 ? std::strtol(argv[3], nullptr, 10) : 1000000;
    const int id = t->requireField("ID"), ver = t->requireField("VER"), name = t->requireField("NAME");
    const int note = t->requireField("NOTE"), more = t->requireField("MORE"), flag = t->requireField("FLAG");
    say("ready");
    for (long op = 0; op < maxOps; ++op) {
      // Of ten draws, 0 to 3 append, 4 to 8 edit and 9 changes a deletion mark. An empty table
      // always gets an append, so the remainders by recordCount() below never divide by zero.
      uint32_t kind = rng() % 10;
      if (kind < 4 || t->recordCount() == 0) {
        // The ID equals the record number. This holds because records are only marked deleted
        // here, never removed, and it lets an edit use r as the ID.
        uint32_t n = t->recordCount() + 1;
        say("begin append " + std::to_string(n));
        std::vector<std::pair<int, Value>> values;
        values.emplace_back(id, static_cast<double>(n));
        values.emplace_back(ver, 0);
        values.emplace_back(name, vx::crashplan::name(n, 0));
        values.emplace_back(note, vx::crashplan::text('N', n, 0));
        values.emplace_back(more, vx::crashplan::text('M', n, 0));
        values.emplace_back(flag, true);
        t->append(values);
        say("done append " + std::to_string(n));
      } else if (kind < 9) {
        uint32_t r = rng() % t->recordCount() + 1;
        // The version comes from the table itself, so a new run on a table left by a killed one
        // carries on from what was stored.
        uint32_t v = static_cast<uint32_t>(t->get(r, ver).num()) + 1;
        std::string what = std::to_string(r) + " " + std::to_string(v);
        say("begin edit " + what);
        std::vector<std::pair<int, Value>> values;
        values.emplace_back(ver, static_cast<double>(v));
        values.emplace_back(name, vx::crashplan::name(r, v));
        values.emplace_back(note, vx::crashplan::text('N', r, v));
        values.emplace_back(more, vx::crashplan::text('M', r, v));
        // The version goes in one call with the texts made from it: record 7 going from version 2
        // to 3 gets the name "rec 7 v3" and the memos of version 3.
        t->setMany(r, values);
        say("done edit " + what);
      } else {
        uint32_t r = rng() % t->recordCount() + 1;
        // Turns the present mark around, so a deleted record can be recalled later. The version
        // stays as it is.
        bool d = !t->isDeleted(r);
        std::string what = std::to_string(r) + (d ? " 1" : " 0");
        say("begin delete " + what);
        t->setDeleted(r, d);
        say("done delete " + what);
      }
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "vx_crash_writer: %s\n", e.what());
    return 1;
  }
  return 0;
}
