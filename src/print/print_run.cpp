#include "print/print_run.h"

#include "xbase/file_io.h"

#include <atomic>
#include <cmath>
#include <condition_variable>
#include <exception>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>
#include <unordered_map>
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
#include "xbase/threads.h"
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

// The two-column file, written as the labels are stored: into a file beside its final name,
// renamed over it by commit() once the count question is answered OK. A word processor that
// holds the old file open, or a full disk, then leaves the old file whole instead of a cut one.
class TwoColumnFile {
 public:
  TwoColumnFile(const fs::path& target, const SheetMarks& marks) : separator_(labelSeparator(marks)) {
    try {
      file_.emplace(target);
      buf_ = RTFHeader() + twoColumnLine(marks);
    } catch (const std::exception&) {
      file_.reset();
    }
  }
  void add(std::string_view label) {
    if (!file_) return;
    buf_ += xbase::alltrimView(label);
    buf_ += kCRLF;
    buf_ += separator_;
    buf_ += kCRLF;
    if (buf_.size() >= (1u << 20)) flush();
  }
  // False when the file could not be written.
  bool commit() {
    if (!file_) return false;
    try {
      buf_ += "}";
      flush();
      file_->commit();
    } catch (const std::exception&) {
      return false;
    }
    return true;
  }

 private:
  void flush() {
    file_->stream().write(buf_.data(), static_cast<std::streamsize>(buf_.size()));
    buf_.clear();
  }
  std::optional<xbase::ReplacingFile> file_;
  std::string separator_;
  std::string buf_;
};

// One label of the run on its way from the walk to the work table.
struct Slot {
  std::optional<xbase::Record> record;  // its memo texts read: no table is read to compose it
  long copies = 0;
  std::string text;
  std::exception_ptr error;
  // The last key each look-up was asked for this label, when it was.
  std::optional<std::string> familyKey, countryKey;
};

std::atomic<unsigned> labelThreads{0};

// How many threads besides the walk's compose the labels.
unsigned composeWorkers() {
  if (!xbase::kEngineThreads) return 0;  // the labels are composed on the calling thread
  unsigned n = labelThreads.load();
  if (n == 0) n = std::min(std::thread::hardware_concurrency(), 8u);
  return n > 1 ? n - 1 : 0;
}

// A look-up shared by the composing threads: each key is sought in its table once, under a
// lock, by the look-up of the source (which moves its table); each answer is kept for the run.
template <class Answer>
class SharedLookup {
 public:
  using Real = std::function<std::optional<Answer>(std::string_view)>;
  explicit SharedLookup(Real real) : real_(std::move(real)) {}
  explicit operator bool() const { return static_cast<bool>(real_); }
  std::optional<Answer> operator()(std::string_view key) {
    std::lock_guard<std::mutex> lock(m_);
    auto it = seen_.find(std::string(key));
    if (it == seen_.end()) it = seen_.emplace(std::string(key), real_(key)).first;
    return it->second;
  }
  // Asks the source's look-up again, so that its table is left as the last label's look-up in
  // record order left it.
  void replay(const std::string& key) {
    std::lock_guard<std::mutex> lock(m_);
    (void)real_(key);
  }

 private:
  Real real_;
  std::mutex m_;
  std::unordered_map<std::string, std::optional<Answer>> seen_;
};

// The threads that compose the labels of a batch, each with its own composer; the caller
// reads the next batch meanwhile and stores the results in record order. Without threads the
// batch is composed on the calling thread with the source's own look-ups.
class ComposePool {
 public:
  ComposePool(const TableLabelSource& source, unsigned workers, bool document)
      : family_(source.familyLookup()), country_(source.countryLookup()), document_(document) {
    if (workers == 0) {
      inline_ = source.composer(source.familyLookup(), source.countryLookup());
      return;
    }
    // The calling thread composes too while it waits for a batch (workers_[0]: no thread).
    for (unsigned i = 0; i <= workers; ++i) {
      auto w = std::make_unique<Worker>();
      Worker* me = w.get();
      FamilyLookup family;
      CountryLookup country;
      if (family_)
        family = [this, me](std::string_view key) {
          me->slot->familyKey = std::string(key);
          return family_(key);
        };
      if (country_)
        country = [this, me](std::string_view key) {
          me->slot->countryKey = std::string(key);
          return country_(key);
        };
      w->composer = source.composer(std::move(family), std::move(country));
      workers_.push_back(std::move(w));
    }
    for (size_t i = 1; i < workers_.size(); ++i)
      workers_[i]->thread = std::thread([this, me = workers_[i].get()] { work(*me); });
  }
  ~ComposePool() {
    {
      std::unique_lock<std::mutex> lock(m_);
      done_.wait(lock, [&] { return active_ == 0; });
      stop_ = true;
    }
    start_.notify_all();
    for (auto& w : workers_)
      if (w->thread.joinable()) w->thread.join();
  }
  bool threaded() const { return !workers_.empty(); }

