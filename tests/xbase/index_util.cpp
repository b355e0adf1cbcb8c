/*
 * Supports the index tests with fixture copies, edits of single 32-bit fields, and two outside
 * programs run through a shell pipe. Tests copy a fixture into their own directory first and then
 * patch the copy, so the originals stay unchanged. The Perl readers pass a short script to one
 * shared runner and parse the lines it prints. A failed run reaches the caller as nullopt, while
 * the tool runner returns the exit status together with the output.
 */
#include "xbase/index_util.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>

#ifndef _WIN32
#include <sys/wait.h>
#endif

namespace vx::testutil {

// The environment variable wins over the path compiled in; set but empty, it counts as unset.
fs::path fixtures() {
  const char* env = std::getenv("VX_FIXTURES");
  return fs::path(env && *env ? env : VX_FIXTURES);
}

// Folds ASCII letters only, so the result does not depend on the locale and other bytes pass
// unchanged.
static std::string lower(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return s;
}

// Compares whole stems without regard to case: "labels" takes Labels.DBF and labels.cdx but not
// labels2.dbf. Each copy keeps the spelling of its source name.
std::vector<fs::path> copyFixture(const std::string& subdir, const std::string& stem, const fs::path& dir) {
  std::vector<fs::path> out;
  for (const auto& e : fs::directory_iterator(fixtures() / subdir)) {
    if (!e.is_regular_file()) continue;
    fs::path name = e.path().filename();
    if (lower(name.stem().string()) != lower(stem)) continue;
    fs::path to = dir / name;
    fs::copy_file(e.path(), to, fs::copy_options::overwrite_existing);
    // A copy can inherit a read-only mode from its fixture, and later patches would then fail.
    fs::permissions(to, fs::perms::owner_read | fs::perms::owner_write, fs::perm_options::add);
    out.push_back(to);
  }
  if (out.empty()) throw std::runtime_error("no fixture " + subdir + "/" + stem);
  return out;
}

// Builds the value from the highest byte down: bytes 34 12 00 00 give 0x1234. An offset past the
// end, or fewer than four bytes left, throws std::out_of_range.
uint32_t readU32(const fs::path& p, uint64_t offset) {
  std::string b = readBytes(p).substr(offset, 4);
  uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(b.at(static_cast<size_t>(i)));
  return v;
}

void patchU32(const fs::path& p, uint64_t offset, uint32_t v) {
  std::string b(4, '\0');
  for (int i = 0; i < 4; ++i) b[static_cast<size_t>(i)] = static_cast<char>(v >> (8 * i));
  patchBytes(p, offset, b);
}

// Highest byte first: 0x01020304 is stored as 01 02 03 04, where patchU32 stores 04 03 02 01.
void patchBE32(const fs::path& p, uint64_t offset, uint32_t v) {
  std::string b(4, '\0');
  for (int i = 0; i < 4; ++i) b[static_cast<size_t>(i)] = static_cast<char>(v >> (8 * (3 - i)));
  patchBytes(p, offset, b);
}

namespace {

// Nothing is special to a POSIX shell inside single quotes except the quote itself, so each one
// closes the string, adds an escaped quote and reopens it: it's becomes 'it'\''s'.
std::string shellQuote(const std::string& s) {
  std::string out = "'";
  for (char c : s) {
    if (c == '\'') out += "'\\''";
    else out += c;
  }
  return out + "'";
}

std::optional<std::string> runPerl(const std::string& script, const std::vector<std::string>& args) {
#ifdef _WIN32
  (void)script, (void)args, (void)shellQuote;
  return std::nullopt;  // no Perl for the Windows build
#else
  if (!fs::exists("/usr/bin/perl")) return std::nullopt;
  std::string cmd = "/usr/bin/perl -e " + shellQuote(script);
  for (const auto& a : args) cmd += " " + shellQuote(a);
  cmd += " 2>/dev/null";
  std::FILE* p = ::popen(cmd.c_str(), "r");
  if (!p) return std::nullopt;
  std::string out;
  char buf[4096];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  int status = ::pclose(p);
  // Output of a failed script may be cut short, so it is dropped whole.
  if (status != 0) return std::nullopt;
  return out;
#endif
}

std::string unhex(const std::string& h) {
  std::string out;
  for (size_t i = 0; i + 1 < h.size(); i += 2)
    out += static_cast<char>(std::stoi(h.substr(i, 2), nullptr, 16));
  return out;
}

}  // namespace

ToolRun runVxtool(const std::vector<std::string>& args) {
  ToolRun r;
#ifdef _WIN32
  // cmd.exe quoting: the arguments the tests pass hold no double quotes.
  std::string cmd = "\"\"" + (fs::path(VX_BINARY_DIR) / "src" / "cli" / "vxtool.exe").string() + "\"";
  for (const auto& a : args) cmd += " \"" + a + "\"";
  // The last quote closes the extra pair opened at the start; cmd.exe strips that outer pair and
  // leaves the inner quoting intact.
  cmd += " 2>&1\"";
  std::FILE* p = ::_popen(cmd.c_str(), "rb");
  if (!p) return r;
  char buf[4096];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) r.out.append(buf, n);
  r.status = ::_pclose(p);
  return r;
#else
  std::string cmd = shellQuote((fs::path(VX_BINARY_DIR) / "src" / "cli" / "vxtool").string());
  for (const auto& a : args) cmd += " " + shellQuote(a);
  cmd += " 2>&1";
  std::FILE* p = ::popen(cmd.c_str(), "r");
  if (!p) return r;
  char buf[4096];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) r.out.append(buf, n);
  const int status = ::pclose(p);
  // pclose returns a wait status, not the exit code, so it must be decoded; a process ended by a
  // signal keeps -1.
  if (status != -1 && WIFEXITED(status)) r.status = WEXITSTATUS(status);
  return r;
