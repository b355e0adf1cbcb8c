#include "data/migrate.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <system_error>

#include "xbase/error.h"
#include "xbase/file_io.h"

namespace vx::data {

using xbase::FieldDef;
using xbase::FieldSpec;
using xbase::Table;
using xbase::Value;
using Kind = MigrationStep::Kind;

namespace {

const FieldDef* fieldOf(const Table& t, const std::string& name) {
  int i = t.fieldIndex(name);
  return i < 0 ? nullptr : &t.fields()[i];
}

// What one step would do to the table as it stands now.
enum class Action { None, Widen, Add, Rename };

Action actionFor(const Table& t, const MigrationStep& s) {
  const FieldDef* f = fieldOf(t, s.field.name);
  switch (s.kind) {
    case Kind::Widen:
    case Kind::WidenOrAdd:
      if (!f) return s.kind == Kind::WidenOrAdd ? Action::Add : Action::None;
      // Only a field of the named type is widened; another type is left as it is.
      if (f->type == s.field.type && f->length < s.field.length) return Action::Widen;
      return Action::None;
    case Kind::Add:
    case Kind::AddCopy: return f ? Action::None : Action::Add;
    case Kind::Rename: {
      const FieldDef* old = fieldOf(t, s.other);
      if (old && old->type == s.field.type && !f) return Action::Rename;
      return Action::None;
    }
  }
  return Action::None;
}

static bool sameBytes(const std::filesystem::path& a, const std::filesystem::path& b) {
  std::ifstream x(a, std::ios::binary), y(b, std::ios::binary);
  if (!x || !y) return false;
  return std::equal(std::istreambuf_iterator<char>(x), std::istreambuf_iterator<char>(),
                    std::istreambuf_iterator<char>(y), std::istreambuf_iterator<char>());
}

// The table's files, copied aside before the first change so that a failure can put them back.
class Backup {
 public:
  explicit Backup(const Table& t) {
    files_.push_back(t.path());
    if (auto m = t.memoPath()) files_.push_back(*m);
    for (const auto& f : files_) {
      auto copy = f;
      copy += ".migrating";
      // Pushed first: a copy cut short (disk full) goes with the others.
      copies_.push_back(copy);
      std::error_code ec;
      // Removed first: the copy of an earlier, killed migration is not overwritten everywhere
      // (the C++ runtime of mingw-w64 refuses an existing target whatever the options say).
      std::filesystem::remove(copy, ec);
      std::filesystem::copy_file(f, copy, std::filesystem::copy_options::overwrite_existing, ec);
      if (ec) {
        removeCopies();
        throw xbase::XbaseError(
            xbase::pathToUtf8(f.filename()),
            "cannot be copied aside for the migration (" + ec.message() + ", disk full?); it is as it was");
      }
    }
  }
  void restore() {
    for (size_t i = 0; i < files_.size(); ++i) {
      std::error_code ec;
      std::filesystem::rename(copies_[i], files_[i], ec);
      // Windows renames over no open file. Where the step failed before it changed anything
      // the copy is the file's own bytes and goes; otherwise the file is left part-migrated,
      // every value in it, as a killed migration leaves it: the next opening completes it.
      if (ec && sameBytes(copies_[i], files_[i])) std::filesystem::remove(copies_[i], ec);
    }
    copies_.clear();
  }
  ~Backup() { removeCopies(); }

 private:
  void removeCopies() {
    for (const auto& c : copies_) {
      std::error_code ec;
      std::filesystem::remove(c, ec);
    }
    copies_.clear();
  }

