/*
 * Feeds a report with rows and with the functions its expressions may call. A source is started
 * with first() and moved by next(); each move refills a single ReportRow, so whatever was read
 * from row() holds only until the next move. The row numbers its fields in one sequence, the
 * table's own and then the family's, and the host is given the same boundary for its `families`
 * alias. For label rows it also carries the label context, which ReportHost::call() takes from the
 * row and hands to the formatting functions.
 */
#include "print/report_data.h"

#include <functional>

#include "print/label.h"
#include "print/locality.h"
#include "print/print_run.h"
#include "print/record_fields.h"
#include "print/rtf.h"
#include "print/sciname.h"
#include "print/table_label.h"
#include "xbase/cp1252.h"
#include "xbase/error.h"
#include "xbase/workarea.h"

namespace vx::print::report {

using xbase::Value;

// With a familyBase of 40, index 39 is the table's last field and index 42 is field 2 of the
// family. Where the record is absent the result is a default Value.
Value ReportRow::field(int index) const {
  if (index < familyBase) return row ? row->field(index) : Value();
  return family ? family->field(index - familyBase) : Value();
}

void ReportRow::appendText(int index, std::string& out) const {
  if (index < familyBase) {
    if (row) row->appendText(index, out);
  } else if (family) {
    family->appendText(index - familyBase, out);
  }
}

namespace {

// One callable function: the declaration that expressions are compiled against, and the code that
// runs it. Both sit in one entry so that they cannot drift apart.
struct Fn {
  xbase::ExprHost::Function decl;
  // The label context is null for rows of the work table: functions that read the label
  // record then give "".
  std::function<Value(const std::vector<Value>&, const LabelContext*)> run;
};

// An argument that was left out or is not character text gives `otherwise`. This is how optional
// arguments get their defaults: FmtSciName() works as FmtSciName("U").
std::string text(const std::vector<Value>& a, size_t i, std::string_view otherwise = {}) {
  return i < a.size() && a[i].isChar() ? a[i].str() : std::string(otherwise);
}
double num(const std::vector<Value>& a, size_t i, double otherwise = 0) {
  return i < a.size() && a[i].isNum() ? a[i].num() : otherwise;
}

// A function of the label record; "" without one.
template <class F>
std::function<Value(const std::vector<Value>&, const LabelContext*)> onLabel(F f) {
  return [f](const std::vector<Value>& a, const LabelContext* ctx) -> Value {
    if (!ctx) return Value(std::string());
    return Value(f(a, *ctx));
  };
}
// Wraps a function that works from its arguments alone; it gives the same result for label rows
// and work-table rows.
template <class F>
std::function<Value(const std::vector<Value>&, const LabelContext*)> pure(F f) {
  return [f](const std::vector<Value>& a, const LabelContext*) -> Value { return Value(f(a)); };
}

// The position in this list is the function's number: functions() copies the declarations in the
// same order, and call() receives that index back. In a declaration the letters are the argument
// types and the number is how many must be given, so "CCN" with 2 leaves the third to the default
// in the lambda, here 1 for ExtractFld.
const std::vector<Fn>& library() {
  using A = const std::vector<Value>&;
  using C = const LabelContext&;
  static const std::vector<Fn> fns = {
      {{"FmtSciName", "C", 0, 'C'}, onLabel([](A a, C c) { return FmtSciName(c.labels, text(a, 0, "U")); })},
      {{"FmtSciName2", "C", 0, 'C'},
       onLabel([](A a, C c) { return FmtSciName2(c.labels, text(a, 0, "U")); })},
      {{"FmtFamily", "N", 0, 'C'}, onLabel([](A a, C c) { return FmtFamily(c, num(a, 0)); })},
      {{"FmtLocHabPD", "C", 0, 'C'}, onLabel([](A a, C c) { return FmtLocHabPD(c, text(a, 0, kBold)); })},
      {{"FmtLoc", "C", 0, 'C'}, onLabel([](A a, C c) { return FmtLoc(c, text(a, 0, kBold)); })},
      {{"FmtPDHabLoc", "C", 0, 'C'}, onLabel([](A a, C c) { return FmtPDHabLoc(c, text(a, 0, kBold)); })},
      {{"FmtHabOriginPD", "C", 0, 'C'},
       onLabel([](A a, C c) { return FmtHabOriginPD(c.labels, text(a, 0, kBold)); })},
      {{"FmtLocCoord", "", 0, 'C'}, onLabel([](A, C c) { return FmtLocCoord(c.labels); })},
      {{"FmtAddMaterial", "", 0, 'C'}, onLabel([](A, C c) { return FmtAddMaterial(c.labels, c.prtconfig); })},
      {{"LabelRTF", "C", 0, 'C'}, onLabel([](A a, C c) { return LabelRTF(c, text(a, 0)); })},
      {{"StringConCat", "CCC", 3, 'C'},
       pure([](A a) { return StringConCat(text(a, 0), text(a, 1), text(a, 2)); })},
      {{"PuncNoDup", "CC", 2, 'C'}, pure([](A a) { return PuncNoDup(text(a, 0), text(a, 1)); })},
      {{"FmtToRTF", "C", 1, 'C'}, pure([](A a) { return FmtToRTF(text(a, 0)); })},
      {{"FontSize", "NC", 2, 'C'}, pure([](A a) { return FontSize(num(a, 0), text(a, 1)); })},
      {{"FontStyle", "C", 1, 'C'}, pure([](A a) { return FontStyle(text(a, 0)); })},
      {{"RTFAlign", "C", 1, 'C'}, pure([](A a) { return RTFAlign(text(a, 0)); })},
      {{"SpaceBefore", "N", 1, 'C'}, pure([](A a) { return SpaceBefore(num(a, 0)); })},
      {{"SpaceAfter", "N", 1, 'C'}, pure([](A a) { return SpaceAfter(num(a, 0)); })},
      {{"SpacetoNoBreak", "C", 1, 'C'}, pure([](A a) { return SpacetoNoBreak(text(a, 0)); })},
      {{"NoCRLF", "C", 1, 'C'}, pure([](A a) { return NoCRLF(text(a, 0)); })},
      {{"ExtractFld", "CCN", 2, 'C'},
       pure([](A a) { return ExtractFld(text(a, 0), text(a, 1), static_cast<int>(num(a, 2, 1))); })},
      {{"RmvAFld", "CCC", 2, 'C'}, pure([](A a) { return RmvAFld(text(a, 0), text(a, 1), text(a, 2)); })},
      {{"FreeNote", "C", 1, 'C'}, pure([](A a) { return FreeNote(text(a, 0)); })},
      {{"StartRTF", "", 0, 'C'}, pure([](A) { return StartRTF(); })},
  };
  return fns;
}

}  // namespace

ReportHost::ReportHost(std::vector<xbase::FieldDef> familyFields, int familyBase) {
  aliases_.push_back(Alias{"families", std::move(familyFields), familyBase});
}

const std::vector<xbase::ExprHost::Function>& ReportHost::functions() const {
  // Built once from library() and then kept, so the returned reference stays valid for the whole
  // run.
  static const std::vector<Function> decls = [] {
    std::vector<Function> out;
    for (const Fn& f : library()) out.push_back(f.decl);
    return out;
  }();
  return decls;
}

Value ReportHost::call(size_t index, const std::vector<Value>& args, const xbase::FieldSource& src) const {
  // A source that is not a ReportRow has no label context, and the label functions then give "".
  const auto* row = dynamic_cast<const ReportRow*>(&src);
  return library().at(index).run(args, row ? row->label : nullptr);
}

bool showsLabelDocument(std::string_view exprOrName) {
  // The name may stand anywhere in the text, so an expression that wraps the field in a function
  // call counts as well.
  return xbase::cp1252::lower(std::string(exprOrName)).find("vxwinprint.label") != std::string::npos;
}

namespace {

// The record number is checked besides the end flags, so an empty table never counts as standing
// on a record.
bool onRecord(const xbase::WorkArea& a) {
  return !a.eof() && !a.bof() && a.recno() >= 1 && a.recno() <= a.recordCount();
}

// The records of the label file that meet the criteria, in the work area's current order. Walking
// moves that work area itself, and the `families` area is moved by the look-ups, so neither should
// be moved by others between first() and the last next().
class LabelFileData : public ReportData {
 public:
  LabelFileData(xbase::WorkAreas& areas, const Criteria& criteria)
      : labels_(areas.get("labels")), families_(areas.find("families")), criteria_(criteria), source_(areas) {
    fields_ = labels_.table().fields();
    row_.familyBase = static_cast<int>(fields_.size());
    std::vector<xbase::FieldDef> familyFields;
    if (families_) {
      // The field list is taken before the index is checked. Without a `famcode` order no family
      // is linked, but expressions naming a family field still compile and come out blank.
      familyFields = families_->table().fields();
      if (families_->hasOrder("famcode")) families_->setOrder("famcode");
      else families_ = nullptr;
    }
    host_ = std::make_shared<ReportHost>(std::move(familyFields), row_.familyBase);
  }