  // Begins composing `batch`; it must stay untouched until wait() returns.
  void start(std::vector<Slot>& batch) {
    if (!threaded()) {
      for (Slot& s : batch) compose(*inline_, s);
      return;
    }
    std::lock_guard<std::mutex> lock(m_);
    job_ = &batch;
    next_ = 0;
    active_ = workers_.size() - 1;
    ++generation_;
    start_.notify_all();
  }
  void wait() {
    if (!threaded()) return;
    composeShare(*workers_[0]);
    std::unique_lock<std::mutex> lock(m_);
    done_.wait(lock, [&] { return active_ == 0; });
  }

  // Leaves the reference tables where composing every label in turn would have.
  void replay(const std::optional<std::string>& familyKey, const std::optional<std::string>& countryKey) {
    if (!threaded()) return;
    if (familyKey && family_) family_.replay(*familyKey);
    if (countryKey && country_) country_.replay(*countryKey);
  }

 private:
  struct Worker {
    std::unique_ptr<TableLabelSource::Composer> composer;
    Slot* slot = nullptr;  // the label being composed
    std::thread thread;
  };

  void compose(TableLabelSource::Composer& composer, Slot& s) {
    try {
      s.text = document_ ? composer.compose(*s.record, RTFHeader()) + " }"
                         : replaceAll(composer.compose(*s.record), "\\ri3480", "");
    } catch (...) {
      s.error = std::current_exception();
    }
  }

  // Takes labels of the batch until none is left.
  void composeShare(Worker& w, std::vector<Slot>& batch) {
    for (size_t k; (k = next_.fetch_add(1)) < batch.size();) {
      w.slot = &batch[k];
      compose(*w.composer, *w.slot);
    }
  }
  void composeShare(Worker& w) {
    std::vector<Slot>* batch = nullptr;
    {
      std::lock_guard<std::mutex> lock(m_);
      batch = job_;
    }
    if (batch) composeShare(w, *batch);
  }

  void work(Worker& w) {
    uint64_t seen = 0;
    for (;;) {
      std::vector<Slot>* batch = nullptr;
      {
        std::unique_lock<std::mutex> lock(m_);
        start_.wait(lock, [&] { return stop_ || generation_ != seen; });
        if (stop_) return;
        seen = generation_;
        batch = job_;
      }
      composeShare(w, *batch);
      std::lock_guard<std::mutex> lock(m_);
      if (--active_ == 0) done_.notify_all();
    }
  }

  SharedLookup<std::string> family_;
  SharedLookup<CountryFormats> country_;
  const bool document_;
  std::unique_ptr<TableLabelSource::Composer> inline_;
  std::vector<std::unique_ptr<Worker>> workers_;
  std::mutex m_;
  std::condition_variable start_, done_;
  std::vector<Slot>* job_ = nullptr;
  std::atomic<size_t> next_{0};
  size_t active_ = 0;
  uint64_t generation_ = 0;
  bool stop_ = false;
};

}  // namespace

bool onRecord(const xbase::WorkArea& a) {
  return !a.eof() && !a.bof() && a.recno() >= 1 && a.recno() <= a.recordCount();
}

std::string rtfFilePath(const std::string& rtfDir, const std::string& name) {
  std::string target = rtfDir + name;
  std::error_code ec;
  if (xbase::pathFromUtf8(target).is_relative()) {
    const fs::path full = fs::absolute(xbase::pathFromUtf8(target), ec).lexically_normal();
    if (!ec) target = xbase::pathToUtf8(full);
  }
  return target;
}

