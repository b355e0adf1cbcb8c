/*
 * Composes label text from the open tables by gathering a label record, five layout records and
 * two look-ups into a LabelContext for LabelRTF. The layout records are taken once, in the
 * constructor, while current() reads the label record afresh and keeps it in label_. That member
 * and labelNumbers_ are mutable, so even const calls change shared state. A Composer does the same
 * work from its own copies, without touching that state.
 */
#include "print/table_label.h"

#include <optional>

#include "data/label_layout.h"
#include "print/field_map.h"
#include "print/label.h"
#include "print/lookups.h"
#include "xbase/error.h"
#include "xbase/file_io.h"
#include "xbase/workarea.h"

namespace vx::print {

// A record of a table and its view, kept together so that the view's reference stays valid.
// The view finds fields through `numbers`: the source's own for label records, which come and
// go, or the Held's for a layout record, read once.
struct TableLabelSource::Held {
  // Declared before the view because members are built in this order and the view refers to the
  // record, and to ownNumbers when no other numbers are given. Moving a Held would leave its view
  // on the old record, so it is kept behind a unique_ptr.
  std::optional<xbase::Record> record;
  FieldMap none;  // stands in when there is no record
  FieldNumbers ownNumbers;
  std::unique_ptr<RecordView> view;

  explicit Held(uint32_t noneRecno) { none.setRecno(noneRecno); }
  Held(xbase::Record r, FieldNumbers* numbers, const std::vector<xbase::FieldSpec>* layout = nullptr)
      : record(std::move(r)),
        view(std::make_unique<RecordView>(*record, numbers ? numbers : &ownNumbers, layout)) {}
  // The cast names the common base, which ?: does not look for by itself.
  const RecordFields& fields() const { return view ? static_cast<const RecordFields&>(*view) : none; }
};

namespace {

// In an empty table recordCount() is 0, so no record number can pass both bounds.
bool onRecord(const xbase::WorkArea& a) {
  return !a.eof() && !a.bof() && a.recno() >= 1 && a.recno() <= a.recordCount();
}

}  // namespace

TableLabelSource::TableLabelSource(xbase::WorkAreas& areas)
    : labels_(areas.get("labels")),
      prtconfig_(currentOf(areas, "prtconfig")),
      headings_(currentOf(areas, "headings")),
      titles_(currentOf(areas, "titles")),
      footingspr_(currentOf(areas, "footingspr")),
      footingsin_(currentOf(areas, "footingsin")) {
  // The print:: is needed: inside the class, the plain name finds the member familyLookup()
  // instead.
  if (xbase::WorkArea* f = areas.find("families")) family_ = print::familyLookup(*f);
  if (xbase::WorkArea* c = areas.find("countries")) country_ = print::countryLookup(*c);
}

// Defined here because unique_ptr needs the complete Held to delete it, and the header only
// declares it.
TableLabelSource::~TableLabelSource() = default;

std::unique_ptr<TableLabelSource::Held> TableLabelSource::currentOf(xbase::WorkAreas& areas,
                                                                    std::string_view alias) {
  xbase::WorkArea* a = areas.find(alias);
  if (!a || !onRecord(*a)) return std::make_unique<TableLabelSource::Held>(1u);
  return std::make_unique<TableLabelSource::Held>(a->current(), nullptr);
}

bool TableLabelSource::hasCurrent() const { return onRecord(labels_); }

const RecordFields& TableLabelSource::current() const {
  if (!hasCurrent())
    throw xbase::XbaseError(xbase::pathToUtf8(labels_.table().path().filename()),
                            "there is no current label record");
  // Replaces the record read before, so references from earlier calls to current() or
  // currentRecord() end here. The new one is built first: if reading throws, label_ keeps the old
  // record.
  label_ = std::make_unique<Held>(labels_.current(), &labelNumbers_, &data::labelFields());
  return label_->fields();
}

std::string TableLabelSource::compose(std::string_view text) const { return compose(current(), text); }

std::string TableLabelSource::compose(const RecordFields& label, std::string_view text) const {
  return LabelRTF(context(label), text);
}

LabelContext TableLabelSource::context(const RecordFields& label) const {
  // The values go by position and the layout records share one type, so the compiler would not
  // notice two of them swapped.
  return LabelContext{label,
                      prtconfig_->fields(),
                      headings_->fields(),
                      titles_->fields(),
                      footingspr_->fields(),
                      footingsin_->fields(),
                      family_,
                      country_};
}

const RecordFields& TableLabelSource::prtconfig() const { return prtconfig_->fields(); }

const xbase::Record& TableLabelSource::currentRecord() const {
  // Nothing is read here: before the first current() this throws, and after `labels` moves it
  // still gives the earlier record.
  if (!label_ || !label_->record)
    throw xbase::XbaseError(xbase::pathToUtf8(labels_.table().path().filename()),
                            "there is no current label record");
  return *label_->record;
}

namespace {

// A layout record of its own for a composer: the record copied with its memo texts read, or
// the stand-in for none.
template <class Held>
std::unique_ptr<Held> ownCopy(const Held& held) {
  // Held is a template parameter because the real type is private to TableLabelSource and a free
  // function cannot name it.
  if (!held.record) return std::make_unique<Held>(held.none.recno());
  xbase::Record copy = *held.record;
  copy.loadMemos();
  // The new Held makes its own view, since the source's view refers to the source's record.
  return std::make_unique<Held>(std::move(copy), nullptr);
}

}  // namespace

TableLabelSource::Composer::Composer(const TableLabelSource& source, FamilyLookup family,
                                     CountryLookup country)
    : prtconfig_(ownCopy(*source.prtconfig_)),
      headings_(ownCopy(*source.headings_)),
      titles_(ownCopy(*source.titles_)),
      footingspr_(ownCopy(*source.footingspr_)),
      footingsin_(ownCopy(*source.footingsin_)),
      family_(std::move(family)),
      country_(std::move(country)) {}

TableLabelSource::Composer::~Composer() = default;

std::string TableLabelSource::Composer::compose(const xbase::Record& label, std::string_view text) {
  // The view lives only for this call, but labelNumbers_ is shared by successive calls, so one
  // Composer must not run two at once.
  const RecordView view(label, &labelNumbers_, &data::labelFields());
  return LabelRTF(LabelContext{view, prtconfig_->fields(), headings_->fields(), titles_->fields(),
                               footingspr_->fields(), footingsin_->fields(), family_, country_},
                  text);
}

std::unique_ptr<TableLabelSource::Composer> TableLabelSource::composer(FamilyLookup family,
                                                                       CountryLookup country) const {
  // make_unique cannot reach the private constructor; this class can, as a friend.
  return std::unique_ptr<Composer>(new Composer(*this, std::move(family), std::move(country)));
}

}  // namespace vx::print
