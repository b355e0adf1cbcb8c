#include "cli/label_pdf.h"

#include "cli/commands.h"

namespace vx::cli {

namespace {
LabelPdfWriter& slot() {
  static LabelPdfWriter writer;
  return writer;
}
GridPdfWriter& gridSlot() {
  static GridPdfWriter writer;
  return writer;
}
}  // namespace

const LabelPdfWriter& labelPdfWriter() { return slot(); }
void setLabelPdfWriter(LabelPdfWriter writer) { slot() = std::move(writer); }
const GridPdfWriter& gridPdfWriter() { return gridSlot(); }
void setGridPdfWriter(GridPdfWriter writer) { gridSlot() = std::move(writer); }

std::string paperOption(const std::string& value) {
  std::string v;
  for (char c : value) v += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  if (v == "letter" || v == "a4") return v;
  throw UsageError("--paper: \"" + value + "\" is neither letter nor a4");
}

}  // namespace vx::cli
