// Formatters reading a record of a real table: the same label as from a record in memory.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <string>

#include "data/label_layout.h"
#include "print/field_map.h"
#include "print/label.h"
#include "print/record_fields.h"
#include "print_fixture.h"
#include "xbase/table.h"

namespace vx::print {
namespace {

namespace fs = std::filesystem;

class RecordViewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("vx_print_rv_" + std::to_string(::getpid()) + "_" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }
  fs::path dir_;
};

TEST_F(RecordViewTest, ReadsFieldsAsTheTableStoresThem) {
  auto t = xbase::Table::create(dir_ / "labels.vxw", data::labelFields());
  t->appendBlank();
  uint32_t n = t->appendBlank();
  t->set(n, "genus", xbase::Value("Quercus"));
  t->set(n, "sheets", xbase::Value(3));
  t->set(n, "photos", xbase::Value(true));
  t->set(n, "locality", xbase::Value("Along the river,\r\n2 km N."));
  const xbase::Record rec = t->record(n);
  const RecordView v(rec);
  EXPECT_EQ(v.text("genus"), "Quercus" + std::string(22 - 7, ' '));
  EXPECT_EQ(v.text("GENUS"), v.text("genus"));
  EXPECT_EQ(v.text("locality"), "Along the river,\r\n2 km N.");
  EXPECT_EQ(v.number("sheets"), 3);
  EXPECT_TRUE(v.logical("photos"));
  EXPECT_FALSE(v.logical("dna"));
  EXPECT_EQ(v.recno(), 2u);
  // A field the record lacks reads blank, as the formatters expect of an older layout.
  EXPECT_EQ(v.text("nosuch"), "");
  EXPECT_EQ(v.number("nosuch"), 0);
  EXPECT_FALSE(v.logical("nosuch"));
}

// Given the layout its table is made in, a view reads a layout field the table lacks (an older
// label file) as blank; a name of neither table nor layout is a misspelling in the caller,
// which builds with assertions stop at, through shared field numbers as well.
TEST_F(RecordViewTest, NamesAreCheckedAgainstTheLayoutTheTableIsMadeIn) {
  auto t = xbase::Table::create(dir_ / "old.vxw", {{"genus", 'C', 22}});
  const uint32_t n = t->append({{0, xbase::Value("Quercus")}});
  const xbase::Record rec = t->record(n);
  FieldNumbers numbers;
  const RecordView plain(rec, nullptr, &data::labelFields()), shared(rec, &numbers, &data::labelFields());
  for (const RecordView* v : {&plain, &shared}) {
    EXPECT_EQ(v->text("GENUS"), "Quercus" + std::string(22 - 7, ' '));
    EXPECT_EQ(v->text("species"), "");
    EXPECT_EQ(v->number("sheets"), 0);
    EXPECT_FALSE(v->logical("photos"));
#if defined(VX_ASSERTIONS) || !defined(NDEBUG)
    EXPECT_DEATH(v->text("speceis"), "assertion failed");
    EXPECT_DEATH(v->number("sheet"), "assertion failed");
#endif
  }
}

TEST_F(RecordViewTest, ComposesTheSameLabelAsARecordInMemory) {
  testing::Composition mem;
  mem.label.set("genus", "Quercus")
      .set("species", "alba")
      .set("country", "UNITED STATES")
      .set("state", "Ohio");
  mem.label.set("county", "Franklin").set("locality", "Along the river.").set("coll_last", "Smith");
  mem.label.set("collno", "12").set("note", "Free |DN| det note").set("photos", true).set("sheets", 2);
  mem.config.set("photos", "photos").set("addmater", "Material:");

  auto t = xbase::Table::create(dir_ / "labels.vxw", data::labelFields());
  uint32_t n = t->appendBlank();
  for (const auto& f : data::labelFields()) {
    if (f.type == 'L') t->set(n, f.name, xbase::Value(mem.label.logical(f.name)));
    else if (f.type == 'N') t->set(n, f.name, xbase::Value(mem.label.number(f.name)));
    else t->set(n, f.name, xbase::Value(mem.label.text(f.name)));
  }
  const xbase::Record rec = t->record(n);
  const RecordView view(rec);
  const LabelContext fromTable{view,          mem.config,    mem.heading,          mem.title,
                               mem.footingPr, mem.footingIn, mem.lookups.family(), mem.lookups.country()};
  EXPECT_EQ(LabelRTF(fromTable), LabelRTF(mem.context()));
}

}  // namespace
}  // namespace vx::print
