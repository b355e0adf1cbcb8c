// Label composition over the open tables: the current record of `labels`, the layout records
// that are current when the source is made, and the look-ups into `families` and `countries`.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "print/context.h"

namespace vx::xbase {
class Record;
class WorkAreas;
class WorkArea;
}  // namespace vx::xbase

namespace vx::print {

class TableLabelSource {
  struct Held;

 public:
  // Reads the current records of `prtconfig`, `headings`, `titles`, `footingspr` and
  // `footingsin` now; they decide every label composed through this source, as the layout of
  // a run is fixed when it starts. `labels` must be open (XbaseError otherwise). A layout table
  // that is not open or has no current record counts as record 1 ("none"); without a
  // configuration record every configuration field reads blank. The reference tables, when
  // open, are looked up (and moved) by each composition.
  explicit TableLabelSource(xbase::WorkAreas& areas);
  ~TableLabelSource();
  TableLabelSource(const TableLabelSource&) = delete;
  TableLabelSource& operator=(const TableLabelSource&) = delete;

  // Whether `labels` has a current record (it is not empty and not at its end).
  bool hasCurrent() const;
  // LabelRTF of the current label record, appended to `text`. XbaseError when there is no
  // current record or one of its memos cannot be read.
  std::string compose(std::string_view text = {}) const;
  // LabelRTF of a label record read before (current()), with this source's layout and
  // look-ups.
  std::string compose(const RecordFields& label, std::string_view text = {}) const;

  // The current label record (read again on each call), for tests against the criteria.
  // XbaseError when there is none.
  const RecordFields& current() const;

  const RecordFields& prtconfig() const;
  // The record current() read last.
  const xbase::Record& currentRecord() const;

  // Composes labels on another thread than the one that uses the tables: it holds copies of
  // this source's layout records with their memo texts read, field numbers of its own, and the
  // look-ups it is given (which must be safe to call from its thread). The label records it
  // composes must have their memos read (Record::loadMemos) and must outlive the call.
  class Composer {
   public:
    ~Composer();
    Composer(const Composer&) = delete;
    Composer& operator=(const Composer&) = delete;
    std::string compose(const xbase::Record& label, std::string_view text = {});

   private:
    friend class TableLabelSource;
    Composer(const TableLabelSource& source, FamilyLookup family, CountryLookup country);
    std::unique_ptr<Held> prtconfig_, headings_, titles_, footingspr_, footingsin_;
    FamilyLookup family_;
    CountryLookup country_;
    FieldNumbers labelNumbers_;
  };
  // Made on the thread that uses the tables (the layout records are copied and read here).
  std::unique_ptr<Composer> composer(FamilyLookup family, CountryLookup country) const;
  const FamilyLookup& familyLookup() const { return family_; }
  const CountryLookup& countryLookup() const { return country_; }

  // The composition context of a label record read before, with this source's layout records
  // and look-ups (what the formatting functions of a report definition read). `label` must
  // outlive it.
  LabelContext context(const RecordFields& label) const;

 private:
  static std::unique_ptr<Held> currentOf(xbase::WorkAreas& areas, std::string_view alias);
  xbase::WorkArea& labels_;
  std::unique_ptr<Held> prtconfig_, headings_, titles_, footingspr_, footingsin_;
  FamilyLookup family_;
  CountryLookup country_;
  mutable std::unique_ptr<Held> label_;  // the label record last read
  mutable FieldNumbers labelNumbers_;    // the fields of `labels`, for every label record
};

}  // namespace vx::print