  const std::string& alias() const override { return alias_; }
  const std::vector<xbase::FieldDef>& fields() const override { return fields_; }
  std::shared_ptr<const xbase::ExprHost> host() const override { return host_; }
  uint32_t expected() const override { return labels_.recordCount(); }
  const ReportRow& row() const override { return row_; }

  bool first() override {
    labels_.goTop();
    return settle();
  }
  bool next() override {
    // At the end of the file there is nothing to skip, and repeated calls go on returning false.
    if (labels_.eof()) return false;
    labels_.skip();
    return settle();
  }

 private:
  // On the first record from here on that the criteria select.
  bool settle() {
    for (; onRecord(labels_); labels_.skip()) {
      row_.row.emplace(labels_.current());
      view_ = std::make_unique<RecordView>(*row_.row, &numbers_);
      if (!criteria_.empty() && !criteria_.matches(*view_)) continue;
      ctx_ = std::make_unique<LabelContext>(source_.context(*view_));
      row_.label = ctx_.get();
      // Cleared first, so that a label without a matching family does not keep the family of the
      // row before.
      row_.family.reset();
      if (families_) {
        const std::string code = xbase::cp1252::upper(view_->text("famcode"));
        if (!trim(code).empty() && families_->seek(code)) {
          xbase::Record f = families_->current();
          RecordView fv(f);
          // The record found is compared with the whole code, blanks trimmed on both sides, and is
          // linked only if the two are equal apart from letter case and padding.
          if (trim(xbase::cp1252::upper(fv.text("famcode"))) == trim(code)) row_.family.emplace(std::move(f));
        }
      }
      return true;
    }
    // Past the last row everything is emptied, so an expression evaluated now reads blanks and
    // recno() gives 0.
    row_.row.reset();
    row_.family.reset();
    row_.label = nullptr;
    return false;
  }

