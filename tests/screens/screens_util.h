// A label file with the installed reference tables, for the tests of the screens and their
// logic: a fresh installation tree in a temporary directory (pdata/ copied from the tables the
// build generates, data/ holding a new label file), opened as the menu's choice 1 opens it.
#pragma once

#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <utility>

#include "data/run_context.h"
#include "data/scripted_services.h"
#include "xbase/workarea.h"

namespace vx::testing {

// The tables the build generates (tools/mkpdata), staged in the build tree.
std::filesystem::path stagedPData();

class LabelFixture {
 public:
  // Creates the tree and the label file `name`.vxw, and opens all tables (OpenVXBFiles).
  explicit LabelFixture(const std::string& name = "herb");
  ~LabelFixture();
  LabelFixture(const LabelFixture&) = delete;
  LabelFixture& operator=(const LabelFixture&) = delete;

  xbase::WorkArea& labels() { return areas.get("labels"); }
  xbase::WorkArea& area(const char* alias) { return areas.get(alias); }
  // Appends a label with these field values (text, numbers, logicals); returns its number.
  uint32_t add(std::initializer_list<std::pair<const char*, xbase::Value>> values);
  // Closes all tables and opens them again, as the next choice 1 of the menu does.
  void reopen();
  // A field's text, trailing blanks removed.
  std::string text(const char* alias, uint32_t recno, const char* field);

  std::filesystem::path base;
  data::RunContext ctx;
  xbase::WorkAreas areas;
  data::ScriptedServices ui;
};

}  // namespace vx::testing
