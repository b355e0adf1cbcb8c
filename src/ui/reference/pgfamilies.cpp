/*
 * Two pages on the shared ReferencePage machinery. The families page puts a lock on its model and
 * a button that switches it, with editable_ as the one record of the state. The genera page adds a
 * column that is stored nowhere: for a given record number it takes the genus's family code and
 * looks up the name through the index of the families table. That lookup leaves the record pointer
 * of the families table where it is, so drawing the genera grid does not disturb the families
 * page.
 */
#include "ui/reference/pgfamilies.h"

#include <QPushButton>

#include "ui/kit/qt_text.h"
#include "ui/kit/workarea_view.h"
#include "ui/labels/entry_checks.h"
#include "ui/labels/field_value.h"
#include "ui/labels/velloxmain.h"
#include "ui_pgfamilies.h"
#include "ui_pggenera.h"
#include "xbase/cp1252.h"

namespace vx::reference {

// --- Families -----------------------------------------------------------------------------

PgFamilies::PgFamilies(QWidget* tab, labels::VelloxMain& form)
    : ReferencePage(tab, form, "families"), ui_(std::make_unique<Ui::pgfamilies>()) {
  ui_->setupUi(page_);
  page_->setObjectName(QStringLiteral("pgFamiliesPage"));
  Ui::pgfamilies& u = *ui_;
  // gridColumns() fills the widths alongside the columns; bind() takes both over.
  std::vector<int> widths;
  std::vector<kit::GridColumn> cols = gridColumns({{"famcode", "Famcode", 70, 0},
                                                   {"family", "Family", 180, 22},
                                                   {"altfamcode", "Altfamcode", 80, 0},
                                                   {"famstd", "Famstd", 70, 0},
                                                   {"famcol", "Famcol", 60, 0},
                                                   {"apgorder", "APG Order", 180, 25}},
                                                  widths);
  bind({u.FamilyGrid, u.Text1, u.OrderLabel, u.btnTop, u.btnPrev, u.btnNext, u.btnBottom, u.nRecordNo,
        u.Command1},
       std::move(cols), std::move(widths));
  u.FamilyGrid->setAccessibleName(QStringLiteral("Families"));
  // Locked whenever the form opens; each click switches.
  model()->setReadOnly(true);
  // The caption names the present state, not what a click will do. It has to agree with editable_,
  // which starts as false.
  u.Command2->setText(QString::fromUtf8(kFamiliesReadOnly));
  connect(u.Command2, &QPushButton::clicked, this, [this] {
    // The open entry is settled before the lock changes, and if it is refused the lock stays as it
    // was.
    if (!storeFocused()) return;
    editable_ = !editable_;
    model()->setReadOnly(!editable_);
    ui_->Command2->setText(QString::fromUtf8(editable_ ? kFamiliesAllowEdits : kFamiliesReadOnly));
  });
}

PgFamilies::~PgFamilies() = default;

bool PgFamilies::searchesIn(const std::string& order) const {
  // Order names are compared without regard to letter case.
  const std::string o = xbase::cp1252::lower(order);
  return o == "famcode" || o == "famname";
}

// --- Genera -------------------------------------------------------------------------------

PgGenera::PgGenera(QWidget* tab, labels::VelloxMain& form)
    : ReferencePage(tab, form, "genera"), ui_(std::make_unique<Ui::pggenera>()) {
  ui_->setupUi(page_);
  page_->setObjectName(QStringLiteral("pgGeneraPage"));
  Ui::pggenera& u = *ui_;
  std::vector<int> widths;
  std::vector<kit::GridColumn> cols =
      gridColumns({{"genus", "Genus", 200, 0}, {"famapg", "FamAPG", 80, 0}}, widths);
  // This column has a text function and no field name, so its content is worked out from the
  // record number when the grid asks for it.
  kit::GridColumn name;
  name.header = QStringLiteral("Family Name");
  name.text = [this](uint32_t recno) { return familyNameOf(recno); };
  cols.push_back(std::move(name));
  // Widths are matched to columns by position, so a column added by hand needs its width added
  // too.
  widths.push_back(220);
  bind({u.GeneraGrid, u.txtGeneraSrch, u.OrderLabel, u.btnTop, u.btnPrev, u.btnNext, u.btnBottom, u.nRecordNo,
        u.Command1},
       std::move(cols), std::move(widths));
  u.GeneraGrid->setAccessibleName(QStringLiteral("Genera"));
}

PgGenera::~PgGenera() = default;

void PgGenera::refresh() {
  ReferencePage::refresh();
  // Every refresh of this page puts the focus on the grid.
  if (!grid()->openEditor()) grid()->setFocus(Qt::OtherFocusReason);
}

// Gives the family name for one genus record, or the unknown mark when a step fails: no families
// table, an empty code, no famcode tag, no matching key or no family value. The record is read by
// its number, so it need not be the current one.
QString PgGenera::familyNameOf(uint32_t recno) const {
  const QString unknown = QString::fromUtf8(kUnknownFamilyName);
  xbase::WorkArea* families = form_.areas().find("families");
  std::optional<xbase::Value> famapg = labels::valueIn(table(), recno, "famapg");
  if (!families || !famapg) return unknown;
  const std::string code = labels::rtrim(labels::textOf(*famapg));
  if (code.empty()) return unknown;
  // The code as stored against the upper-cased codes of the families: a code typed in lower
  // case names no family. The families table is not moved.
  xbase::CdxFile* cdx = families->index();
  const int tag = cdx ? cdx->tagIndex("famcode") : -1;
  // -1 stands both for a table without an index and for an index without this tag.
  if (tag < 0) return unknown;
  // The code is padded to the width of the famcode field for the seek, while the comparison
  // afterwards ignores trailing blanks on both sides.
  const std::string key = labels::padToField(*families, "famcode", code);
  try {
    std::optional<xbase::IndexEntry> e = cdx->seek(tag, key);
    // The entry counts only if its key equals the code, letter case included; otherwise a
    // different family's name could be shown.
    if (!e || labels::rtrim(e->key) != code) return unknown;
    std::optional<xbase::Value> family = labels::valueIn(*families, e->recno, "family");
    return family ? kit::fromCore(labels::rtrim(labels::textOf(*family))) : unknown;
  } catch (const std::exception&) {
    // An error while reading shows as an unknown family in this one cell instead of leaving
    // through the grid's request for text.
    return unknown;
  }
}

}  // namespace vx::reference
