/*
 * Turns the name a file dialog returned into a path the export or import may use, or into nothing.
 * The request builders describe the dialog; its answer then goes to the matching accept function,
 * which tests it against the open label file before looking at the disk. Refusals are told through
 * the message service and come back as an empty optional, so a caller has only one result to test.
 * Apart from creating the export directory, nothing here writes to disk.
 */
#include "interchange/file_choice.h"

#include <filesystem>
#include <system_error>

#include "xbase/file_case.h"
#include "xbase/file_io.h"

namespace vx::interchange {

namespace fsys = std::filesystem;

namespace {

bool fileExists(const fsys::path& p) {
  std::error_code ec;
  return fsys::exists(p, ec);
}

// Compares what the paths resolve to, so links count as the same file. With the error_code
// overload a path that does not exist gives false instead of an exception.
bool sameFile(const fsys::path& a, const fsys::path& b) {
  std::error_code ec;
  return fsys::equivalent(a, b, ec);
}

// The path without its extension, as text.
std::string stemPath(const std::string& path) {
  const fsys::path p = xbase::pathFromUtf8(path);
  // Only the last extension goes: "d/labels.v2.txt" gives "d/labels.v2".
  return xbase::pathToUtf8(p.parent_path() / p.stem());
}

}  // namespace

std::string ExportExistsQuestion(const std::string& path) {
  return "Warning! The file you have chosen exists. Do you want to overwrite " + data::PathText(path) + "?";
}

std::string ExportDirectory(const std::string& BaseDir, data::PathStyle style) {
  return BaseDir + "export" + style.separator;
}

bool EnsureExportDirectory(const std::string& dir) {
  std::error_code ec;
  if (fsys::is_directory(xbase::pathFromUtf8(dir), ec)) return true;
  fsys::create_directories(xbase::pathFromUtf8(dir), ec);
  // The directory is tested again because create_directories also returns false when it had
  // nothing to create, for example when another process made the directory in between.
  return fsys::is_directory(xbase::pathFromUtf8(dir), ec);
}

data::FileDialogRequest ExportFileRequest(ExportFormat format, const std::string& BaseDataDir,
                                          const std::string& exportDir) {
  data::FileDialogRequest r;
  const bool vxw = format == ExportFormat::LabelFile;
  const bool zip = format == ExportFormat::DarwinCore;
  r.types = {vxw ? "vxw" : zip ? "zip" : "txt"};
  r.prompt = kExportPrompt;
  r.title = vxw ? kVxwDialogTitle : zip ? kZipDialogTitle : kTxtDialogTitle;
  r.startDirectory = vxw ? BaseDataDir : exportDir;
  // Only an export may name a file that is not there yet; the import request leaves this at its
  // default.
  r.allowNewName = true;
  return r;
}

data::FileDialogRequest ImportFileRequest(ImportFormat format, const std::string& BaseDataDir) {
  data::FileDialogRequest r;
  const bool vxw = format == ImportFormat::LabelFile;
  r.types = {vxw ? "vxw" : "txt"};
  r.prompt = kImportPrompt;
  r.title = vxw ? kVxwDialogTitle : kTxtDialogTitle;
  r.startDirectory = BaseDataDir;
  return r;
}

bool NamesOpenLabelFile(const std::string& path, const std::string& BaseDataDir,
                        const std::string& MnVelloxFile, bool asLabelFile) {
  if (MnVelloxFile.empty() || path.empty()) return false;
  const std::string open = BaseDataDir + MnVelloxFile;
  const std::string stem = stemPath(path);
  for (const char* ext : {".vxw", ".fpt", ".cdx"}) {
    if (xbase::equalsNoCase(path, open + ext)) return true;
    // With "mylabels" open, a label-file export to "mylabels.txt" in the same directory has the
    // stem "mylabels", so it matches on the first pass; a text export to that name passes.
    if (asLabelFile && xbase::equalsNoCase(stem + ext, open + ext)) return true;
    // The same file under another spelling (a link, "./", another letter case on disk).
    std::optional<fsys::path> onDisk =
        xbase::findFileNoCase(xbase::pathFromUtf8(BaseDataDir), MnVelloxFile + ext);
    // A companion file that is not on disk cannot be reached under another spelling, so the text
    // comparisons above suffice for it.
    if (!onDisk) continue;
    if (sameFile(xbase::pathFromUtf8(path), *onDisk)) return true;
    if (asLabelFile && sameFile(xbase::pathFromUtf8(stem + ext), *onDisk)) return true;
  }
  return false;
}

std::optional<std::string> AcceptExportFile(const std::optional<std::string>& chosen, ExportFormat format,
                                            const std::string& BaseDataDir, const std::string& MnVelloxFile,
                                            data::Services& services) {
  if (!chosen || chosen->empty()) return std::nullopt;
  std::string path = *chosen;
  // The extension is added before the tests so that they see the final name: "mylabels" for a
  // label-file export is tested as "mylabels.vxw".
  if (xbase::pathFromUtf8(path).extension().empty())
    path += format == ExportFormat::LabelFile ? ".vxw" : format == ExportFormat::DarwinCore ? ".zip" : ".txt";
  if (NamesOpenLabelFile(path, BaseDataDir, MnVelloxFile, format == ExportFormat::LabelFile)) {
    services.messages.tell(kExportOpenFileWarning, kWarningTitle, data::Icon::Error);
    return std::nullopt;
  }
  if (fileExists(xbase::pathFromUtf8(path))) {
    data::Button b = services.messages.ask(ExportExistsQuestion(path), kExportExistsTitle, data::Icon::Error,
                                           data::Buttons::YesNo, data::Button::No);
    // Any answer other than Yes clears the choice.
    if (b != data::Button::Yes) return std::nullopt;
  }
  return path;
}

std::optional<std::string> AcceptImportFile(const std::optional<std::string>& chosen,
                                            const std::string& BaseDataDir, const std::string& MnVelloxFile,
                                            data::Services& services) {
  if (!chosen || chosen->empty()) return std::nullopt;
  // An import only reads the chosen file, so no companion names derived from its stem need
  // testing.
  if (NamesOpenLabelFile(*chosen, BaseDataDir, MnVelloxFile, false)) {
    services.messages.tell(kImportOpenFileWarning, kWarningTitle, data::Icon::Error);
    return std::nullopt;
  }
  std::error_code ec;
  // A directory is refused here as well, with the same message as a missing file.
  if (!fsys::is_regular_file(xbase::pathFromUtf8(*chosen), ec)) {
    services.messages.tell(kImportMissing, kImportMissingTitle, data::Icon::Error);
    return std::nullopt;
  }
  return *chosen;
}

}  // namespace vx::interchange
