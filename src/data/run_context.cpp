#include "data/run_context.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "xbase/cp1252.h"
#include "xbase/file_io.h"
#include "xbase/strings.h"

namespace vx::data {

namespace {

// Shared by the data and the RTF directory: the documents folder's own directory wins, then
// the one beside the installation, then the one inside it, then the installation itself.
std::string resolveBeside(const std::string& BaseDir, const std::optional<std::string>& docs,
                          const std::string& docsName, const std::string& besideSuffix,
                          const std::string& inside, const FileSystem& fs, PathStyle style) {
  const std::string sep(1, style.separator);
  if (docs) {
    std::string inDocs = *docs + docsName + sep;
    if (fs.isDirectory(inDocs)) return inDocs;
  }
  std::string dir = BaseDir + inside + sep;
  // The length test keeps a bare separator (the root) from becoming "_data".
  if (BaseDir.size() > 2 && style.isSeparator(BaseDir.back())) {
    dir = BaseDir.substr(0, BaseDir.size() - 1) + besideSuffix + sep;
    // A second installation "vxwin2" shares the data of the first.
    dir = xbase::strtran(dir, sep + "vxwin2", sep + "vxwin");
  }
  if (fs.isDirectory(dir)) return dir;
  dir = BaseDir + inside + sep;
  if (fs.isDirectory(dir)) return dir;
  return BaseDir;
}

}  // namespace

StartupInputs SystemStartupInputs(std::vector<std::string> args, std::string programPath) {
  StartupInputs in;
  in.args = std::move(args);
  in.programPath = std::move(programPath);
  in.env = [](const std::string& name) -> std::optional<std::string> {
    const char* v = std::getenv(name.c_str());
    if (!v) return std::nullopt;
    return std::string(v);
  };
#ifdef _WIN32
  std::error_code ec;
  in.currentDrive = xbase::pathToUtf8(std::filesystem::current_path(ec).root_name());
#endif
  in.fs = &RealFileSystem();
  in.style = PathStyle::native();
  return in;
}

std::string DeriveBaseDir(const std::string& programPath, PathStyle style) {
  // Windows file names ignore letter case and the old program compared them lower-cased; on a
  // case-sensitive system lower-casing would name directories that do not exist.
  const std::string path = style.windows ? xbase::cp1252::lower(programPath) : programPath;
  if (path.size() < 5) return {};
  for (std::size_t i = path.size() - 4; i-- > 0;) {
    if (style.isSeparator(path[i]) && path.compare(i + 1, 3, "prg") == 0 && style.isSeparator(path[i + 4]))
      return path.substr(0, i + 1);
  }
  return {};
}

std::string BaseDirFromArgument(const std::string& arg, PathStyle style) { return style.withSeparator(arg); }

std::optional<std::string> DocumentsDir(const StartupInputs& in) {
  auto get = [&](const char* name) -> std::string {
    if (!in.env) return {};
    return in.env(name).value_or(std::string());
  };
  if (in.style.windows) return in.currentDrive + get("HOMEPATH") + "\\My Documents\\";
  std::string home = get("HOMEPATH");
  if (home.empty()) home = get("HOME");
  if (home.empty()) return std::nullopt;
  return in.style.withSeparator(home) + "Documents" + in.style.separator;
}

std::string ResolveDataDir(const std::string& BaseDir, const std::optional<std::string>& docs,
                           const FileSystem& fs, PathStyle style) {
  return resolveBeside(BaseDir, docs, "vxwin_data", "_data", "data", fs, style);
}

std::string ResolvePrintRTFDir(const std::string& BaseDir, const std::optional<std::string>& docs,
                               const FileSystem& fs, PathStyle style) {
  return resolveBeside(BaseDir, docs, "vxwin_printrtf", "_printrtf", "printrtf", fs, style);
}

RunContext ComputeRunContext(const StartupInputs& in) {
  const FileSystem& fs = in.fs ? *in.fs : RealFileSystem();
  const PathStyle style = in.style;
  const std::string sep(1, style.separator);
  RunContext ctx;
  ctx.BaseDir =
      !in.args.empty() ? BaseDirFromArgument(in.args[0], style) : DeriveBaseDir(in.programPath, style);
  if (in.args.size() >= 2) ctx.MnVelloxFile = in.args[1];
  ctx.BasePrgDir = ctx.BaseDir + "prg" + sep;
  ctx.BasePDataDir = ctx.BaseDir + "pdata" + sep;
  ctx.BasePrtDir = ctx.BaseDir + "print" + sep;
  const std::optional<std::string> docs = DocumentsDir(in);
  ctx.BaseDataDir = ResolveDataDir(ctx.BaseDir, docs, fs, style);
  ctx.BasePrintRTFDir = ResolvePrintRTFDir(ctx.BaseDir, docs, fs, style);
  return ctx;
}

}  // namespace vx::data