void forEachSelected(xbase::WorkArea& labels, const TableLabelSource& source, const Criteria& criteria,
                     data::Services& services, const std::function<void(const RecordFields&)>& select) {
  if (!criteria.empty()) {
    const uint32_t total = labels.recordCount();
    uint32_t count = 0;
    labels.goTop();
    while (!labels.eof()) {
      services.status.showStatus(progressText(++count, total));
      const RecordFields& label = source.current();
      if (criteria.matches(label)) select(label);
      labels.skip();
    }
  } else if (onRecord(labels)) {
    select(source.current());
  }
}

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

  // The two-column file is written as the labels are stored, beside its final name.
  const std::string target = rtfFilePath(rtfDir, "RichText_File.rtf");
  std::optional<TwoColumnFile> twoColumns;
  if (result.type == ReportType::RichTextFile)
    twoColumns.emplace(xbase::pathFromUtf8(target), sheetMarksOf(source.prtconfig()));

  // StoreLabel: every copy of a label is the same text, so it is composed once. The labels
  // are composed a batch at a time (on other threads where the machine has them: the text is
  // a function of the record and the layout alone) and stored in record order.
  const bool document = result.type != ReportType::RichTextFile;
  const int storeField = workTable.requireField(document ? "label" : "rtftext");
  std::optional<std::string> lastFamilyKey, lastCountryKey;
  bool failed = false;  // a label could not be composed or stored: none after it is
  auto store = [&](std::vector<Slot>& batch) {
    if (failed) return;
    failed = true;
    for (Slot& s : batch) {
      if (s.error) std::rethrow_exception(s.error);
      if (s.familyKey) lastFamilyKey = std::move(s.familyKey);
      if (s.countryKey) lastCountryKey = std::move(s.countryKey);
      const xbase::Value value(std::move(s.text));
      for (long i = 0; i < s.copies; ++i) {
        if (!document) {
          workTable.stageAppend({{storeField, value}});
          twoColumns->add(value.str());
          continue;
        }
        // The document passes through the temporary file as the rich-text control loads it;
        // the field keeps the document itself, so a file that cannot be written loses nothing.
        try {
          xbase::writeFileWhole(tempRTF, value.str());
        } catch (const std::exception&) {
        }
        workTable.append({{storeField, value}});
      }
    }
    batch.clear();
    failed = false;
  };
  constexpr size_t kBatch = 1024;
  std::vector<Slot> batches[2];
  {
    ComposePool pool(source, composeWorkers(), document);
    int filling = 0;
    bool busy = false;  // the other batch is being composed
    auto finishBusy = [&] {
      if (!busy) return;
      busy = false;
      pool.wait();
      store(batches[1 - filling]);
    };
    auto add = [&](long copies) {
      if (copies <= 0) return;
      Slot& s = batches[filling].emplace_back();
      s.record.emplace(source.currentRecord());
      s.record->loadMemos();
      s.copies = copies;
      if (batches[filling].size() < kBatch) return;
      finishBusy();
      pool.start(batches[filling]);
      busy = pool.threaded();
      if (!busy) store(batches[filling]);
      filling = 1 - filling;
    };
    auto finish = [&] {
      finishBusy();
      pool.start(batches[filling]);
      pool.wait();
      store(batches[filling]);
    };
    try {
      // 4.2 Collect the labels in the label file's current order.
      forEachSelected(labels, source, criteria, services,
                      [&](const RecordFields& label) { add(copiesOf(label, draft)); });
      finish();
    } catch (...) {
      // The labels before the failure are stored, as when each is stored in turn; the first
      // failure in record order is the one told.
      std::exception_ptr first = std::current_exception();
      try {
        finish();
      } catch (...) {
        first = std::current_exception();
      }
      pool.replay(lastFamilyKey, lastCountryKey);
      if (!document) workTable.publishAppends();
      std::rethrow_exception(first);
    }
    pool.replay(lastFamilyKey, lastCountryKey);
  }
  if (!document) workTable.publishAppends();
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
      const std::string shown = data::PathText(target);
      if (twoColumns->commit()) {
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
  twoColumns.reset();

  // 4.7
  areas.close("vxwinprint");
  // 4.8
  if (result.confirmed && shownRTF) askMarkDone();
  // 4.9
  if (withCriteria) labels.goTop();
  return;
}

}  // namespace

void setComposeThreads(unsigned threads) { labelThreads = threads; }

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