  xbase::WorkArea& labels_;
  xbase::WorkArea* families_;
  const Criteria criteria_;
  TableLabelSource source_;
  std::string alias_ = "labels";
  std::vector<xbase::FieldDef> fields_;
  std::shared_ptr<ReportHost> host_;
  ReportRow row_;
  FieldNumbers numbers_;
  // Refers to the record inside row_ and to numbers_, so it is declared after both and destroyed
  // before them.
  std::unique_ptr<RecordView> view_;
  std::unique_ptr<LabelContext> ctx_;
};

// A table in record order; its rows link no family.
class TableData : public ReportData {
 public:
  TableData(const xbase::Table& table, std::string alias, std::vector<xbase::FieldDef> familyFields)
      : table_(table), alias_(std::move(alias)) {
    // The host still gets a `families` alias, starting right after the table's fields. Since no
    // family is ever set, its fields read blank; the row's label stays null as well.
    row_.familyBase = static_cast<int>(table_.fields().size());
    host_ = std::make_shared<ReportHost>(std::move(familyFields), row_.familyBase);
  }
  const std::string& alias() const override { return alias_; }
  const std::vector<xbase::FieldDef>& fields() const override { return table_.fields(); }
  std::shared_ptr<const xbase::ExprHost> host() const override { return host_; }
  uint32_t expected() const override { return table_.recordCount(); }
  const ReportRow& row() const override { return row_; }
  bool first() override {
    // Zero stands for "before record 1"; next() raises the number before it reads.
    recno_ = 0;
    return next();
  }
  bool next() override {
    // The count is read again on each move, and the row is emptied at the end just as for the
    // label file.
    if (recno_ >= table_.recordCount()) {
      row_.row.reset();
      return false;
    }
    row_.row.emplace(table_.record(++recno_));
    return true;
  }

 private:
  const xbase::Table& table_;
  std::string alias_;
  std::shared_ptr<ReportHost> host_;
  ReportRow row_;
  uint32_t recno_ = 0;
};

}  // namespace

std::unique_ptr<ReportData> labelFileData(xbase::WorkAreas& areas, const Criteria& criteria) {
  return std::make_unique<LabelFileData>(areas, criteria);
}

std::unique_ptr<ReportData> workTableData(xbase::WorkAreas& areas) {
  return tableData(areas.get("vxwinprint").table(), "vxwinprint");
}

// The table is held by reference, while the alias and the family fields are moved into the result.
std::unique_ptr<ReportData> tableData(const xbase::Table& table, std::string alias,
                                      std::vector<xbase::FieldDef> familyFields) {
  return std::make_unique<TableData>(table, std::move(alias), std::move(familyFields));
}

}  // namespace vx::print::report
