// What a report definition prints from: the rows of one table in their order, each with the
// fields an expression of the definition may name, and the functions it may call.
//
// Two sources exist. The label file (the "VXW" type): the records of `labels` in its current
// order, only those the criteria select, each linked to its `families` row by the upper-cased
// `famcode` (so `families.family` prints the family name), with the formatting functions of
// label composition reading the record. The work table (the "RTF" type): the records of
// `vxwinprint` in record order, whose `label` field holds each label's RTF document.
//
// The functions are a fixed list (ReportHost::functions()); none of them reaches a file, runs a
// command or evaluates text as an expression.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "print/context.h"
#include "print/criteria.h"
#include "xbase/expr.h"
#include "xbase/field.h"
#include "xbase/table.h"

namespace vx::xbase {
class WorkAreas;
class WorkArea;
}  // namespace vx::xbase

namespace vx::print {
class TableLabelSource;
}

namespace vx::print::report {

// One row as an expression sees it: the table's own fields first, then the families row's
// (from index `familyBase`), blank when no family is linked.
class ReportRow : public xbase::FieldSource {
 public:
  xbase::Value field(int index) const override;
  void appendText(int index, std::string& out) const override;
  uint32_t recno() const override { return row ? row->recno() : 0; }
  bool deleted() const override { return row && row->deleted(); }

  std::optional<xbase::Record> row;
  std::optional<xbase::Record> family;
  int familyBase = 0;
  // The label composition context of a label-file row (nothing for the work table).
  const LabelContext* label = nullptr;
};

// The functions a definition may call, and the families alias.
class ReportHost : public xbase::ExprHost {
 public:
  ReportHost(std::vector<xbase::FieldDef> familyFields, int familyBase);
  const std::vector<Alias>& aliases() const override { return aliases_; }
  const std::vector<Function>& functions() const override;
  xbase::Value call(size_t index, const std::vector<xbase::Value>& args,
                    const xbase::FieldSource& src) const override;

 private:
  std::vector<Alias> aliases_;
};

class ReportData {
 public:
  virtual ~ReportData() = default;
  virtual const std::string& alias() const = 0;
  virtual const std::vector<xbase::FieldDef>& fields() const = 0;
  virtual std::shared_ptr<const xbase::ExprHost> host() const = 0;
  // Moves to the first row (false: there is none) or the next one (false: past the last).
  virtual bool first() = 0;
  virtual bool next() = 0;
  virtual const ReportRow& row() const = 0;
  // How many rows there are at most, for progress (0: unknown).
  virtual uint32_t expected() const = 0;
};

// The label file as the "VXW" type prints it. `criteria` empty: every record. The label file's
// current record and order are used and left as the walk leaves them; the caller positions it
// afterwards. `families` may be missing (no family is then linked).
std::unique_ptr<ReportData> labelFileData(xbase::WorkAreas& areas, const Criteria& criteria);

// The work table `vxwinprint` (open in `areas`) in record order.
std::unique_ptr<ReportData> workTableData(xbase::WorkAreas& areas);

// Any table under `alias` in record order, with a families alias of `familyFields` that no
// row links (for tools and tests). The table must outlive the result.
std::unique_ptr<ReportData> tableData(const xbase::Table& table, std::string alias,
                                      std::vector<xbase::FieldDef> familyFields = {});

// Whether an object shows the work table's label document (it names "vxwinprint.label").
bool showsLabelDocument(std::string_view exprOrName);

}  // namespace vx::print::report
