// A writer process killed at random moments of its append-and-edit loop: after each kill the
// table opens, and every change the writer reported as done is there, intact. The one change
// under way may be present or not (and, since a memo rewritten in place is written before its
// record, its memos may be new while its other fields are old), but nothing else may differ.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <thread>

#include "table_util.h"
#include "tools/crash_plan.h"
#include "xbase/table.h"

#if defined(__unix__) || defined(__APPLE__)
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#define VX_HAVE_FORK 1
#endif

namespace fs = std::filesystem;
using namespace vx::xbase;
using vx::xbase::test::ScratchDir;

namespace {

#ifdef VX_HAVE_FORK

fs::path writerPath() { return fs::path(VX_BINARY_DIR) / "tests" / "vx_crash_writer"; }

// Starts the writer, kills it `delay` after it has opened the table, returns what it printed.
std::string runAndKill(const fs::path& table, unsigned seed, std::chrono::milliseconds delay) {
  int fds[2];
  if (pipe(fds) != 0) throw std::runtime_error("pipe");
  pid_t pid = fork();
  if (pid == 0) {
    dup2(fds[1], 1);
    close(fds[0]);
    close(fds[1]);
    std::string exe = writerPath().string(), t = table.string(), s = std::to_string(seed);
    execl(exe.c_str(), exe.c_str(), t.c_str(), s.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  close(fds[1]);
  std::string out;
  char buf[4096];
  ssize_t n;
  // The delay counts from "ready", so that a slow start on a loaded machine still leaves the
  // writer time to work.
  while (out.find("ready\n") == std::string::npos && (n = read(fds[0], buf, sizeof buf)) > 0)
    out.append(buf, static_cast<size_t>(n));
  std::this_thread::sleep_for(delay);
  kill(pid, SIGKILL);
  int status = 0;
  waitpid(pid, &status, 0);
  while ((n = read(fds[0], buf, sizeof buf)) > 0) out.append(buf, static_cast<size_t>(n));
  close(fds[0]);
  if (WIFEXITED(status))
    throw std::runtime_error("writer ended by itself, status " + std::to_string(WEXITSTATUS(status)));
  return out;
}

struct Expected {
  uint32_t ver = 0;
  bool deleted = false;
  std::string name, note, more;
};

Expected fresh(uint32_t id, uint32_t ver, bool deleted) {
  return {ver, deleted, vx::crashplan::name(id, ver), vx::crashplan::text('N', id, ver),
          vx::crashplan::text('M', id, ver)};
}

std::string padded(const std::string& s, size_t w) { return s + std::string(w - s.size(), ' '); }

TEST(CrashSafety, KilledWriterLeavesEveryCompletedChange) {
  ASSERT_TRUE(fs::exists(writerPath())) << writerPath() << " is not built";
  ScratchDir dir;
  const fs::path table = dir / "crash.dbf";
  Table::create(table, vx::crashplan::fields());

  std::map<uint32_t, Expected> model;
  std::mt19937 rng(12345);
  int changesSeen = 0, inFlightSeen = 0;
  for (int run = 0; run < 20; ++run) {
    auto delay = std::chrono::milliseconds(2 + rng() % 30);
    std::string out = runAndKill(table, 1000 + run, delay);

    // Completed changes go into the model; the last begun one is under way.
    std::istringstream lines(out);
    std::string line, pending;
    while (std::getline(lines, line)) {
      std::istringstream w(line);
      std::string phase, what;
      w >> phase >> what;
      if (phase == "begin") {
        pending = line.substr(6);
        continue;
      }
      if (phase != "done") continue;
      pending.clear();
      ++changesSeen;
      uint32_t a = 0, b = 0;
      w >> a >> b;
      if (what == "append") model[a] = fresh(a, 0, false);
      else if (what == "edit") model[a] = fresh(a, b, model[a].deleted);
      else if (what == "delete") model[a].deleted = b != 0;
    }
    // A "begin" cut off before its newline says nothing; one that arrived names the change.
    std::string pWhat;
    uint32_t pa = 0, pb = 0;
    if (!pending.empty()) {
      std::istringstream w(pending);
      w >> pWhat >> pa >> pb;
      ++inFlightSeen;
    }

    auto t = Table::open(table, true);
    const int id = t->requireField("ID"), ver = t->requireField("VER"), name = t->requireField("NAME");
    const int note = t->requireField("NOTE"), more = t->requireField("MORE");
    uint32_t count = t->recordCount();
    bool appendInFlight = pWhat == "append" && pa == model.size() + 1;
    ASSERT_TRUE(count == model.size() || (appendInFlight && count == model.size() + 1))
        << "run " << run << ": " << count << " records, " << model.size() << " completed appends";
    for (uint32_t r = 1; r <= count; ++r) {
      SCOPED_TRACE("run " + std::to_string(run) + ", record " + std::to_string(r));
      Record rec = t->record(r);
      for (int f : {note, more}) ASSERT_FALSE(rec.memoError(f)) << *rec.memoError(f);
      Expected actual{static_cast<uint32_t>(rec.field(ver).num()), rec.deleted(), rec.field(name).str(),
                      rec.field(note).str(), rec.field(more).str()};
      EXPECT_EQ(rec.field(id).num(), r);
      if (r > model.size()) {  // the append under way, complete
        Expected e = fresh(r, 0, false);
        EXPECT_EQ(actual.ver, 0u);
        EXPECT_EQ(actual.name, padded(e.name, 40));
        EXPECT_EQ(actual.note, e.note);
        EXPECT_EQ(actual.more, e.more);
        model[r] = e;
        continue;
      }
      Expected& m = model[r];
      bool target = (pWhat == "edit" || pWhat == "delete") && pa == r;
      if (target && pWhat == "edit") {
        Expected n = fresh(r, pb, m.deleted);
        EXPECT_TRUE(actual.ver == m.ver || actual.ver == n.ver);
        EXPECT_TRUE(actual.name == padded(m.name, 40) || actual.name == padded(n.name, 40));
        EXPECT_TRUE(actual.note == m.note || actual.note == n.note);
        EXPECT_TRUE(actual.more == m.more || actual.more == n.more);
        EXPECT_EQ(actual.deleted, m.deleted);
        // Whatever of the change arrived is what later runs build on.
        m.name = actual.name == padded(n.name, 40) ? n.name : m.name;
        m.ver = actual.ver;
        m.note = actual.note;
        m.more = actual.more;
        continue;
      }
      if (target && pWhat == "delete") {
        EXPECT_TRUE(actual.deleted == m.deleted || actual.deleted == (pb != 0));
        m.deleted = actual.deleted;
      }
      EXPECT_EQ(actual.ver, m.ver);
      EXPECT_EQ(actual.name, padded(m.name, 40));
      EXPECT_EQ(actual.note, m.note);
      EXPECT_EQ(actual.more, m.more);
      EXPECT_EQ(actual.deleted, m.deleted);
    }
    if (::testing::Test::HasFailure()) break;
  }
  EXPECT_GT(changesSeen, 20) << "the writer hardly ran; the test proves little";
  RecordProperty("changes", changesSeen);
  RecordProperty("inFlight", inFlightSeen);
}

#else
TEST(CrashSafety, KilledWriterLeavesEveryCompletedChange) { GTEST_SKIP() << "needs fork()"; }
#endif

}  // namespace