#endif
}

bool perlIndexAvailable() {
  // Perl is started once per process, and later calls reuse the answer.
  static const bool ok = runPerl("use XBase::Index; print qq(ok);", {}).value_or("") == "ok";
  return ok;
}

std::optional<std::vector<std::string>> perlTagNames(const fs::path& cdx) {
  // An index that can't be opened exits with 3, which runPerl turns into nullopt.
  auto out = runPerl(
      "use XBase::Index; my $i = XBase::Index->new($ARGV[0], type => q(C)) or exit 3;"
      "print join(qq(\\n), @{$i->{tags}}), qq(\\n);",
      {cdx.string()});
  if (!out) return std::nullopt;
  std::vector<std::string> names;
  std::istringstream in(*out);
  for (std::string line; std::getline(in, line);)
    if (!line.empty()) names.push_back(line);
  return names;
}

// Expressions and keys travel as hex because raw key bytes could hold blanks or newlines and break
// the line format. The first two lines are the key and FOR expressions, empty when undefined; each
// later line is one entry.
std::optional<PerlTag> perlReadTag(const fs::path& cdx, const std::string& tag, char type) {
  auto out = runPerl(
      "use XBase::Index; my $i = XBase::Index->new($ARGV[0], tag => $ARGV[1], type => $ARGV[2])"
      " or exit 3;"
      "print unpack(q(H*), $i->{key_string} // q()), qq(\\n);"
      "print unpack(q(H*), $i->{for_string} // q()), qq(\\n);"
      "$i->prepare_select;"
      "while (my ($k, $r) = $i->fetch) { print unpack(q(H*), $k), qq( $r\\n); }",
      {cdx.string(), tag, std::string(1, type)});
  if (!out) return std::nullopt;
  PerlTag t;
  std::istringstream in(*out);
  std::string line;
  if (!std::getline(in, line)) return std::nullopt;
  t.keyExpr = unhex(line);
  if (!std::getline(in, line)) return std::nullopt;
  t.forExpr = unhex(line);
  while (std::getline(in, line)) {
    // "41422020 7" splits into key "AB", once its trailing blanks are trimmed, and record 7.
    size_t sp = line.find(' ');
    if (sp == std::string::npos) continue;
    std::string key = unhex(line.substr(0, sp));
    while (!key.empty() && (key.back() == ' ' || key.back() == '\0')) key.pop_back();
    t.entries.emplace_back(key, static_cast<uint32_t>(std::stoul(line.substr(sp + 1))));
  }
  return t;
}

}  // namespace vx::testutil
