// The plain-text editor window of the platform services: a modal window on one text file,
// which is written only when the user saves. The file is Windows text (code page 1252, CR LF
// line ends), as the notes file of earlier versions is.
#pragma once

#include <QDialog>
#include <QString>

#include "data/services.h"

class QPlainTextEdit;
class QPushButton;

namespace vx::kit {

class NotesEditor : public QDialog {
  Q_OBJECT
 public:
  NotesEditor(QString path, data::MessageBoxes& messages, QWidget* parent = nullptr);

  QPlainTextEdit* editor() const { return edit_; }
  // Writes the text to the file; false (after saying why) when it cannot.
  bool save();

 protected:
  void closeEvent(QCloseEvent* e) override;
  void reject() override;

 private:
  bool maySave();  // asks about unsaved changes; false: stay open
  QString path_;
  data::MessageBoxes& messages_;
  QPlainTextEdit* edit_;
  QPushButton* saveButton_;
  bool closing_ = false;
};

}  // namespace vx::kit
