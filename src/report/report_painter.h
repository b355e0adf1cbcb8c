// Painting a laid-out report (print/report_layout.h) with Qt.
//
// Everything is drawn in a logical space of 1200 units to the inch (kLogicalDpi), whatever the
// device: fonts get their size in those units, so text measures the same for the layout, the
// preview, a printer and a PDF, and the painter is scaled to the device once per page.
#pragma once

#include <QFont>
#include <QPainter>
#include <memory>
#include <string>

#include "print/report_layout.h"

namespace vx::report {

inline constexpr double kLogicalDpi = 1200.0;
// Report units (1/10,000 inch) to logical units and back.
inline double toLogical(double fru) { return fru * kLogicalDpi / print::report::kFruPerInch; }
inline double toFru(double logical) { return logical * print::report::kFruPerInch / kLogicalDpi; }

QFont qtFont(const print::report::Font& font);

// How an RTF document (a label of the "RTF" type) is measured and drawn: by the RTF renderer
// (rtf_documents.h), or by the plain one, which shows its text without its formatting.
class DocumentRenderer {
 public:
  virtual ~DocumentRenderer() = default;
  // Heights and rectangles in logical units.
  virtual double height(const std::string& rtf, double width) const = 0;
  virtual void paint(QPainter& painter, const std::string& rtf, const QRectF& rect) const = 0;
};
std::unique_ptr<DocumentRenderer> defaultDocumentRenderer();

class QtMeasure : public print::report::Measure {
 public:
  explicit QtMeasure(const DocumentRenderer& documents) : documents_(documents) {}
  double textHeight(const std::string& text, const print::report::Font& font, double width) const override;
  double documentHeight(const std::string& rtf, double width) const override;

 private:
  const DocumentRenderer& documents_;
};

// Paints page `index` of `layout` on a painter whose device is a whole sheet (full-page mode),
// `dpi` dots to the inch.
void paintPage(QPainter& painter, const print::report::Layout& layout, size_t index, double dpi,
               const DocumentRenderer& documents);

}  // namespace vx::report
