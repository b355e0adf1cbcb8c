// vxtool convert DOSFILE (--into NAME | --new NAME): the conversion of a DOS label file (menu
// choice 4). The two dialogs of the run are answered from the command line: the label-file
// dialog with NAME (an existing label file, or New and NAME typed on the new-file screen), the
// DOS file dialog with DOSFILE. The label file that received the records is the active file
// afterwards; vxtool prints it.
//
// Exit status 0 when the conversion ran; 1 when it stopped (a dialog's answer refused, a table
// that cannot be opened, a DOS file that cannot be read or converted).
#include <filesystem>
#include <memory>

#include "cli/commands.h"
#include "cli/interchange_cli.h"
#include "cli/run_context_options.h"
#include "cli/terminal_services.h"
#include "data/open_choice.h"
#include "interchange/dos_convert.h"
#include "xbase/cp1252.h"
#include "xbase/file_io.h"

namespace vx::cli {
namespace {

namespace fs = std::filesystem;

// The dialogs and the new-file screen of the run, answered from the command line.
class ConvertAnswers : public data::FileDialogs, public data::FileScreens {
 public:
  ConvertAnswers(std::optional<std::string> into, std::optional<std::string> newName, std::string dosFile,
                 data::FileScreens& terminal)
      : into_(std::move(into)),
        newName_(std::move(newName)),
        dosFile_(std::move(dosFile)),
        terminal_(terminal) {}

  std::optional<std::string> openFile(const data::FileDialogRequest& request) override {
    if (request.title == data::kLabelDialogTitle) {
      if (newName_) {
        std::string dir = request.startDirectory;
        if (!dir.empty() && dir.back() != '/' && dir.back() != '\\')
          dir += data::PathStyle::native().separator;
        return dir + data::kDialogNewName;
      }
      return into_;
    }
    if (request.title == interchange::kDosDialogTitle) return dosFile_;
    return std::nullopt;
  }
  std::string vxwnewfile(const std::string&) override { return newName_.value_or(""); }
  void vxnofile() override { terminal_.vxnofile(); }

 private:
  std::optional<std::string> into_, newName_;
  std::string dosFile_;
  data::FileScreens& terminal_;
};

int runConvert(const Args& args, Context& ctx) {
  const auto into = args.value("into");
  const auto newName = args.value("new");
  if (into.has_value() == newName.has_value())
    throw UsageError("give either --into NAME (an existing label file) or --new NAME");
  data::RunContext rc = runContextFrom(args);
  const bool json = args.flag("json");
  std::unique_ptr<TerminalServices> term = commandTerminal(json);
  if (args.flag("yes")) term->answerAll(data::Button::Yes);

  // --into takes a label file as --file does: a path, or a name in the data directory.
  std::optional<std::string> intoPath;
  if (into) {
    const bool isPath = xbase::pathFromUtf8(*into).has_parent_path() ||
                        data::AsciiLower(xbase::pathToUtf8(xbase::pathFromUtf8(*into).extension())) == ".vxw";
    intoPath = isPath ? xbase::pathToUtf8(fs::absolute(xbase::pathFromUtf8(*into)))
                      : rc.BaseDataDir + *into + ".vxw";
  }
  ConvertAnswers answers(intoPath, newName, xbase::pathToUtf8(fs::absolute(xbase::pathFromUtf8(args[0]))),
                         *term);
  TellingMessages messages(*term);
  data::Services& t = term->services();
  data::Services services{messages, answers, t.status, t.progress, t.editor, t.urls, answers};

  xbase::WorkAreas areas;
  const interchange::ConversionResult r = interchange::VelloxToWin(rc, areas, services);
  const bool ran = r.ok;
  InterchangeReport report;
  report.ok = ran;
  report.read = r.read;
  report.written = r.appended;
  report.skipped = r.skipped;
  report.skippedWhat = "marked deleted";
  report.file = r.labelFile;
  report.error = r.message;
  printReport(ctx, json, report);
  if (!ran && !messages.told && !r.message.empty())
    ctx.err << "vxtool convert: " << xbase::cp1252::toUtf8(r.message) << "\n";
  if (ran && !json && !rc.MnVelloxFile.empty())
    ctx.out << "active file: " << rc.BaseDataDir << rc.MnVelloxFile << ".vxw\n";
  return ran ? kOk : kFailure;
}

const Registrar reg({
    .name = "convert",
    .args = "DOSFILE",
    .summary = "Convert a DOS label file (.vxb) into a label file",
    .help = "Appends every record of DOSFILE that is not marked deleted, in record order, to an "
            "existing label file (--into NAME) or to a new one (--new NAME), splitting the DOS "
            "record's combined fields (infraspecific text, coordinates, elevation, collector). "
            "The DOS file is only read. NAME is a path to a .vxw file or a name in the data "
            "directory.",
    .options = withRunContextOptions({{"into", "NAME", "append to this existing label file"},
                                      {"new", "NAME", "create this label file and append to it"},
                                      {"yes", "", "answer Yes when asked to replace a file"},
                                      {"json", "", "print JSON"}}),
    .minArgs = 1,
    .maxArgs = 1,
    .run = runConvert,
});

}  // namespace
}  // namespace vx::cli
