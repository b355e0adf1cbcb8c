// The Families page pgFamilies (tab "Families"): the families table in FamilyGrid, locked
// against changes until "Read Only" is clicked, with the captions that state the family-code
// scheme. Its search looks up only in the FAMCODE and FAMNAME orders. The layout is
// pgfamilies.ui.
//
// The Genera page pgGenera (tab "Genera"): the genera table in GeneraGrid with the read-only
// "Family Name" column, the family of the genus's FamAPG code or "? ? ?". The layout is
// pggenera.ui.
#pragma once

#include <memory>

#include "ui/reference/reference_page.h"

namespace Ui {
class pgfamilies;
class pggenera;
}  // namespace Ui

namespace vx::reference {

inline constexpr const char* kFamiliesReadOnly = "Read Only";
inline constexpr const char* kFamiliesAllowEdits = "Allow Edits";
inline constexpr const char* kUnknownFamilyName = "? ? ?";

class PgFamilies : public ReferencePage {
  Q_OBJECT
 public:
  PgFamilies(QWidget* tab, labels::VelloxMain& form);
  ~PgFamilies() override;

  Ui::pgfamilies& ui() { return *ui_; }
  bool editable() const { return editable_; }

 protected:
  bool searchesIn(const std::string& order) const override;

 private:
  std::unique_ptr<Ui::pgfamilies> ui_;
  bool editable_ = false;
};

class PgGenera : public ReferencePage {
  Q_OBJECT
 public:
  PgGenera(QWidget* tab, labels::VelloxMain& form);
  ~PgGenera() override;

  Ui::pggenera& ui() { return *ui_; }
  void refresh() override;

 private:
  QString familyNameOf(uint32_t recno) const;

  std::unique_ptr<Ui::pggenera> ui_;
};

}  // namespace vx::reference
