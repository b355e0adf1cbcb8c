// The RTF reader (src/rtf) over any bytes: a label document, RichText_File.rtf or a label's
// memo as a damaged disk or another program might leave them. Besides "no crash, no hang",
// checks what the reader promises: the text it keeps is never more than the bytes it read,
// every paragraph keeps its tab stops within the limit, and every number within its range.
// Input: the RTF bytes.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string_view>

#include "rtf/rtf_document.h"

using namespace vx::rtf;

namespace {

[[noreturn]] void fault(const char* what) {
  fprintf(stderr, "fuzz_rtf: %s\n", what);
  __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view in(reinterpret_cast<const char*>(data), size);
  const Limits limits;
  const Document d = parse(in, limits);
  size_t text = 0;
  for (const Paragraph& p : d.paragraphs) {
    if (p.format.tabs.size() > limits.maxTabs) fault("more tab stops than the limit");
    if (p.format.spaceBefore < 0 || p.format.spaceAfter < 0) fault("negative paragraph spacing");
    if (p.format.top.width < 0 || p.format.bottom.width < 0) fault("negative border width");
    for (const Run& r : p.runs) {
      if (r.text.empty()) fault("an empty run");
      if (r.format.halfPoints < 1 || r.format.halfPoints > 3276) fault("font size out of range");
      text += r.text.size();
    }
  }
  if (text > size) fault("more text than input");
  if (d.paragraphs.size() > limits.maxParagraphs) fault("more paragraphs than the limit");
  if (d.page.columns < 1 || d.page.columns > 10) fault("columns out of range");
  return 0;
}
