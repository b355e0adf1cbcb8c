/*
 * Converts between Qt strings and the core's Windows-1252 bytes by way of UTF-8, and between Qt
 * strings and native path bytes through QFile's file-name encoding.
 */
#include "app/qt_text.h"

#include <QFile>

#include "xbase/cp1252.h"

namespace vx::app {

QString fromCore(const std::string& text) {
  return QString::fromStdString(xbase::cp1252::toUtf8(text));
}

std::optional<std::string> toCore(const QString& text, QString* badChar) {
  std::string bad;
  std::optional<std::string> out = xbase::cp1252::fromUtf8(text.toStdString(), &bad);
  // badChar may be null, and it is written only when the conversion fails; after a success it
  // keeps its old value.
  if (!out && badChar) *badChar = QString::fromStdString(bad);
  return out;
}

QString unstorableCharMessage(const QString& badChar) {
  return QStringLiteral(
             "The character \"%1\" cannot be stored: Vellox files hold only the characters of "
             "the Windows-1252 code page. Please type it another way.")
      .arg(badChar);
}

QString fromNativePath(const std::string& path) { return QFile::decodeName(path.c_str()); }
std::string toNativePath(const QString& path) { return QFile::encodeName(path).toStdString(); }

}  // namespace vx::app
