// Report definitions: reading the designer's report tables (and our own), the band layout
// with columns, stretch and pages, the field expressions with the formatting functions and
// the families link, and the print run handing "VXW" and "RTF" reports to an engine.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "data/scripted_services.h"
#include "print/print_run.h"
#include "print/report_data.h"
#include "print/report_layout.h"
#include "print/report_model.h"
#include "print_tables.h"
#include "xbase/table.h"

namespace vx::print::report {
namespace {

namespace fs = std::filesystem;
using data::Button;
using data::ScriptedServices;
using print::testing::Installation;
using print::testing::Row;

fs::path fixture(const std::string& name) { return fs::path(VX_FIXTURES) / "foxbin2prg" / name; }

bool anyNotice(const std::vector<std::string>& notices, const std::string& part) {
  for (const std::string& n : notices)
    if (n.find(part) != std::string::npos) return true;
  return false;
}

std::string joined(const std::vector<std::string>& notices) {
  std::string s;
  for (const std::string& n : notices) s += n + "\n";
  return s;
}

// Every line of text is 1,000 units high; a document is as high as its length in tens.
class FixedMeasure : public Measure {
 public:
  double textHeight(const std::string& text, const Font&, double) const override {
    return 1000.0 * static_cast<double>(1 + std::count(text.begin(), text.end(), '\n'));
  }
  double documentHeight(const std::string& rtf, double) const override {
    return 10.0 * static_cast<double>(rtf.size());
  }
};

ReportObject object(ObjectKind kind, std::string expr, double top, double left = 0, double width = 20000,
                    double height = 1000) {
  return ReportObject::at(kind, std::move(expr), top, left, width, height);
}

// --- Reading ---------------------------------------------------------------------------------

// The tests' directories go when they end; on Windows a table still open in the test keeps
// its file (and the directory) until the table is closed, so there what is left is left.
void removeScratch(const fs::path& dir) {
  std::error_code ec;
  fs::remove_all(dir, ec);
}

TEST(ReportDefinitionRead, ReportsOfTheDesigner) {
  const ReportDefinition simple = readReportDefinition(fixture("test_report.frx"));
  EXPECT_EQ(simple.paper.size, 1);
  EXPECT_FALSE(simple.paper.landscape);
  EXPECT_EQ(simple.columns, 1);
  ASSERT_EQ(simple.bands.size(), 3u);
  EXPECT_EQ(simple.bands[0].kind, BandKind::PageHeader);
  EXPECT_EQ(simple.bands[1].kind, BandKind::Detail);
  EXPECT_EQ(simple.bands[2].kind, BandKind::PageFooter);
  EXPECT_DOUBLE_EQ(simple.bands[0].height, 8646);
  ASSERT_EQ(simple.bands[0].objects.size(), 2u);
  const ReportObject& caption = simple.bands[0].objects[0];
  EXPECT_EQ(caption.kind, ObjectKind::Label);
  EXPECT_EQ(caption.expr, "A test:\nCaption!\n...and more.");
  EXPECT_DOUBLE_EQ(caption.top, 2500);
  EXPECT_DOUBLE_EQ(caption.left, 11250);
  EXPECT_DOUBLE_EQ(caption.width, 10000);
  EXPECT_EQ(caption.font.face, "Courier New");
  EXPECT_DOUBLE_EQ(caption.font.size, 10);
  EXPECT_TRUE(simple.notices.empty()) << joined(simple.notices);

  // Title, page header, a group, detail, summary; lines, boxes and fields in them.
  const ReportDefinition full = readReportDefinition(fixture("fb2p_foxuser.frx"));
  EXPECT_DOUBLE_EQ(full.leftMargin, 5000);
  ASSERT_EQ(full.bands.size(), 7u);
  const Band* title = full.band(BandKind::Title);
  ASSERT_TRUE(title);
  ASSERT_EQ(title->objects.size(), 3u);
  EXPECT_EQ(title->objects[1].expr, "FOXUSER");
  EXPECT_TRUE(title->objects[1].font.bold);
  EXPECT_EQ(title->objects[2].kind, ObjectKind::Field);
  EXPECT_EQ(title->objects[2].expr, "DATE()");
  EXPECT_TRUE(title->objects[2].font.italic);
  // The box stored a unit above the group header's first line is at its top.
  const Band* group = full.band(BandKind::GroupHeader);
  ASSERT_TRUE(group);
  ASSERT_FALSE(group->objects.empty());
  EXPECT_EQ(group->objects[0].kind, ObjectKind::Rectangle);
  EXPECT_DOUBLE_EQ(group->objects[0].top, 0);
  const Band* detail = full.band(BandKind::Detail);
  ASSERT_TRUE(detail);
  bool stretchingName = false;
  for (const ReportObject& o : detail->objects)
    stretchingName = stretchingName || (o.expr == "PROPER(NAME)" && o.stretch);
  EXPECT_TRUE(stretchingName);
  EXPECT_EQ(full.band(BandKind::Summary)->objects.size(), 2u);
}

TEST(ReportDefinitionRead, WhatWeWriteReadsBack) {
  const fs::path dir = print::testing::freshDir("frx_roundtrip");
  ReportDefinition def;
  def.paper = Paper{9, true};
  def.columns = 3;
  def.leftMargin = 1200;
  def.columnWidth = 30000;
  def.columnSpacing = 900;
  def.font.face = "Times New Roman";
  def.bands = {{BandKind::Title, 0, 3000, "", {}},
               {BandKind::Detail, 0, 2000, "", {}},
               {BandKind::Summary, 0, 1500, "", {}}};
  ReportObject field = object(ObjectKind::Field, "FmtSciName()", 500, 700, 15000, 1200);
  field.font = Font{"Arial", 9, true, true, true, false};
  field.align = Align::Right;
  field.stretch = true;
  field.printWhen = "!EMPTY(genus)";
  def.bands[1].objects.push_back(field);
  def.bands[0].objects.push_back(object(ObjectKind::Label, "Two\nlines", 0));
  ReportObject box = object(ObjectKind::Rectangle, "", 100, 0, 30000, 1300);
  box.curvature = 12;
  box.pen = Colour{10, 20, 30};
  def.bands[2].objects.push_back(box);
  writeReportDefinition(dir / "mine.frx", def);
  ASSERT_TRUE(fs::exists(dir / "mine.frt"));

  const ReportDefinition back = readReportDefinition(dir / "mine.frx");
  EXPECT_TRUE(back.notices.empty()) << joined(back.notices);
  EXPECT_EQ(back.paper.size, 9);
  EXPECT_TRUE(back.paper.landscape);
  EXPECT_EQ(back.columns, 3);
  EXPECT_DOUBLE_EQ(back.leftMargin, 1200);
  EXPECT_DOUBLE_EQ(back.columnWidth, 30000);
  EXPECT_DOUBLE_EQ(back.columnSpacing, 900);
  ASSERT_EQ(back.bands.size(), 3u);
  ASSERT_EQ(back.bands[1].objects.size(), 1u);
  const ReportObject& f = back.bands[1].objects[0];
  EXPECT_EQ(f.expr, "FmtSciName()");
  EXPECT_EQ(f.printWhen, "!EMPTY(genus)");
  EXPECT_NEAR(f.top, 500, 0.01);  // positions are stored to three decimals
  EXPECT_DOUBLE_EQ(f.left, 700);
  EXPECT_TRUE(f.font.bold && f.font.italic && f.font.underline && !f.font.strikeout);
  EXPECT_EQ(f.align, Align::Right);
  EXPECT_TRUE(f.stretch);
  EXPECT_EQ(back.bands[0].objects.at(0).expr, "Two\nlines");
  EXPECT_EQ(back.bands[2].objects.at(0).curvature, 12);
  EXPECT_EQ(back.bands[2].objects.at(0).pen.green, 20);
  removeScratch(dir);
}

// Damaged definitions: the whole file refused with a message naming it, or the bad rows left
// out with a notice naming the row.
TEST(ReportDefinitionRead, DamagedDefinitions) {
  const fs::path dir = print::testing::freshDir("frx_damaged");
  auto write = [&](const std::string& name, const std::vector<Row>& rows) {
    auto t = xbase::Table::create(dir / name, {{"PLATFORM", 'C', 8},
                                               {"OBJTYPE", 'N', 2},
                                               {"OBJCODE", 'N', 3},
                                               {"EXPR", 'M', 4},
                                               {"VPOS", 'N', 12, 3},
                                               {"HPOS", 'N', 9, 3},
                                               {"HEIGHT", 'N', 12, 3},
                                               {"WIDTH", 'N', 9, 3}});
    for (const Row& r : rows) print::testing::appendRow(*t, r);
  };
  const Row header = {{"OBJTYPE", 1}, {"VPOS", 1.0}};
  const Row detail = {{"OBJTYPE", 9}, {"OBJCODE", 4}, {"HEIGHT", 2000.0}};
  write("noheader.frx", {detail});
  write("strays.frx", {header,
                       detail,
                       {{"OBJTYPE", 8}, {"EXPR", "genus"}, {"VPOS", 90000.0}, {"WIDTH", 100.0}},
                       {{"OBJTYPE", 8}, {"EXPR", "genus"}, {"VPOS", 5.0}, {"HEIGHT", -4.0}},
                       {{"OBJTYPE", 9}, {"OBJCODE", 42}},
                       {{"OBJTYPE", 5}, {"EXPR", "\"kept\""}, {"VPOS", 100.0}, {"WIDTH", 100.0}},
                       {{"PLATFORM", "DOS"}, {"OBJTYPE", 5}, {"EXPR", "\"a DOS row\""}}});
  {
    std::ofstream junk(dir / "junk.frx", std::ios::binary);
    junk << "this is no table at all";
  }
  xbase::Table::create(dir / "plain.frx", {{"NAME", 'C', 10}});

  struct Refused {
    const char* file;
    const char* says;
  };
  for (const Refused& c :
       {Refused{"junk.frx", "cannot be read"}, Refused{"noheader.frx", "no report record"},
        Refused{"plain.frx", "no report table"}, Refused{"missing.frx", "cannot be read"}}) {
    try {
      readReportDefinition(dir / c.file);
      ADD_FAILURE() << c.file << " was read";
    } catch (const ReportError& e) {
      EXPECT_NE(std::string(e.what()).find(c.file), std::string::npos) << e.what();
      EXPECT_NE(std::string(e.what()).find(c.says), std::string::npos) << e.what();
    }
  }

  const ReportDefinition strays = readReportDefinition(dir / "strays.frx");
  ASSERT_EQ(strays.bands.size(), 1u);
  ASSERT_EQ(strays.bands[0].objects.size(), 1u);
  EXPECT_EQ(strays.bands[0].objects[0].expr, "kept");
  EXPECT_TRUE(anyNotice(strays.notices, "strays.frx: field 3 (genus) lies in no band"))
      << joined(strays.notices);
  EXPECT_TRUE(anyNotice(strays.notices, "field 4 has no position or size")) << joined(strays.notices);
  EXPECT_TRUE(anyNotice(strays.notices, "band 5 is of no kind known")) << joined(strays.notices);
  removeScratch(dir);
}

// --- Layout ---------------------------------------------------------------------------------

// Rows of a small table, with the families alias and the report functions.
class TableRows {
 public:
  TableRows(const fs::path& dir, const std::vector<Row>& rows) {
    fs::create_directories(dir);
    table_ =
        xbase::Table::create(dir / "rows.dbf", {{"genus", 'C', 22}, {"note", 'M', 4}, {"famcode", 'C', 4}});
    for (const Row& r : rows) print::testing::appendRow(*table_, r);
    data_ = tableData(*table_, "labels", {{"family", 'C', 22, 0, 0, 1}});
  }
  operator ReportData&() { return *data_; }