  std::vector<std::filesystem::path> files_, copies_;
};

void apply(Table& t, const MigrationStep& s, Action a) {
  switch (a) {
    case Action::None: return;
    case Action::Widen:
      // The headings' shading is the one number that a migration widens.
      if (s.field.type == 'N') t.widenNumericField(s.field.name, s.field.length);
      else t.widenField(s.field.name, s.field.length);
      return;
    case Action::Rename: t.renameField(s.other, s.field.name); return;
    case Action::Add:
      if (s.kind == Kind::AddCopy) {
        t.addField(s.field);
        int from = t.requireField(s.other);
        int to = t.requireField(s.field.name);
        for (uint32_t r = 1; r <= t.recordCount(); ++r) t.set(r, to, t.get(r, from));
      } else {
        t.addField(s.field, s.initial);
      }
      return;
  }
}

}  // namespace

bool needsMigration(const Table& table, const std::vector<MigrationStep>& steps) {
  for (const auto& s : steps)
    if (actionFor(table, s) != Action::None) return true;
  return false;
}

bool needsMigrationForReading(const Table& table, const std::vector<MigrationStep>& steps) {
  for (const auto& s : steps)
    if (!s.readableWithout && actionFor(table, s) != Action::None) return true;
  return false;
}

// The copies a migration set aside and did not remove: it was killed. Each step replaces the
// table whole, so the table it left is the old layout with some steps done, and this opening's
// migration does the rest; once the table needs no step, the copies are of no more use.
void removeLeftBackups(const Table& t) {
  std::vector<std::filesystem::path> files{t.path()};
  if (auto m = t.memoPath()) files.push_back(*m);
  for (auto f : files) {
    f += ".migrating";
    std::error_code ec;
    std::filesystem::remove(f, ec);
  }
}

bool applyMigrations(Table& table, const std::vector<MigrationStep>& steps) {
  // Steps can depend on earlier ones (a rename makes a later "add" a no-op), so the check is
  // made against the table as each step finds it.
  if (!needsMigration(table, steps)) {
    removeLeftBackups(table);
    return false;
  }
  {
    Backup backup(table);
    try {
      for (const auto& s : steps) apply(table, s, actionFor(table, s));
    } catch (...) {
      backup.restore();
      throw;
    }
  }
  removeLeftBackups(table);
  return true;
}

std::vector<MigrationStep> labelMigrations(bool setBeforeCollwith) {
  auto widenOrAdd = [](const char* name, int w) {
    return MigrationStep{Kind::WidenOrAdd, FieldSpec{name, 'C', w}};
  };
  auto widen = [](const char* name, int w) { return MigrationStep{Kind::Widen, FieldSpec{name, 'C', w}}; };
  auto add = [](FieldSpec f, Value initial = {}) {
    return MigrationStep{Kind::Add, std::move(f), std::move(initial)};
  };
  const MigrationStep collwith = widenOrAdd("collwith", 200);
  const MigrationStep set = add({"set", 'C', 10});
  std::vector<MigrationStep> steps = {
      add({"fammodif", 'C', 7}),
      widenOrAdd("infra1", 50),
      widenOrAdd("common", 150),
      widenOrAdd("country", 30),
      widenOrAdd("state", 45),
      widenOrAdd("county", 45),
      widenOrAdd("locname", 70),
      MigrationStep{Kind::Rename, FieldSpec{"origin", 'M', 4}, {}, "ancestry"},
      add({"origin", 'M', 4}),
      MigrationStep{Kind::Rename, FieldSpec{"utmns", 'C', 1}, {}, "utmlatzone"},
      add({"utmns", 'C', 1}),
      widen("utmeast", 20),
      widen("utmnorth", 20),
      widen("latcoord", 14),
      widen("longcoord", 15),
      widen("datum", 10),
      add({"geouncert", 'N', 4}, Value(0)),
  };
  if (setBeforeCollwith) {
    steps.push_back(set);
    steps.push_back(collwith);
  } else {
    steps.push_back(collwith);
    steps.push_back(set);
  }
  steps.push_back(add({"project", 'M', 4}));
  steps.push_back(add({"projectno", 'C', 25}));
  steps.push_back(add({"permit", 'M', 4}));
  MigrationStep catalogno = add({"catalogno", 'C', 20});
  catalogno.readableWithout = true;
  steps.push_back(std::move(catalogno));
  return steps;
}

}  // namespace vx::data
