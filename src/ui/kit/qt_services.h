// The platform services of data/services.h on Qt: message boxes, the file dialog with its New
// button, the status window, progress, the notes editor, the URL opener and the two small
// screens of the label-file choice (vxwnewfile, vxnofile).
#pragma once

#include <QPointer>
#include <QString>
#include <memory>

#include "data/services.h"

class QDialog;
class QLabel;
class QProgressDialog;
class QWidget;

namespace vx::kit {

// The title of message boxes that are given none.
inline constexpr const char* kDefaultMessageTitle = "Vellox for Windows";

class QtServices : public data::MessageBoxes,
                   public data::FileDialogs,
                   public data::StatusWindow,
                   public data::Progress,
                   public data::TextEditor,
                   public data::UrlOpener,
                   public data::FileScreens {
 public:
  // `parent`: the window the boxes and dialogs belong to (the main window); may be null.
  explicit QtServices(QWidget* parent = nullptr);
  ~QtServices() override;
  QtServices(const QtServices&) = delete;
  QtServices& operator=(const QtServices&) = delete;

  data::Services& services() { return all_; }
  void setParent(QWidget* parent) { parent_ = parent; }

  data::Button ask(const std::string& text, const std::string& title, data::Icon icon, data::Buttons buttons,
                   std::optional<data::Button> defaultButton = std::nullopt) override;
  std::optional<std::string> openFile(const data::FileDialogRequest& request) override;
  void showStatus(const std::string& text) override;
  void clearStatus() override;
  void beginProgress(const std::string& text, long total, bool cancellable = false) override;
  bool stepProgress(long done) override;
  void endProgress() override;
  void editFile(const std::string& path) override;
  void openUrl(const std::string& url) override;
  std::string vxwnewfile(const std::string& BaseDataDir) override;
  void vxnofile() override;

 private:
  QPointer<QWidget> parent_;
  QPointer<QLabel> status_;
  QPointer<QProgressDialog> progress_;
  data::Services all_{*this, *this, *this, *this, *this, *this, *this};
};

}  // namespace vx::kit
