/*
 * Builds the run context of a command from the start-up inputs and the options --base, --data and
 * --file. The base directory is fed in before the context is computed, since other settings are
 * derived from it; the data directory and file name replace computed fields afterwards. An option
 * that is absent leaves the computed value alone, while an empty one is a UsageError.
 */
#include "cli/run_context_options.h"

#include <filesystem>
#include <system_error>

#include "data/file_system.h"
#include "data/open_choice.h"
#include "xbase/file_io.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace vx::cli {

namespace fs = std::filesystem;

namespace {

// Commands may change directory or hand the context to the screens; a relative directory
// would then name another place.
std::string absoluteDir(const std::string& dir, data::PathStyle style) {
  std::error_code ec;
  fs::path p = fs::absolute(xbase::pathFromUtf8(dir), ec);
  // If no absolute path can be made, the directory is used as given. The normalising that follows
  // works on the text alone, so it resolves ".." without following symbolic links.
  if (ec) p = xbase::pathFromUtf8(dir);
  return style.withSeparator(xbase::pathToUtf8(p.lexically_normal()));
}

bool endsWithVxw(const std::string& s) {
  // The length test comes first because size() - 4 would wrap around for a shorter string.
  return s.size() >= 4 && data::AsciiLower(s.substr(s.size() - 4)) == ".vxw";
}

}  // namespace

std::vector<Option> runContextOptions() {
  return {
      {"base", "DIR", "installation directory (default: the one vxtool is installed in)"},
      {"data", "DIR", "data directory of the label files (default: as the program finds it)"},
      {"file", "NAME", "active label file: a base name, or the path of a .vxw file"},
  };
}

std::vector<Option> withRunContextOptions(std::vector<Option> own) {
  for (Option& o : runContextOptions()) own.push_back(std::move(o));
  return own;
}

RunContextOverrides runContextOverrides(const Args& args) {
  return {args.value("base"), args.value("data"), args.value("file")};
}

data::RunContext resolveRunContext(const RunContextOverrides& o, const data::StartupInputs& in) {
  const data::PathStyle style = in.style;
  data::StartupInputs start = in;
  // Arguments already in the inputs are dropped, so --base, when given, is the only one the
  // computation sees.
  start.args.clear();
  if (o.base) {
    if (o.base->empty()) throw UsageError("--base needs a directory");
    start.args = {absoluteDir(*o.base, style)};
  }
  data::RunContext rc = data::ComputeRunContext(start);
  if (o.data) {
    if (o.data->empty()) throw UsageError("--data needs a directory");
    rc.BaseDataDir = absoluteDir(*o.data, style);
  }
  if (o.file) {
    const std::string& f = *o.file;
    if (f.empty()) throw UsageError("--file needs a name");
    if (style.lastSeparator(f) != std::string::npos || endsWithVxw(f)) {
      data::ChosenFile chosen = data::ChosenFileFromPath(f, style);
      // Applied after --data, so the directory of a picked file wins: "--data /x --file /d/a.vxw"
      // ends with the data directory /d/. Without a directory part, the earlier one stays.
      if (!chosen.directory.empty()) rc.BaseDataDir = absoluteDir(chosen.directory, style);
      rc.MnVelloxFile = chosen.name;
    } else {
      rc.MnVelloxFile = f;
    }
  }
  return rc;
}

std::string ownProgramPath() {
#ifdef _WIN32
  // The wide name, grown until it fits (a long installation path is not cut).
  std::wstring buf(MAX_PATH, L'\0');
  for (;;) {
    const DWORD n = GetModuleFileNameW(nullptr, buf.data(), static_cast<DWORD>(buf.size()));
    if (n == 0) return {};
    // A result equal to the buffer size means the name was cut, so the buffer doubles and the call
    // is repeated; a smaller one is the length without the terminating zero.
    if (n < buf.size()) return xbase::pathToUtf8(fs::path(buf.substr(0, n)));
    buf.resize(buf.size() * 2);
  }
#else
  std::error_code ec;
  fs::path p = fs::read_symlink("/proc/self/exe", ec);
  // An unreadable link gives an empty string, not an exception.
  return ec ? std::string() : xbase::pathToUtf8(p);
#endif
}

data::RunContext runContextFrom(const Args& args) {
  return resolveRunContext(runContextOverrides(args), data::SystemStartupInputs({}, ownProgramPath()));
}

}  // namespace vx::cli
