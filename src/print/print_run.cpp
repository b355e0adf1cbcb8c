#include "print/print_run.h"

#include "xbase/file_io.h"

#include <cmath>
#include <exception>
#include <filesystem>
#include <fstream>
#include <memory>
#include <system_error>
#include <vector>

#include "data/file_system.h"
#include "print/label_code.h"
#include "print/report_data.h"
#include "print/report_def.h"
#include "print/report_model.h"
#include "print/rtf.h"
#include "print/table_label.h"
#include "xbase/cp1252.h"
#include "xbase/error.h"
#include "xbase/file_case.h"
#include "xbase/workarea.h"

namespace vx::print {

namespace fs = std::filesystem;
using data::Button;
using data::Buttons;
using data::Icon;

namespace {

const char* const kCRLF = "\r\n";

std::string padLeft(const std::string& s, size_t width) {
  return s.size() >= width ? s : std::string(width - s.size(), ' ') + s;
}

// A directory of the run context as a path: empty is the current directory.
fs::path dirOf(const std::string& dir) { return dir.empty() ? fs::path(".") : xbase::pathFromUtf8(dir); }

// The work table as it is created: what a report definition of type "RTF" prints from.
std::vector<xbase::FieldSpec> workTableFields() {
  return {
      {"family", 'C', 50}, {"genus", 'C', 22}, {"species", 'C', 22}, {"label", 'G', 4}, {"rtftext", 'M', 4}};
}

bool creatable(char type) { return std::string_view("CNFLDMGIBTY").find(type) != std::string_view::npos; }

// Emptying the work table keeps its structure, as removing all records of a table does; a
// table of an earlier run that lacks the long-text field `rtftext` gets it. One that cannot be
// read at all is made anew: it only ever holds the labels of the last run.
std::unique_ptr<xbase::WorkArea> prepareWorkTable(const fs::path& dbf) {
  std::vector<xbase::FieldSpec> specs = workTableFields();
  if (fs::exists(dbf)) {
    try {
      std::unique_ptr<xbase::Table> old = xbase::Table::open(dbf);
      std::vector<xbase::FieldSpec> kept;
      for (const xbase::FieldDef& f : old->fields())
        if (creatable(f.type) && (f.flags & 0x01) == 0)
          kept.push_back({f.name, f.type, f.length, f.decimals});
      for (const xbase::FieldSpec& need : workTableFields()) {
        if (need.name != "label" && need.name != "rtftext") continue;
        bool has = false;
        for (const xbase::FieldSpec& k : kept) has = has || xbase::equalsNoCase(k.name, need.name);
        if (!has) kept.push_back(need);
      }
      specs = std::move(kept);
    } catch (const xbase::XbaseError&) {
      specs = workTableFields();
    }
  }
  return xbase::WorkArea::create(dbf, "vxwinprint", specs);
}

// How many copies of a label one record gives.
long copiesOf(const RecordFields& label, bool draft) {
  if (draft) return 1;
  const double sheets = label.number("sheets");
  return sheets >= 1 ? static_cast<long>(std::floor(sheets)) : 0;
}

// Writes the two-column file from the work table. The text goes to a file beside the final
// one first: a word processor that holds the old file open, or a full disk, then leaves the
// old file whole instead of a cut one.
bool writeTwoColumnFile(const xbase::Table& work, const fs::path& target, const SheetMarks& marks) {
  const int rtftext = work.requireField("rtftext");
  try {
    xbase::ReplacingFile file(target);
    std::ostream& out = file.stream();
    const std::string separator = labelSeparator(marks);
    out << RTFHeader() << twoColumnLine(marks);
    for (uint32_t recno = 1; recno <= work.recordCount() && out; ++recno) {
      const xbase::Value v = work.get(recno, rtftext);
      out << trim(v.isChar() ? v.str() : std::string()) << kCRLF << separator << kCRLF;
    }
    out << "}";
    file.commit();
  } catch (const std::exception&) {
    return false;
  }
  return true;
}

bool onRecord(const xbase::WorkArea& a) {
  return !a.eof() && !a.bof() && a.recno() >= 1 && a.recno() <= a.recordCount();
}

}  // namespace

const char* nameOf(ReportType type) {
  switch (type) {
    case ReportType::RichTextFile: return "RICHTEXT_FILE";
    case ReportType::RTF: return "RTF";
    case ReportType::VXW: return "VXW";
  }
  return "";
}

std::string RTFHeader() {
  return "{\\rtf1\\ansi\\ansicpg1252\\deff0\\deflang1033\r\n"
         "{\\fonttbl{\\f0\\fswiss\\fcharset0 Arial;}}\r\n"
         "\\viewkind4\\uc1\\pard\\f0\\fs20 \\fi-288\\li288\\ri3480 \r\n";
}

std::string progressText(uint32_t count, uint32_t total) {
  return "Examining and formatting : " + padLeft(std::to_string(count), 10) + " of " + std::to_string(total) +
         std::string(20, ' ');
}

std::string countQuestion(uint64_t labels) {
  return "The next routine will print " + std::to_string(labels) + " labels.";
}

std::string storedMessage(const std::string& path) {
  return "The labels are stored in " + path + ".\r\nOpen that in MS-Word or another program.";
}

std::string writeErrorMessage(const std::string& path) {
  return "The there was an error writing to " + path +
         ".\r\nIt is likely the file is open in MS-Word or another program.";
}

std::string notAvailableMessage(ReportType type, const std::string& reportName) {
  const std::string what = type == ReportType::RTF ? "the labels composed for it" : "the label file";
  return "The report \"" + reportName +
         "\" cannot be previewed or printed here: there is no report engine for " +
         "report definitions of type " + nameOf(type) + " (" + what + ") outside the desktop program.\r\n" +
         "Choose the configuration \"richtext_file\" to write the labels to RichText_File.rtf.";
}

ReportType reportTypeOf(const std::string& name, const std::string& frx) {
  if (xbase::cp1252::lower(name).rfind("richtext_file", 0) == 0) return ReportType::RichTextFile;
  return showsWorkTableLabel(xbase::pathFromUtf8(frx)) ? ReportType::RTF : ReportType::VXW;
}

uint32_t markProofedDone(xbase::WorkAreas& areas, const std::string& proofCode) {
  xbase::Table& t = areas.get("labels").table();
  const int proofed = t.requireField("proofed");
  const size_t width = static_cast<size_t>(t.fields()[static_cast<size_t>(proofed)].length);
  std::string code = proofCode.substr(0, std::min(proofCode.size(), width));
  code.resize(width, ' ');
  uint32_t changed = 0;
  for (uint32_t recno = 1; recno <= t.recordCount(); ++recno) {
    if (t.record(recno).raw(proofed) != code) continue;
    t.set(recno, proofed, xbase::Value("D"));
    ++changed;
  }
  return changed;
}

namespace {

// The run itself; failures it meets as results set `result` and tell the user, the engine's
// errors come out as exceptions for vxwinprint to catch.
void printRun(PrintRunResult& result, xbase::WorkAreas& areas, const std::string& printDir,
              const std::string& rtfDir, bool draft, const Criteria& criteria, const std::string& proofCode,
              data::Services& services, ReportEngine* engine) {
  xbase::WorkArea& labels = areas.get("labels");
  const bool withCriteria = !criteria.empty();

  // 1. The temporary document of the last run goes first.
  std::error_code ec;
  fs::remove(dirOf(printDir) / "tempRTF.rtf", ec);

  // 2. The report definition must exist, even for the two-column file.
  TableLabelSource source(areas);
  result.report = trim(source.prtconfig().text("report"));
  const std::optional<fs::path> frx = findReportDefinition(dirOf(printDir), result.report);
  if (!frx) {
    services.messages.tell(kNoReportText, kNoReportTitle, Icon::Error);
    result.message = kNoReportText;
    return;
  }
  result.started = true;
  result.ok = true;

  // 3. What kind of report it is.
  result.type = reportTypeOf(result.report, frx->string());

  // The preview and printing of a definition; false when it could not be read (the user has
  // been told).
  auto preview = [&](report::ReportData& data) {
    if (!engine) {
      services.messages.tell(notAvailableMessage(result.type, result.report), "Print", Icon::Information);
      return true;
    }
    report::ReportDefinition def;
    try {
      def = report::readReportDefinition(*frx);
    } catch (const report::ReportError& e) {
      services.messages.tell(e.what(), "Print", Icon::Error);
      result.ok = false;
      result.message = e.what();
      return false;
    }
    result.previewed = true;
    engine->previewAndPrint(def, data, xbase::pathToUtf8(frx->parent_path()));
    return true;
  };

  auto askMarkDone = [&] {
    if (isBlank(proofCode)) return;
    result.markAsked = true;
    if (services.messages.ask(kMarkDoneQuestion, "", Icon::Question, Buttons::YesNo) == Button::Yes)
      result.marked = markProofedDone(areas, proofCode);
  };

  if (result.type == ReportType::VXW) {
    // 5. The definition prints the label file itself, each record once, with the family
    // names through the famcode order of `families`.
    if (xbase::WorkArea* families = areas.find("families"); families && families->hasOrder("famcode"))
      families->setOrder("famcode");
    if (withCriteria) labels.goTop();
    result.labels = labels.recordCount();
    result.confirmed = services.messages.ask(countQuestion(result.labels), "", Icon::Question,
                                             Buttons::OKCancel) == Button::OK;
    if (result.confirmed) {
      // Without criteria the walk over every record leaves the current record where it was.
      const bool had = onRecord(labels);
      const uint32_t before = labels.recno();
      bool shown = false;
      {
        std::unique_ptr<report::ReportData> data = report::labelFileData(areas, criteria);
        shown = preview(*data);
      }
      if (!withCriteria) {
        if (had) labels.go(before);
        else labels.goBottom(), labels.skip();
      }
      if (shown) askMarkDone();
    }
    if (withCriteria) labels.goTop();
    return;
  }

  // 4.1 The work table, emptied.
  fs::path workPath = dirOf(printDir) / "vxwinprint.dbf";
  if (std::optional<fs::path> found = xbase::findFileNoCase(dirOf(printDir), "vxwinprint.dbf"))
    workPath = *found;
  xbase::WorkArea& work = areas.add(prepareWorkTable(workPath));
  // A run stopped by an error (a memo that cannot be read) leaves no status text behind and
  // no work table open.
  struct Tidy {
    xbase::WorkAreas& areas;
    data::Services& services;
    int unwinding = std::uncaught_exceptions();
    ~Tidy() {
      if (std::uncaught_exceptions() == unwinding) return;
      try {
        services.status.clearStatus();
        areas.close("vxwinprint");
      } catch (...) {
      }
    }
  } tidy{areas, services};
  xbase::Table& workTable = work.table();
  const fs::path tempRTF = dirOf(printDir) / "tempRTF.rtf";

  // StoreLabel: every copy of a label is the same text, so it is composed once.
  auto storeLabel = [&](const RecordFields& label, long copies) {
    if (copies <= 0) return;
    if (result.type == ReportType::RichTextFile) {
      const int rtftext = workTable.requireField("rtftext");
      const xbase::Value text(replaceAll(source.compose(label), "\\ri3480", ""));
      for (long i = 0; i < copies; ++i) workTable.append({{rtftext, text}});
    } else {
      const int field = workTable.requireField("label");
      const std::string document = source.compose(label, RTFHeader()) + " }";
      const xbase::Value value(document);
      for (long i = 0; i < copies; ++i) {
        // The document passes through the temporary file as the rich-text control loads it;
        // the field keeps the document itself, so a file that cannot be written loses nothing.
        try {
          xbase::writeFileWhole(tempRTF, document);
        } catch (const std::exception&) {
        }
        workTable.append({{field, value}});
      }
    }
  };

  // 4.2 Collect the labels in the label file's current order.
  if (withCriteria) {
    const uint32_t total = labels.recordCount();
    uint32_t count = 0;
    labels.goTop();
    while (!labels.eof()) {
      services.status.showStatus(progressText(++count, total));
      const RecordFields& label = source.current();
      if (criteria.matches(label)) storeLabel(label, copiesOf(label, draft));
      labels.skip();
    }
  } else if (onRecord(labels)) {
    const RecordFields& label = source.current();
    storeLabel(label, copiesOf(label, draft));
  }
  // 4.3
  services.status.clearStatus();

  // 4.4 The count question.
  result.labels = workTable.recordCount();
  result.confirmed = services.messages.ask(countQuestion(result.labels), "", Icon::Question,
                                           Buttons::OKCancel) == Button::OK;

  // 4.5, 4.6
  bool shownRTF = true;
  if (result.confirmed) {
    if (result.type == ReportType::RichTextFile) {
      // The run context's directories are full paths already; a relative one (the current
      // directory) is made full for the message.
      std::string target = rtfDir + "RichText_File.rtf";
      if (xbase::pathFromUtf8(target).is_relative()) {
        fs::path full = fs::absolute(xbase::pathFromUtf8(target), ec).lexically_normal();
        if (!ec) target = xbase::pathToUtf8(full);
      }
      const std::string shown = data::PathText(target);
      if (writeTwoColumnFile(workTable, xbase::pathFromUtf8(target), sheetMarksOf(source.prtconfig()))) {
        result.file = target;
        services.messages.tell(storedMessage(shown));
      } else {
        result.writeFailed = true;
        result.ok = false;
        result.message = writeErrorMessage(shown);
        services.messages.tell(result.message);
      }
    } else {
      std::unique_ptr<report::ReportData> data = report::workTableData(areas);
      shownRTF = preview(*data);
    }
  }

  // 4.7
  areas.close("vxwinprint");
  // 4.8
  if (result.confirmed && shownRTF) askMarkDone();
  // 4.9
  if (withCriteria) labels.goTop();
  return;
}

}  // namespace

PrintRunResult vxwinprint(xbase::WorkAreas& areas, const std::string& printDir, const std::string& rtfDir,
                          bool draft, const Criteria& criteria, const std::string& proofCode,
                          data::Services& services, ReportEngine* engine) {
  PrintRunResult result;
  try {
    printRun(result, areas, printDir, rtfDir, draft, criteria, proofCode, services, engine);
  } catch (const std::exception& e) {
    // A table, a memo or a report definition that cannot be read, the work table that cannot
    // be written: the run stops there (having left no work table open) and nothing is marked.
    result.ok = false;
    result.message = e.what();
    services.status.clearStatus();
    services.messages.tell(std::string(kNotPrintedText) + result.message, "", Icon::Error);
  }
  return result;
}

}  // namespace vx::print
