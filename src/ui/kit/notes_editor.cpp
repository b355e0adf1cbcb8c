/*
 * Edits one text file in a modal dialog. The constructor loads the file into the edit box and
 * clears its modified mark; save() converts the text back and replaces the file, clearing the mark
 * only on success. Both ways out, the close event and Escape, go through maySave(), which relies
 * on that mark to decide whether to ask.
 */
#include "ui/kit/notes_editor.h"

#include <QCloseEvent>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSaveFile>
#include <QShortcut>
#include <QVBoxLayout>

#include "ui/kit/qt_text.h"

namespace vx::kit {

NotesEditor::NotesEditor(QString path, data::MessageBoxes& messages, QWidget* parent)
    : QDialog(parent), path_(std::move(path)), messages_(messages) {
  setObjectName(QStringLiteral("NotesEditor"));
  setWindowTitle(QFileInfo(path_).fileName());
  setModal(true);
  resize(760, 560);
  edit_ = new QPlainTextEdit(this);
  edit_->setObjectName(QStringLiteral("txtNotes"));
  QFont mono(QStringLiteral("Courier New"));
  mono.setStyleHint(QFont::Monospace);
  mono.setPointSize(10);
  edit_->setFont(mono);
  saveButton_ = new QPushButton(QStringLiteral("&Save"), this);
  auto* closeButton = new QPushButton(QStringLiteral("&Close"), this);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(saveButton_);
  buttons->addWidget(closeButton);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(edit_);
  layout->addLayout(buttons);
  connect(saveButton_, &QPushButton::clicked, this, [this] { save(); });
  connect(closeButton, &QPushButton::clicked, this, [this] { close(); });
  auto* ctrlS = new QShortcut(QKeySequence::Save, this);
  connect(ctrlS, &QShortcut::activated, this, [this] { save(); });

  QFile f(path_);
  if (f.open(QIODevice::ReadOnly)) {
    QString text = fromCore(f.readAll().toStdString());
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    edit_->setPlainText(text);
  }
  edit_->document()->setModified(false);
}

bool NotesEditor::save() {
  QString text = edit_->toPlainText();
  // toPlainText() gives bare line feeds; the file's CR LF ends are put back before the conversion.
  text.replace('\n', QStringLiteral("\r\n"));
  std::optional<std::string> bytes = toCore(text);
  if (!bytes) {
    messages_.tell(unstorableCharMessage(text), "Notes", data::Icon::Error);
    return false;
  }
  // QSaveFile writes to a temporary file and commit() renames it over the old one, so a failed
  // write leaves the old notes whole.
  QSaveFile f(path_);
  if (!f.open(QIODevice::WriteOnly) ||
      f.write(bytes->data(), static_cast<qint64>(bytes->size())) != static_cast<qint64>(bytes->size()) ||
      !f.commit()) {
    messages_.tell(
        toCore("The notes could not be saved to " + QDir::toNativeSeparators(path_) + ": " + f.errorString())
            .value_or("The notes could not be saved."),
        "Notes", data::Icon::Error);
    return false;
  }
  edit_->document()->setModified(false);
  return true;
}

bool NotesEditor::maySave() {
  if (!edit_->document()->isModified()) return true;
  const data::Button b =
      messages_.ask(toCore("Save the changes to " + QFileInfo(path_).fileName() + "?").value_or("Save?"),
                    "Notes", data::Icon::Question, data::Buttons::YesNoCancel);
  if (b == data::Button::Cancel) return false;
  // A failed save gives false too, so the dialog stays open and the text is not lost.
  if (b == data::Button::Yes) return save();
  return true;
}

void NotesEditor::closeEvent(QCloseEvent* e) {
  // closing_ means that reject() already has the user's answer. After a No the document is still
  // modified, so calling maySave() again would repeat the question.
  if (closing_ || maySave()) {
    e->accept();
    // The base version is named because this class's own reject() would ask a second time.
    QDialog::reject();
  } else {
    e->ignore();
  }
}

void NotesEditor::reject() {
  // Escape: as the close box.
  if (maySave()) {
    closing_ = true;
    QDialog::reject();
  }
}

}  // namespace vx::kit
