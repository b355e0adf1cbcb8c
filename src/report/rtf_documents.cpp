/*
 * Measures and paints RTF labels through render::RtfLayout, converting between logical units and
 * twips. Both height and paint get their layout from layoutOf, which keeps finished ones by width
 * and text, so painting at the measured width normally reuses the measured line breaks.
 */
#include "report/rtf_documents.h"

#include <QPainter>
#include <list>
#include <string>
#include <unordered_map>
#include <utility>

#include "render/rtf_layout.h"

namespace vx::report {

namespace {

constexpr double kTwipsPerInch = 1440.0;
double toTwips(double logical) { return logical * kTwipsPerInch / kLogicalDpi; }
double fromTwips(double twips) { return twips * kLogicalDpi / kTwipsPerInch; }

// Each label is measured for the layout and laid out again to be painted, in the preview once
// per page shown: the last few hundred layouts are kept.
class RtfDocuments : public DocumentRenderer {
 public:
  double height(const std::string& rtf, double width) const override {
    return fromTwips(layoutOf(rtf, toTwips(width)).height());
  }
  void paint(QPainter& painter, const std::string& rtf, const QRectF& rect) const override {
    const render::RtfLayout& l = layoutOf(rtf, toTwips(rect.width()));
    painter.save();
    painter.translate(rect.topLeft());
    painter.scale(kLogicalDpi / kTwipsPerInch, kLogicalDpi / kTwipsPerInch);
    // The extra twip keeps a last line that ends right at the height from being left out by
    // rounding.
    l.paintSlice(painter, QPointF(0, 0), 0, toTwips(rect.height()) + 1);
    painter.restore();
  }

 private:
  const render::RtfLayout& layoutOf(const std::string& rtf, double width) const {
    // The width counts in whole twips: 2880.2 and 2880.9 share one entry.
    const std::string key = std::to_string(static_cast<long long>(width)) + '\n' + rtf;
    auto it = index_.find(key);
    if (it != index_.end()) return it->second->second;
    render::RtfLayout l = render::RtfLayout::fromRtf(rtf);
    l.layout(width);
    kept_.emplace_front(key, std::move(l));
    index_[key] = kept_.begin();
    // The oldest made goes first; a hit does not renew an entry. The index entry is erased while
    // the list still holds its key.
    if (kept_.size() > kKept) {
      index_.erase(kept_.back().first);
      kept_.pop_back();
    }
    return kept_.front().second;
  }

  static constexpr size_t kKept = 400;
  mutable std::list<std::pair<std::string, render::RtfLayout>> kept_;
  mutable std::unordered_map<std::string, std::list<std::pair<std::string, render::RtfLayout>>::iterator>
      index_;
};

}  // namespace

std::unique_ptr<DocumentRenderer> rtfDocumentRenderer() { return std::make_unique<RtfDocuments>(); }

}  // namespace vx::report
