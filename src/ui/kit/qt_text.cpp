/*
 * Converts strings between the core and Qt, going through UTF-8 for text. fromCore() has no
 * failure result, while toCore() gives nothing when a character has no 1252 byte. A caller can
 * then pass the same text to unstorableCharMessage(), which finds the first such character again
 * by trying them one at a time.
 */
#include "ui/kit/qt_text.h"

#include <QFile>
#include <filesystem>

#include "xbase/cp1252.h"
#include "xbase/file_io.h"

namespace vx::kit {

QString fromCore(const std::string& text) { return QString::fromStdString(xbase::cp1252::toUtf8(text)); }

std::optional<std::string> toCore(const QString& text, QString* badChar) {
  std::string bad;
  std::optional<std::string> out = xbase::cp1252::fromUtf8(text.toStdString(), &bad);
  if (!out && badChar) *badChar = QString::fromStdString(bad);
  return out;
}

std::string unstorableCharMessage(const QString& text) {
  // UCS-4 has one entry per character, so a character beyond the 16-bit range is tried whole, not
  // as two halves, and counts once in the position.
  const QList<uint> chars = text.toUcs4();
  qsizetype at = 0;
  for (; at < chars.size(); ++at)
    if (!xbase::cp1252::fromUtf8(
            QString::fromUcs4(reinterpret_cast<const char32_t*>(&chars[at]), 1).toStdString()))
      break;
  if (at == chars.size()) return "A character cannot be stored.";
  // The number is padded to four hex digits: 0x3A9 becomes U+03A9.
  const QString code = QStringLiteral("U+%1").arg(chars[at], 4, 16, QLatin1Char('0')).toUpper();
  QString where;
  if (chars.size() > 5) where = QStringLiteral(" (character %1 of %2)").arg(at + 1).arg(chars.size());
  return QStringLiteral(
             "The character %1%2 cannot be stored: Vellox files hold only the characters of "
             "the Windows-1252 code page. Please type it another way.")
      .arg(code, where)
      .toStdString();
}

// The core's path strings are UTF-8 on Windows too (it makes its paths from them through the
// wide form); elsewhere they are the file system's own bytes.
#ifdef _WIN32
QString fromNativePath(const std::string& path) {
  return QString::fromStdWString(xbase::pathFromUtf8(path).wstring());
}
std::string toNativePath(const QString& path) {
  return xbase::pathToUtf8(std::filesystem::path(path.toStdWString()));
}
#else
QString fromNativePath(const std::string& path) { return QFile::decodeName(path.c_str()); }
std::string toNativePath(const QString& path) { return QFile::encodeName(path).toStdString(); }
#endif

}  // namespace vx::kit
