// The export and import screens' file choice: the dialogs they show and the rules by which a
// chosen name is refused or accepted. The screens and vxtool share these, so the refusals
// (the open label file, an existing file, a missing file) hold wherever a file is chosen.
#pragma once

#include <optional>
#include <string>

#include "data/file_system.h"
#include "data/services.h"

namespace vx::interchange {

enum class ExportFormat { LabelFile, FullText, Summary, DarwinCore };
// The code page of the text formats: Windows-1252 as the tables store it (the default), or
// UTF-8 with a byte order mark, which spreadsheets and other programs of today read.
enum class TextEncoding { Windows1252, Utf8 };
enum class ImportFormat { LabelFile, Text };

// --- The export screen "vxexport" ----------------------------------------------------------
inline constexpr const char* kExportCaption = "Export Vellox for Windows File Utility";
inline constexpr const char* kExportInstructions =
    "File export is based on the current print criteria.  You may export a file as a subfile in "
    "Vellox for Windows format (*.vxw/*.fpt) , a tab-delimited text file (*.csv format) or "
    "tab-delimited summary file.";
inline constexpr const char* kExportFormatCaptions[] = {"VXWin Format (*.vxw)", "Tab-delimited Text (*.txt)",
                                                        "Summary Tab-delimited Text (*.txt)",
                                                        "Darwin Core Archive (*.zip)"};
inline constexpr const char* kEncodingCaptions[] = {"Windows-1252 (ANSI)", "UTF-8"};
inline constexpr const char* kExportPrompt = "Export file";
inline constexpr const char* kExportOpenFileWarning =
    "Warning! You can not export to your currently open Vellox for Windows file (*.vxw).";
inline constexpr const char* kExportExistsTitle = "WARNING! FILE EXISTS!";

// --- The import screen "vximport" ----------------------------------------------------------
inline constexpr const char* kImportCaption = "Import Vellox for Windows File Utility";
inline constexpr const char* kImportInstructions =
    "Import a Vellox for Windows file (*.vxw/*.fpt) or tab-delimited file (*.txt) into your "
    "currently open file.  To import an MS-Excel file, first export to tab-delimited.";
inline constexpr const char* kImportFormatCaptions[] = {"VXWin Format (*.vxw)", "Tab-delimited Text (*.txt)"};
inline constexpr const char* kImportWarning =
    "WARNING!  Tab-delimited files should have a header line with field names.  Only fields that "
    "match Vellox field names will import.";
inline constexpr const char* kImportPrompt = "Import file";
inline constexpr const char* kImportOpenFileWarning =
    "Warning! You can not import your currently open Vellox for Windows file (*.vxw).";
inline constexpr const char* kImportMissing = "Warning! The file you have chosen does not exist.";
inline constexpr const char* kImportMissingTitle = "WARNING! FILE DOES NOT EXIST!";

// --- Both ----------------------------------------------------------------------------------
inline constexpr const char* kChooseFile = "Choose File!";
inline constexpr const char* kWarningTitle = "WARNING!";
inline constexpr const char* kVxwDialogTitle =
    "Enter a new name or select and overwrite an existing *.vxw file.";
inline constexpr const char* kTxtDialogTitle = "Enter a new name or select an existing *.txt file.";
inline constexpr const char* kZipDialogTitle = "Enter a new name or select an existing *.zip file.";

// "Warning! The file you have chosen exists. Do you want to overwrite " + path + "?"
std::string ExportExistsQuestion(const std::string& path);

// BaseDir + "export" + separator: where the text exports are offered.
std::string ExportDirectory(const std::string& BaseDir, data::PathStyle style = data::PathStyle::native());
// Creates it when it does not exist; false when it cannot be made.
bool EnsureExportDirectory(const std::string& dir);

// The dialog of Choose File!: for label files in BaseDataDir, listing ".vxw"; for text in the
// export directory (export) or BaseDataDir (import), listing ".txt".
data::FileDialogRequest ExportFileRequest(ExportFormat format, const std::string& BaseDataDir,
                                          const std::string& exportDir);
data::FileDialogRequest ImportFileRequest(ImportFormat format, const std::string& BaseDataDir);

// Whether `path` names the open label file BaseDataDir + MnVelloxFile + ".vxw" (letter case
// ignored, or the same file under another spelling) or, as the file it would replace, one of
// its memo and index files. For a label-file export the copy's own memo and index files count
// too: "mylabels.dbf" would write its memos into the open file's "mylabels.fpt".
bool NamesOpenLabelFile(const std::string& path, const std::string& BaseDataDir,
                        const std::string& MnVelloxFile, bool asLabelFile);

// The export screen's test of the name the dialog returned. Returns the accepted path, or
// nullopt when the choice is cleared: no name; the open label file (a box says so); an
// existing file the user does not agree to replace. A name typed without an extension gets
// the format's (".vxw" or ".txt").
std::optional<std::string> AcceptExportFile(const std::optional<std::string>& chosen, ExportFormat format,
                                            const std::string& BaseDataDir, const std::string& MnVelloxFile,
                                            data::Services& services);

// The import screen's test: no name; the open label file; a file that does not exist (a box
// says so for the last two). Returns the accepted path or nullopt.
std::optional<std::string> AcceptImportFile(const std::optional<std::string>& chosen,
                                            const std::string& BaseDataDir, const std::string& MnVelloxFile,
                                            data::Services& services);

}  // namespace vx::interchange
