// The RTF reader and its Qt layout together (src/rtf, src/render): what the preview and the
// PDF writer do with a damaged label document or RichText_File.rtf. The bytes are read, laid
// out at a label's width, arranged on the label sheet, and its first page painted into a small
// image; nothing may fault, and the sheet must keep its promises: every label placed, in
// order, each piece inside a page.
// Input: the RTF bytes. Built with Qt GUI (pkg-config Qt6Gui); runs on the offscreen platform.
#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "render/rtf_layout.h"

using namespace vx;

namespace {

[[noreturn]] void fault(const char* what) {
  fprintf(stderr, "fuzz_rtf_layout: %s\n", what);
  __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  static render::GuiSession session;
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view in(reinterpret_cast<const char*>(data), size);
  const rtf::Document doc = rtf::parse(in);
  render::RtfLayout layout(doc);
  layout.layout(8700);
  if (layout.height() < 0) fault("negative height");
  const render::LabelSheet sheet(doc);
  size_t next = 0;
  for (const render::Placement& p : sheet.placements()) {
    if (p.label != next && p.label + 1 != next) fault("labels out of order");
    next = p.label + 1;
    if (p.page < 0 || p.page >= sheet.pageCount()) fault("a piece off the pages");
    if (p.toY < p.fromY) fault("a piece of negative height");
  }
  if (next != sheet.labelCount()) fault("a label not placed");
  QImage img(61, 79, QImage::Format_RGB32);
  img.fill(Qt::white);
  QPainter painter(&img);
  painter.scale(0.005, 0.005);
  sheet.paintPage(painter, 0);
  layout.paint(painter, QPointF(0, 0));
  return 0;
}