 private:
  std::unique_ptr<xbase::Table> table_;
  std::unique_ptr<ReportData> data_;
};

std::vector<Row> genera(int n) {
  std::vector<Row> rows;
  for (int i = 1; i <= n; ++i) rows.push_back({{"genus", "G" + std::to_string(i)}});
  return rows;
}

// The texts of a page's items from the detail band (those of the given field), in order.
std::vector<std::string> textsOf(const Page& p, const ReportObject* of) {
  std::vector<std::string> out;
  for (const Item& it : p.items)
    if (it.object == of) out.push_back(it.content);
  return out;
}

TEST(ReportLayout, ColumnsAndPagesFillInOrder) {
  const fs::path dir = print::testing::freshDir("layout_columns");
  // Letter: 11 inches less two quarter-inch margins = 105,000 units. Below the page header
  // (3,000) and column header (1,000) and above the column and page footers (4,000) there are
  // 97,000, nineteen 5,000 bands a column; on the first page the title (6,000) leaves eighteen.
  ReportDefinition def;
  def.name = "cols.frx";
  def.columns = 2;
  def.columnSpacing = 1000;
  def.bands = {{BandKind::Title, 0, 6000, "", {}},        {BandKind::PageHeader, 0, 3000, "", {}},
               {BandKind::ColumnHeader, 0, 1000, "", {}}, {BandKind::Detail, 0, 5000, "", {}},
               {BandKind::ColumnFooter, 0, 1000, "", {}}, {BandKind::PageFooter, 0, 3000, "", {}},
               {BandKind::Summary, 0, 1000, "", {}}};
  def.bands[0].objects.push_back(object(ObjectKind::Label, "Title", 0));
  def.bands[1].objects.push_back(object(ObjectKind::Label, "Header", 0));
  def.bands[3].objects.push_back(object(ObjectKind::Field, "ALLTRIM(genus)", 0, 0, 5000));
  def.bands[5].objects.push_back(object(ObjectKind::Label, "Footer", 0));
  def.bands[6].objects.push_back(object(ObjectKind::Label, "The end", 0));
  const ReportObject* field = &def.bands[3].objects[0];
  TableRows rows(dir, genera(60));
  FixedMeasure m;
  const Layout l = layOut(def, rows, m);
  EXPECT_TRUE(l.notices.empty()) << joined(l.notices);
  EXPECT_EQ(l.rows, 60u);
  ASSERT_EQ(l.pages.size(), 2u);
  const std::vector<std::string> first = textsOf(l.pages[0], field);
  ASSERT_EQ(first.size(), 36u);
  EXPECT_EQ(first.front(), "G1");
  EXPECT_EQ(first.back(), "G36");
  EXPECT_EQ(textsOf(l.pages[1], field).size(), 24u);

  const double colW = (l.pageWidth - 2 * l.margin - 1000) / 2;
  for (const Item& it : l.pages[0].items) {
    if (it.object != field) continue;
    if (it.content == "G1") {
      EXPECT_DOUBLE_EQ(it.x, 0);
      EXPECT_DOUBLE_EQ(it.y, 10000);  // title, page header, column header
    }
    if (it.content == "G19") {
      EXPECT_DOUBLE_EQ(it.x, colW + 1000);  // the second column's top
      EXPECT_DOUBLE_EQ(it.y, 10000);
    }
  }
  for (const Item& it : l.pages[1].items) {
    if (it.content == "G37") {
      EXPECT_DOUBLE_EQ(it.y, 4000);
    }
  }
  // The title once, the page header and footer on each page, the summary after the last row.
  auto count = [&](const std::string& text) {
    int n = 0;
    for (const Page& p : l.pages)
      for (const Item& it : p.items) n += it.content == text;
    return n;
  };
  EXPECT_EQ(count("Title"), 1);
  EXPECT_EQ(count("Header"), 2);
  EXPECT_EQ(count("Footer"), 2);
  EXPECT_EQ(count("The end"), 1);
  EXPECT_FALSE(l.stopped);
  // Stopped by its progress callback after the first hundred rows: what was laid out so far.
  TableRows many(dir / "many", genera(250));
  LayoutOptions options;
  std::vector<uint32_t> seen;
  options.progress = [&](uint32_t rows) {
    seen.push_back(rows);
    return rows < 100;
  };
  const Layout stopped = layOut(def, many, m, options);
  EXPECT_TRUE(stopped.stopped);
  EXPECT_EQ(stopped.rows, 100u);
  EXPECT_EQ(seen, (std::vector<uint32_t>{100}));
  for (const Item& it : l.pages[1].items) {
    if (it.content == "Footer") {
      EXPECT_DOUBLE_EQ(it.y, l.pageHeight - 2 * l.margin - 3000);
    }
  }
  removeScratch(dir);
}

TEST(ReportLayout, StretchGrowsTheBandAndMovesFloatingObjects) {
  const fs::path dir = print::testing::freshDir("layout_stretch");
  ReportDefinition def;
  def.name = "stretch.frx";
  def.bands = {{BandKind::Detail, 0, 3000, "", {}}};
  ReportObject note = object(ObjectKind::Field, "note", 0);
  note.stretch = true;
  ReportObject below = object(ObjectKind::Field, "genus", 1500);
  below.floats = true;
  ReportObject fixed = object(ObjectKind::Field, "genus", 1500, 30000);
  def.bands[0].objects = {note, below, fixed};
  TableRows rows(dir, {{{"genus", "A"}, {"note", "one\ntwo\nthree"}}, {{"genus", "B"}, {"note", "short"}}});
  FixedMeasure m;
  const Layout l = layOut(def, rows, m);
  ASSERT_EQ(l.pages.size(), 1u);
  const std::vector<Item>& items = l.pages[0].items;
  ASSERT_EQ(items.size(), 6u);
  // Row 1: the note needs 3,000 (2,000 more), the floating field moves down by as much, the
  // fixed one stays; the band grows to 5,000, so row 2 starts there.
  EXPECT_DOUBLE_EQ(items[0].height, 3000);
  EXPECT_DOUBLE_EQ(items[1].y, 3500);
  EXPECT_DOUBLE_EQ(items[2].y, 1500);
  EXPECT_DOUBLE_EQ(items[3].y, 5000);
  EXPECT_DOUBLE_EQ(items[3].height, 1000);
  EXPECT_DOUBLE_EQ(items[4].y, 6500);
  removeScratch(dir);
}

// Expressions of every kind of fault leave their object empty with a notice naming the
// definition and the object; the rest prints.
TEST(ReportLayout, BadObjectsAreEmptyWithANotice) {
  const fs::path dir = print::testing::freshDir("layout_bad");
  fs::create_directories(dir / "pics");
  { std::ofstream(dir / "pics" / "there.png") << "x"; }
  ReportDefinition def;
  def.name = "bad.frx";
  def.bands = {{BandKind::Detail, 0, 2000, "", {}}};
  struct Case {
    ObjectKind kind;
    const char* expr;
    const char* notice;  // empty: no notice, the object prints
  };
  const Case cases[] = {
      {ObjectKind::Field, "genus", ""},
      {ObjectKind::Field, "families.family", ""},
      {ObjectKind::Field, "UPPER(genus", "bad.frx: field 0 (UPPER(genus): the expression"},
      {ObjectKind::Field, "NoSuchFn(genus)", "unknown function NoSuchFn()"},
      {ObjectKind::Field, "FILE(\"x\")", "FILE() is not available"},
      {ObjectKind::Field, "nosuchfield", "unknown field nosuchfield"},
      {ObjectKind::Field, "families.nosuch", "unknown field families.nosuch"},
      {ObjectKind::Field, "FmtSciName(1)", "FmtSciName() argument 1"},
      {ObjectKind::Field, "CHR(300 + LEN(genus))", "its expression fails"},
      {ObjectKind::Picture, "there.png", ""},
      {ObjectKind::Picture, "\"gone.png\"", "the picture file gone.png is missing"},
      {ObjectKind::Label, "off the page", "outside the page"},
  };
  for (const Case& c : cases) def.bands[0].objects.push_back(object(c.kind, c.expr, 0));
  def.bands[0].objects.back().left = 200000;
  def.bands[0].objects.push_back(object(ObjectKind::Label, "half off", 0, -5000));  // cut at the edge
  TableRows rows(dir, {{{"genus", "Abies"}}});
  FixedMeasure m;
  LayoutOptions options;
  options.pictureDir = (dir / "pics").string();
  const Layout l = layOut(def, rows, m, options);
  for (const Case& c : cases) {
    if (*c.notice) {
      EXPECT_TRUE(anyNotice(l.notices, c.notice)) << c.expr << "\n" << joined(l.notices);
    }
  }
  ASSERT_EQ(l.pages.size(), 1u);
  std::vector<std::string> shown;
  for (const Item& it : l.pages[0].items) shown.push_back(it.content);
  ASSERT_EQ(shown.size(), 12u);  // all but the one off the page
  EXPECT_EQ(shown[0], "Abies");
  EXPECT_EQ(shown[1], "");  // no family linked
  for (size_t i = 2; i < 9; ++i) EXPECT_EQ(shown[i], "") << i;
  EXPECT_EQ(shown[9], (dir / "pics" / "there.png").string());
  EXPECT_EQ(shown[10], "");
  EXPECT_DOUBLE_EQ(l.pages[0].items[11].x, 0);
  EXPECT_DOUBLE_EQ(l.pages[0].items[11].width, 15000);
  removeScratch(dir);
}

// --- The label file and the print run ---------------------------------------------------------

// An engine that lays the report out and keeps what it got.
class RecordingEngine : public ReportEngine {
 public:
  void previewAndPrint(const ReportDefinition& def, ReportData& data, const std::string& printDir) override {
    FixedMeasure m;
    LayoutOptions o;
    o.pictureDir = printDir;
    layout = layOut(def, data, m, o);
    name = def.name;
    for (const Page& p : layout.pages)
      for (const Item& it : p.items) texts.push_back(it.content);
    ++runs;
  }
  int runs = 0;
  std::string name;
  Layout layout;
  std::vector<std::string> texts;
};

Criteria range(uint32_t low, uint32_t high) {
  CriteriaValues v;
  v.recNoLow = low;
  v.recNoHigh = high;
  return PrtCriteria(v);
}

void writeDefinition(const fs::path& frx, std::vector<ReportObject> detail) {
  ReportDefinition def;
  def.bands = {{BandKind::Detail, 0, 1000, "", std::move(detail)}};
  writeReportDefinition(frx, def);
}

TEST(ReportRun, VxwReportPrintsTheSelectedRecordsWithTheirFamilies) {
  Installation inst("report_vxw", {{"report", "list"}});
  writeDefinition(inst.printDir / "list.frx",
                  {object(ObjectKind::Field,
                          "ALLTRIM(genus) + \" / \" + ALLTRIM(families.family) + \" / \" + FmtSciName(\"N\")",
                          0, 0, 60000)});
  xbase::WorkArea& labels = inst.labels({{{"genus", "Quercus"}, {"species", "alba"}, {"famcode", "faga"}},
                                         {{"genus", "Rosa"}, {"famcode", "ROSA"}, {"proofed", "p"}},
                                         {{"genus", "Carex"}, {"famcode", "NONE"}}});
  RecordingEngine engine;
  ScriptedServices ui;
  ui.answer(Button::OK).answer(Button::Yes);
  labels.go(3);
  const PrintRunResult r = vxwinprint(inst.areas, inst.printDirText(), inst.rtfDirText(), true, range(1, 2),
                                      "p", ui.services(), &engine);
  EXPECT_TRUE(r.previewed);
  EXPECT_EQ(r.labels, 3u);  // the question counts the whole file
  ASSERT_EQ(engine.runs, 1);
  EXPECT_EQ(engine.name, "list.frx");
  // Records 1 and 2 only, each with the family its upper-cased code finds.
  ASSERT_EQ(engine.texts.size(), 2u);
  EXPECT_EQ(engine.texts[0], "Quercus / Fagaceae / Quercus alba");
  EXPECT_EQ(engine.texts[1], "Rosa / Rosaceae / Rosa");
  // As after a print: the done question, and the first record current.
  EXPECT_TRUE(r.markAsked);
  EXPECT_EQ(r.marked, 1u);
  EXPECT_EQ(labels.recno(), 1u);

  // Without criteria every record prints, and the current record stays.
  labels.go(2);
  ScriptedServices again;
  again.answer(Button::OK);
  vxwinprint(inst.areas, inst.printDirText(), inst.rtfDirText(), true, Criteria{}, " ", again.services(),
             &engine);
  ASSERT_EQ(engine.texts.size(), 5u);
  EXPECT_EQ(engine.texts[4], "Carex /  / Carex");
  EXPECT_EQ(labels.recno(), 2u);
}

TEST(ReportRun, RtfReportShowsEachComposedLabel) {
  Installation inst("report_rtf", {{"report", "rtflabels"}});
  ReportObject doc = object(ObjectKind::Picture, "vxwinprint.label", 0, 0, 30000, 500);
  doc.name = "vxwinprint.label";
  doc.stretch = true;
  writeDefinition(inst.printDir / "rtflabels.frx", {doc});
  inst.labels({{{"genus", "Quercus"}, {"sheets", 2}}, {{"genus", "Rosa"}, {"sheets", 1}}});
  RecordingEngine engine;
  ScriptedServices ui;
  ui.answer(Button::OK);
  const PrintRunResult r = vxwinprint(inst.areas, inst.printDirText(), inst.rtfDirText(), false, range(1, 2),
                                      " ", ui.services(), &engine);
  EXPECT_EQ(r.type, ReportType::RTF);
  EXPECT_TRUE(r.previewed);
  ASSERT_EQ(engine.texts.size(), 3u);  // every copy
  for (const std::string& t : engine.texts) EXPECT_EQ(t.rfind("{\\rtf1", 0), 0u);
  EXPECT_NE(engine.texts[0].find("Quercus"), std::string::npos);
  EXPECT_NE(engine.texts[2].find("Rosa"), std::string::npos);
  // Stretched to the document.
  EXPECT_DOUBLE_EQ(engine.layout.pages[0].items[0].height,
                   10.0 * static_cast<double>(engine.texts[0].size()));
  EXPECT_FALSE(inst.areas.find("vxwinprint"));
}

TEST(ReportRun, ADefinitionThatCannotBeReadIsNamedAndNothingIsMarked) {
  Installation inst("report_broken", {{"report", "broken"}});
  // A table with the report fields but no report record: its type is found, it cannot be shown.
  xbase::Table::create(inst.printDir / "broken.frx",
                       {{"OBJTYPE", 'N', 2}, {"VPOS", 'N', 9, 3}, {"EXPR", 'M', 4}});
  inst.labels({{{"genus", "Quercus"}, {"proofed", "p"}}});
  RecordingEngine engine;
  ScriptedServices ui;
  ui.answer(Button::OK);
  const PrintRunResult r = vxwinprint(inst.areas, inst.printDirText(), inst.rtfDirText(), true, range(1, 1),
                                      "p", ui.services(), &engine);
  EXPECT_EQ(engine.runs, 0);
  EXPECT_FALSE(r.markAsked);
  ASSERT_EQ(ui.messages.size(), 2u);
  EXPECT_NE(ui.messages[1].text.find("broken.frx"), std::string::npos) << ui.messages[1].text;
  EXPECT_EQ(ui.messages[1].icon, data::Icon::Error);
}

}  // namespace
}  // namespace vx::print::report
