// The refusals of the export and import screens' file choice, shared with vxtool.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

#include "data/scripted_services.h"
#include "interchange/file_choice.h"
#include "interchange_util.h"

namespace vx::interchange {
namespace {

namespace fs = std::filesystem;

class FileChoice : public ::testing::Test {
 protected:
  // The three mylabels files stand for the open label file with its memo and index; old.txt and
  // other.vxw are existing files that are not open.
  void SetUp() override {
    fs::create_directories(tmp / "data");
    for (const char* f : {"mylabels.vxw", "mylabels.fpt", "mylabels.cdx", "old.txt", "other.vxw"})
      test::writeFile(tmp / "data" / f, "x");
  }
  // Ends in a slash because in() appends the bare file name to it.
  std::string data() const { return tmp.dir() + "data/"; }
  std::string in(const std::string& name) const { return data() + name; }

  test::ScratchDir tmp;
  data::ScriptedServices ui;
};

TEST_F(FileChoice, ExportRefusesTheOpenLabelFileInAnyLetterCase) {
  // The last name has no extension: it is refused too, since a label-file export would turn it
  // into mylabels.vxw.
  for (const char* name : {"mylabels.vxw", "MyLabels.VXW", "MYLABELS.vxw", "mylabels"}) {
    SCOPED_TRACE(name);
    // Hides the fixture's ui so that the message count starts at zero for each name.
    data::ScriptedServices ui;
    EXPECT_EQ(AcceptExportFile(in(name), ExportFormat::LabelFile, data(), "mylabels", ui.services()),
              std::nullopt);
    // mylabels.vxw exists, yet there is one message only: the refusal comes instead of the
    // overwrite question.
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0].text, kExportOpenFileWarning);
    EXPECT_EQ(ui.messages[0].title, "WARNING!");
    EXPECT_EQ(ui.messages[0].icon, data::Icon::Error);
  }
  // The same file reached another way, and the memo and index files it would overwrite.
  for (const std::string& path : {data() + "./mylabels.vxw", in("mylabels.fpt"), in("MyLabels.CDX")}) {
    // The format is full text here, so the refusal does not depend on exporting a label file.
    data::ScriptedServices ui;
    EXPECT_EQ(AcceptExportFile(path, ExportFormat::FullText, data(), "mylabels", ui.services()), std::nullopt)
        << path;
    EXPECT_EQ(ui.messages.size(), 1u) << path;
  }
  // A label-file copy named mylabels.dbf would write its memos into mylabels.fpt.
  EXPECT_EQ(AcceptExportFile(in("mylabels.dbf"), ExportFormat::LabelFile, data(), "mylabels", ui.services()),
            std::nullopt);
}

TEST_F(FileChoice, ExportAsksBeforeReplacingAFile) {
  // Answers are used in order: No makes the first call return nullopt, Yes makes the second return
  // the path.
  ui.answer(data::Button::No).answer(data::Button::Yes);
  EXPECT_EQ(AcceptExportFile(in("old.txt"), ExportFormat::Summary, data(), "mylabels", ui.services()),
            std::nullopt);
  EXPECT_EQ(AcceptExportFile(in("old.txt"), ExportFormat::Summary, data(), "mylabels", ui.services()),
            in("old.txt"));
  ASSERT_EQ(ui.messages.size(), 2u);
  const auto& m = ui.messages[0];
  EXPECT_EQ(m.text,
            "Warning! The file you have chosen exists. Do you want to overwrite " + in("old.txt") + "?");
  EXPECT_EQ(m.title, "WARNING! FILE EXISTS!");
  EXPECT_EQ(m.icon, data::Icon::Error);
  EXPECT_EQ(m.buttons, data::Buttons::YesNo);
  // No is the default, so a hasty Enter does not overwrite the file.
  EXPECT_EQ(m.defaultButton, data::Button::No);
}

