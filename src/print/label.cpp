/*
 * Builds one label as a string of RTF paragraphs, adding block after block in print order.
 * LabelRTF first prepares the project paragraph and the tagged parts of the note, because later
 * blocks depend on them, then writes headings, name, determination, place, collector and footings,
 * skipping optional blocks that have nothing to show. The helpers return paragraphs or pieces of
 * them and read the context's records without changing them. Record data passes through escapeRTF
 * or FmtToRTF before it joins the control words.
 */
#include "print/label.h"

#include "print/label_code.h"
#include "print/locality.h"
#include "print/rtf.h"
#include "print/sciname.h"
#include "xbase/cp1252.h"

namespace vx::print {

namespace {

using xbase::cp1252::upper;

// Opens a group that kParEnd must close. It ends in a number without a delimiter, so what follows
// has to be another control word or a blank: "12" directly after it would read as \ri348012.
const std::string kPard = "{\\pard\\keep\\keepn\\fi0\\li0\\ri3480";
const std::string kParEnd = "\\par }";
const std::string kCRLF = "\r\n";
const std::string kTagParagraph = "{\\pard\\keep\\keepn\\fi-288\\li288\\ri3480\\sa80\\fs20 ";

std::string F(double points) { return FontSize(points, "10"); }

std::string border(const char* side, double width, double distance) {
  if (width == 0) return {};
  std::string s = std::string("\\brdr") + side + "\\brdrs\\brdrw" + numText(width);
  if (distance != 0) s += "\\brsp" + numText(distance);
  return s;
}

// The right trim is needed because a table pads character fields with blanks: "B " matches "B",
// while " B" does not.
bool isCode(const RecordFields& r, std::string_view field, std::string_view code) {
  return rtrim(r.text(field)) == code;
}

// A text with the layout record's style marker on both sides, as RTF.
std::string styled(const RecordFields& layout, std::string_view text) {
  const std::string st = FontStyle(layout.text("fontstyle"));
  return FmtToRTF(st + trim(text) + st);
}

// A piece of the collector block: the record's own data is escaped, the configuration's
// prefixes are written as stored. The length rule looks at the text as the user sees it.
struct Piece {
  std::string rtf;
  // Counted before escaping, so a brace that becomes two characters in the RTF still counts as
  // one.
  size_t visible = 0;
  void prefix(std::string_view s) {
    rtf += s;
    visible += s.size();
  }
  void data(std::string_view s) {
    rtf += escapeRTF(s);
    visible += s.size();
  }
};

std::string projectParagraph(const LabelContext& ctx) {
  const RecordFields& r = ctx.labels;
  const RecordFields& cfg = ctx.prtconfig;
  const std::string project = r.text("project"), projectno = r.text("projectno");
  if (isBlank(project) && isBlank(projectno)) return {};
  const std::string PI = trim(trim(project) + " " + trim(projectno));
  const std::string PST = FontStyle(cfg.text("projstyle"));
  std::string s = kPard + SpaceBefore(cfg.number("projspbef")) + SpaceAfter(cfg.number("projspaft"));
  const double above = cfg.number("projseplaw"), below = cfg.number("projseplbw");
  if (above != 0) s += "\\brdrt\\brdrs\\brdrw" + numText(above);
  if (below != 0) s += "\\brdrb\\brdrs\\brdrw" + numText(below);
  s += RTFAlign(cfg.text("projalign")) + F(cfg.number("projfsize")) + " " + FmtToRTF(PST + PI + PST) +
       kParEnd + kCRLF;
  return s;
}

// Puts the place where the title has "*": "PLANTS OF *" with the state Texas gives "PLANTS OF
// TEXAS"; outside the United States the country is used. divisions() in locality.cpp looks for the
// same "*" to decide whether the country must still be printed, so both have to choose between
// title and alttitle alike.
std::string titleText(const RecordFields& r, const RecordFields& titles) {
  std::string T = trim(r.logical("cultcode") ? titles.text("alttitle") : titles.text("title"));
  const std::string place = isUnitedStates(r) ? upper(trim(r.text("state"))) : upper(trim(r.text("country")));
  return replaceAll(T, "*", place);
}

// The paragraph is written even when there is nothing to put in it, so its 80 twips of space after
// remain. detdate prints only when det is filled.
std::string determination(const RecordFields& r, const RecordFields& cfg, const std::string& DN,
                          const std::string& DC) {
  std::string s = "{\\pard\\keep\\keepn\\li288\\ri3480\\sa80\\fs20 ";
  if (!DN.empty()) s += FmtToRTF(DN);
  const std::string det = r.text("det");
  if (!isBlank(det)) {
    if (!DN.empty()) s += "\\line ";
    s += trim(cfg.text("detprefix")) + " " + escapeRTF(trim(det));
    const std::string detdate = r.text("detdate");
    if (!isBlank(detdate)) s += ", " + escapeRTF(trim(detdate));
  }
  if (!DC.empty()) s += "\\line " + FmtToRTF(DC);
  return s + kParEnd + kCRLF;
}

std::string collector(const RecordFields& r, const RecordFields& cfg) {
  const std::string first = r.text("coll_first"), last = r.text("coll_last"), collno = r.text("collno");
  Piece C;
  if (!isBlank(first) || !isBlank(last)) C.prefix(ltrim(trim(cfg.text("collprefix")) + " "));
  // Leading blanks of the name go, as with a missing first name.
  const std::string tf = trim(first), tl = trim(last);
  if (!tf.empty()) {
    C.data(tf);
    C.prefix(" ");
    C.data(tl);
  } else {
    C.data(tl);  // ltrim(" " + last)
  }
  if (isBlank(collno)) {
    const std::string none = cfg.text("cnumnone");
    if (!isBlank(none)) C.prefix(" " + trim(none));
  } else {
    // A blank cnumprefix shrinks to nothing before the last blank is added: "No." gives " No. ", a
    // blank one gives a single blank.
    C.prefix(rtrim(" " + cfg.text("cnumprefix")) + " ");
    C.data(trim(collno));
  }
  const std::string D = trim(r.text("datecoll"));
  const std::string Drtf = escapeRTF(D);
  const bool bold = isCode(cfg, "collrstyle", "B");
  const std::string with = r.text("collwith");

  std::string s;
  // Name, number and date share a line up to 50 characters, the tab not counted: 38 and a date of
  // 12 still fit, 39 and 12 do not. Over the limit the date gets its own paragraph after collwith;
  // otherwise collwith follows the shared line.
  if (C.visible + D.size() > 50) {
    s += bold ? kPard + "\\b " + C.rtf + "\\b0" + kParEnd : kPard + "\\ " + C.rtf + kParEnd;
    s += kCRLF;
    if (!isBlank(with))
      s += "{\\pard\\keep\\keepn\\fi0\\li288\\ri3480\\ " + trim(cfg.text("withprefix")) + " " +
           escapeRTF(trim(with)) + kParEnd + kCRLF;
    const std::string datePard = "{\\pard\\keep\\keepn\\fi0\\li0\\ri5040\\tqr\\tx5045\\tab";
    s += bold ? datePard + "\\b " + Drtf + "\\b0" + kParEnd : datePard + " " + Drtf + kParEnd;
    s += kCRLF;
  } else {
    const std::string pard = kPard + "\\tqr\\tx5045";
    s += bold ? pard + "\\b " + C.rtf + "\\tab " + Drtf + "\\b0" + kParEnd
              : pard + " " + C.rtf + "\\tab " + Drtf + kParEnd;
    s += kCRLF;
    if (!isBlank(with))
      s += "{\\pard\\keep\\keepn\\fi0\\li288\\ri3480\\ " + ltrim(trim(cfg.text("withprefix")) + " ") +
           escapeRTF(trim(with)) + kParEnd + kCRLF;
  }
  return s;
}

}  // namespace

std::string LabelRTF(const LabelContext& ctx, std::string_view text) {
  const RecordFields& r = ctx.labels;
  const RecordFields& cfg = ctx.prtconfig;
  std::string out(text);

  std::string position = trim(cfg.text("projpos"));
  if (position.empty()) position = "B";
  // Built once and inserted at one of three places: T after the titles, C after the collector
  // lines, B between the footings. Another value of projpos leaves the project out.
  const std::string project = projectParagraph(ctx);

  const std::string note = trim(r.text("note"));
  const std::string AN = ExtractFld("|AN|", note), LH = ExtractFld("|LH|", note),
                    TI = ExtractFld("|TI|", note);
  const std::string DN = ExtractFld("|DN|", note), DC = ExtractFld("|DC|", note);
  const std::string freeNote = FreeNote(note);

  // 1. Annotation: the only paragraph not followed by CR LF.
  if (!AN.empty()) out += kTagParagraph + FmtToRTF(AN) + kParEnd;

  // 2. Heading.
  const RecordFields& h = ctx.headings;
  if (h.recno() != 1) {
    const double shading = h.number("shading");
    out += kPard + border("b", h.number("seplinewn"), h.number("seplinesp")) + F(h.number("fontsize")) +
           RTFAlign(h.text("align")) + SpaceAfter(h.number("spaceafter"));
    if (shading != 0) out += "\\chshdng" + numText(shading);
    out += " " + styled(h, h.text("header"));
    if (shading != 0) out += "\\chshdng0";
    out += kParEnd + kCRLF;
  }

  // 3, 4. The record's own heading and title.
  if (!LH.empty()) out += kTagParagraph + FmtToRTF(LH) + kParEnd + kCRLF;
  if (!TI.empty()) out += kTagParagraph + FmtToRTF(TI) + kParEnd + kCRLF;

  // 5. Title, unless the record brings its own.
  const RecordFields& t = ctx.titles;
  // divisions() in locality.cpp repeats this condition to learn whether a configured title prints.
  // If the two differ, the country can appear twice on the label or not at all.
  if (t.recno() != 1 && TI.empty()) {
    out += kPard + F(t.number("fontsize")) + RTFAlign(t.text("align")) + SpaceBefore(t.number("spacebefor")) +
           SpaceAfter(t.number("spaceafter")) + " " + styled(t, titleText(r, t)) + kParEnd + kCRLF;
  }

  // 6. Project after the titles.
  if (position == "T") out += project;

  // A code at the label's right is a frame beside the lines from the name on.
  const CodePlace codeAt = codePlace(cfg);
  // The frame is placed relative to the paragraph it stands at (\pvpara), so moving this call
  // moves the code up or down the label.
  if (codeAt == CodePlace::Right) out += CodeParagraph(ctx);

  // 7-9. Family above or below the name.
  const std::string fampos = rtrim(cfg.text("fampos"));
  // FmtFamily returns nothing when the family code is blank or not found, so no empty paragraph
  // arises. A fampos other than A or B leaves the family out.
  if (fampos == "A") out += FmtFamily(ctx, 0);
  const std::string name = LabelSciName(r, cfg);
  out += "{\\pard\\keep\\keepn\\fi-288\\li288\\ri3480\\sa0\\fs20\\b " + FmtToRTF(name) + "\\b0" + kParEnd +
         kCRLF;
  if (fampos == "B") out += FmtFamily(ctx, 0);

  // 10. Determination.
  out += determination(r, cfg, DN, DC);

  // 11. Place.
  out += kPard + "\\sa60 " + FmtToRTF(FmtLocHabPD(ctx, kBold)) + kParEnd + kCRLF;

  // 12. Coordinates.
  const bool latlong = !isBlank(r.text("latcoord")) && !isBlank(r.text("longcoord"));
  // These tests match those in FmtLocCoord, so the paragraph appears exactly when that function
  // has a line to give; a datum or half a coordinate pair alone prints nothing.
  const bool utm = !isBlank(r.text("utmzone")) && !isBlank(r.text("utmeast")) && !isBlank(r.text("utmnorth"));
  if (latlong || utm || !isBlank(r.text("str")))
    out += kPard + "\\sa60 " + FmtToRTF(FmtLocCoord(r)) + kParEnd + kCRLF;

  // 13. Origin after the coordinates.
  const std::string origin = r.text("origin");
  // Any value other than B or C leaves the origin to FmtLocHabPD, which tests the same two
  // letters, so it prints in one place only.
  const std::string ancestpos = rtrim(cfg.text("ancestpos"));
  if (ancestpos == "B" && !isBlank(origin))
    out += kPard + "\\sb60\\sa120 " + FmtToRTF(trim(origin)) + kParEnd + kCRLF;

  // 14. Collector, number, date and fellow collectors.
  out += collector(r, cfg);

  // 15. Origin after the collector lines.
  if (ancestpos == "C" && !isBlank(origin))
    out += kPard + "\\sb60 " + FmtToRTF(trim(origin)) + kParEnd + kCRLF;

  // 16. Project after the collector lines.
  if (position == "C") out += project;

  // 17. Permit: always 10 points, 60 twips before.
  const std::string permit = r.text("permit");
  if (!isBlank(permit))
    out += kPard + F(10) + SpaceBefore(60) + " " + FmtToRTF(trim(permit)) + kParEnd + kCRLF;

  // 18. Notes.
  if (!freeNote.empty())
    out += kPard + F(cfg.number("nfontsize")) + SpaceBefore(cfg.number("nspbefore")) + " " +
           FmtToRTF(freeNote) + kParEnd + kCRLF;

  // 19. Common names.
  const std::string common = r.text("common");
  if (cfg.logical("prtcommon") && !isBlank(common)) {
    std::string prefix;
    // A semicolon stands for several names and selects com2prefix, but a blank comprefix switches
    // off both. With "Name:" and "Names:" set, "sugar maple; hard maple" prints after "Names:".
    if (common.find(';') != std::string::npos)
      prefix = isBlank(cfg.text("comprefix")) ? std::string() : trim(cfg.text("com2prefix"));
    else prefix = trim(cfg.text("comprefix"));
    out += kPard + "\\ " + FmtToRTF(trim(prefix + " " + trim(common))) + kParEnd + kCRLF;
  }

  // 20. Additional material.
  const std::string material = FmtAddMaterial(r, cfg);
  // The test is isBlank rather than empty(), since a set fieldalc with no text configured returns
  // a single blank.
  if (!isBlank(material)) out += kPard + "\\ " + FmtToRTF(material) + kParEnd + kCRLF;

  // 21. Project footing.
  const RecordFields& fp = ctx.footingspr;
  if (fp.recno() != 1)
    out += kPard + border("t", fp.number("seplinewn"), fp.number("seplinesp")) + F(fp.number("fontsize")) +
           RTFAlign(fp.text("align")) + SpaceBefore(fp.number("spacebefor")) +
           SpaceAfter(fp.number("spaceafter")) + " " + styled(fp, fp.text("footer")) + kParEnd + kCRLF;

  // 22. Project between the footings.
  if (position == "B") out += project;

  // 23. Institution footing, without space after.
  const RecordFields& fi = ctx.footingsin;
  if (fi.recno() != 1)
    out += kPard + border("t", fi.number("seplinewn"), fi.number("seplinesp")) + F(fi.number("fontsize")) +
           RTFAlign(fi.text("align")) + SpaceBefore(fi.number("spacebefor")) + " " +
           styled(fi, fi.text("footer")) + kParEnd + kCRLF;

  // The code below everything else.
  if (codeAt == CodePlace::Below) out += CodeParagraph(ctx);

  return out;
}

}  // namespace vx::print
