#include "print/rtf.h"
#include "print/sciname.h"
#include "xbase/cp1252.h"

namespace vx::print {

std::string FmtFamily(const LabelContext& ctx, double spaceAfter) {
  const RecordFields& r = ctx.labels;
  const RecordFields& cfg = ctx.prtconfig;
  std::string famcode = r.text("famcode");
  if (isBlank(famcode) || !ctx.family) return {};
  std::optional<std::string> family = ctx.family(xbase::cp1252::upper(famcode));
  if (!family) return {};

  double size = cfg.number("ffontsize");
  std::string out = "{\\pard\\keep\\keepn\\fi0\\li0\\ri3480";
  out += FontSize(size == 0 ? 10 : size, "10");
  out += RTFAlign(cfg.text("famalign"));
  if (spaceAfter > 0) out += "\\sa" + numText(spaceAfter);
  out += ' ';
  // The prefix and suffix are the configuration's and may hold control words on purpose; the
  // qualifier and the family name are data and must not break the document.
  out += trim(cfg.text("famprefix"));
  std::string modif = r.text("fammodif");
  if (!isBlank(modif)) out += escapeRTF(trim(modif)) + " ";
  out += escapeRTF(trim(*family));
  out += trim(cfg.text("famsuffix"));
  out += "\\par }\r\n";
  return out;
}

}  // namespace vx::print