TEST_F(FileChoice, ExportAcceptsANewNameAndGivesItTheFormatsExtension) {
  // With no path there is nothing to accept, and the user is told nothing.
  EXPECT_EQ(AcceptExportFile(std::nullopt, ExportFormat::LabelFile, data(), "mylabels", ui.services()),
            std::nullopt);
  EXPECT_EQ(AcceptExportFile(in("subset"), ExportFormat::LabelFile, data(), "mylabels", ui.services()),
            in("subset.vxw"));
  EXPECT_EQ(AcceptExportFile(in("list"), ExportFormat::FullText, data(), "mylabels", ui.services()),
            in("list.txt"));
  // No file open: nothing to protect.
  EXPECT_EQ(AcceptExportFile(in("new.vxw"), ExportFormat::LabelFile, data(), "", ui.services()),
            in("new.vxw"));
  EXPECT_TRUE(ui.messages.empty());
}

TEST_F(FileChoice, ImportRefusesTheOpenFileAndMissingFiles) {
  // The file on disk is in lower case, so this must match the open name regardless of case, or it
  // would be reported as missing.
  EXPECT_EQ(AcceptImportFile(in("MYLABELS.VXW"), data(), "mylabels", ui.services()), std::nullopt);
  EXPECT_EQ(AcceptImportFile(in("missing.txt"), data(), "mylabels", ui.services()), std::nullopt);
  EXPECT_EQ(AcceptImportFile(std::nullopt, data(), "mylabels", ui.services()), std::nullopt);
  EXPECT_EQ(AcceptImportFile(in("other.vxw"), data(), "mylabels", ui.services()), in("other.vxw"));
  // Four calls give two messages: the absent path and the accepted file add none.
  ASSERT_EQ(ui.messages.size(), 2u);
  EXPECT_EQ(ui.messages[0].text,
            "Warning! You can not import your currently open Vellox for Windows file (*.vxw).");
  EXPECT_EQ(ui.messages[0].title, "WARNING!");
  EXPECT_EQ(ui.messages[1].text, "Warning! The file you have chosen does not exist.");
  EXPECT_EQ(ui.messages[1].title, "WARNING! FILE DOES NOT EXIST!");
  EXPECT_EQ(ui.messages[1].icon, data::Icon::Error);
}

TEST_F(FileChoice, Dialogs) {
  data::FileDialogRequest e = ExportFileRequest(ExportFormat::FullText, data(), "/base/export/");
  EXPECT_EQ(e.types, std::vector<std::string>{"txt"});
  EXPECT_EQ(e.prompt, "Export file");
  EXPECT_EQ(e.title, "Enter a new name or select an existing *.txt file.");
  EXPECT_EQ(e.startDirectory, "/base/export/");
  EXPECT_TRUE(e.allowNewName);
  data::FileDialogRequest v = ExportFileRequest(ExportFormat::LabelFile, data(), "/base/export/");
  EXPECT_EQ(v.title, "Enter a new name or select and overwrite an existing *.vxw file.");
  // A label-file export starts in the data directory and passes over the export directory given,
  // unlike the text export above.
  EXPECT_EQ(v.startDirectory, data());
  data::FileDialogRequest i = ImportFileRequest(ImportFormat::Text, data());
  EXPECT_EQ(i.prompt, "Import file");
  EXPECT_EQ(i.startDirectory, data());
  EXPECT_FALSE(i.allowNewName);
  // The separator follows the path style passed in, not the system the test runs on.
  EXPECT_EQ(ExportDirectory("/base/", data::PathStyle::posix()), "/base/export/");
  EXPECT_EQ(ExportDirectory("c:\\vxwin\\", data::PathStyle::windowsStyle()), "c:\\vxwin\\export\\");
  // SetUp makes only data/, so the call itself has to create this directory.
  EXPECT_TRUE(EnsureExportDirectory(tmp.dir() + "export/"));
  EXPECT_TRUE(fs::is_directory(tmp / "export"));
}

}  // namespace
}  // namespace vx::interchange
