// Migrations of tables written by earlier versions: fields are widened in place, added at the
// end with an initial value, or renamed, never narrowed, retyped or removed.
//
// A whole migration is all-or-nothing: the table's files are copied aside first and put back
// when a step fails, so a half-migrated file is never left behind.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "xbase/field.h"
#include "xbase/table.h"
#include "xbase/value.h"

namespace vx::data {

struct MigrationStep {
  enum class Kind {
    Widen,       // field exists with `field.type`, narrower than `field.length`: widen in place
    WidenOrAdd,  // as Widen; append it when missing
    Add,         // append when missing, set to `initial` in every record
    AddCopy,     // append when missing, set in every record to the value of field `other`
    Rename,      // `other` exists with `field.type` and `field.name` does not: rename it
  };
  Kind kind;
  xbase::FieldSpec field;
  xbase::Value initial = {};
  std::string other = {};
  // A field that readers take as blank when it is missing (the catalogue number): a file that
  // lacks only such fields can still be printed and exported without being written to.
  bool readableWithout = false;
};

// Applies the steps in order to an open table (through its restructuring calls). Returns true
// when anything changed. On failure the table's files are restored and the error rethrown; the
// table object is then re-opened from the restored files by the caller.
bool applyMigrations(xbase::Table& table, const std::vector<MigrationStep>& steps);

// Whether the table needs any of the steps (reads the field list only).
bool needsMigration(const xbase::Table& table, const std::vector<MigrationStep>& steps);
// As needsMigration, passing over the steps whose field readers can do without.
bool needsMigrationForReading(const xbase::Table& table, const std::vector<MigrationStep>& steps);

// The label file's steps, in their order. The template table takes the same steps with the one
// for `set` before the one for `collwith`.
std::vector<MigrationStep> labelMigrations(bool setBeforeCollwith = false);

}  // namespace vx::data
