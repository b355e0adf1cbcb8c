// A report definition (.frx and its .frt memo) read and laid out over a few label rows, as the
// print run does before its preview. Input: the .frx bytes, optionally the split marker and
// the .frt bytes. A ReportError is the expected end of bad input; anything else escaping, and
// a layout that breaks its promises (items off the printable area, more pages than the rows
// can need, a notice that does not name the definition), is a finding.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "fuzz_common.h"
#include "print/report_data.h"
#include "print/report_layout.h"
#include "print/report_model.h"
#include "xbase/table.h"

using namespace vx;
using namespace vx::print::report;

namespace {

[[noreturn]] void fault(const std::string& what) {
  fprintf(stderr, "fuzz_frx: %s\n", what.c_str());
  __builtin_trap();
}

class Measured : public Measure {
 public:
  double textHeight(const std::string& text, const Font& font, double) const override {
    return (1 + static_cast<double>(std::count(text.begin(), text.end(), '\n'))) * font.size * 140;
  }
  double documentHeight(const std::string& rtf, double) const override {
    return 5.0 * static_cast<double>(rtf.size());
  }
};

// Three label-like rows, made once.
ReportData& rows() {
  static const std::filesystem::path dir = [] {
    std::filesystem::path d =
        vxfuzz::scratch().parent_path() / (vxfuzz::scratch().filename().string() + "-rows");
    std::filesystem::create_directories(d);
    return d;
  }();
  static const std::unique_ptr<xbase::Table> table = [] {
    auto t =
        xbase::Table::create(dir / "rows.dbf", {{"genus", 'C', 22}, {"note", 'M', 4}, {"famcode", 'C', 4}});
    t->append({{0, xbase::Value("Quercus")},
               {1, xbase::Value("a note\r\nof two lines")},
               {2, xbase::Value("153")}});
    t->append({{0, xbase::Value("Acer")}});
    t->append({{1, xbase::Value(std::string(3000, 'x'))}});
    return t;
  }();
  static const std::unique_ptr<ReportData> data = tableData(*table, "labels", {{"family", 'C', 22, 0, 0, 1}});
  return *data;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ReportData& source = rows();
  vxfuzz::clearScratch();
  const auto [frx, frt] = vxfuzz::split(std::string_view(reinterpret_cast<const char*>(data), size));
  const std::filesystem::path path = vxfuzz::scratch() / "r.frx";
  vxfuzz::writeFile(path, frx);
  if (!frt.empty()) vxfuzz::writeFile(vxfuzz::scratch() / "r.frt", frt);
  ReportDefinition def;
  try {
    def = readReportDefinition(path);
  } catch (const ReportError&) {
    return 0;
  }
  Measured measure;
  LayoutOptions options;
  options.maxPages = 50;
  const Layout l = layOut(def, source, measure, options);
  const double w = l.pageWidth - 2 * l.margin, h = l.pageHeight - 2 * l.margin;
  if (l.pages.size() > 3 + 2 + 1)
    fault("more pages than three rows can need: " + std::to_string(l.pages.size()));
  for (const Page& p : l.pages)
    for (const Item& it : p.items)
      if (it.x < -0.01 || it.y < -0.01 || it.x + it.width > w + 0.01 || it.y + it.height > h + 0.01 ||
          it.width < 0 || it.height < 0)
        fault("an item off the printable area");
  for (const std::string& n : l.notices)
    if (n.rfind("r.frx: ", 0) != 0) fault("a notice that does not name the definition: " + n);
  return 0;
}
