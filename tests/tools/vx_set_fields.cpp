// Sets fields of a table's records through the table engine, adding fields first when asked:
// what a script test needs to give a configuration or a label file the values it tries.
//
//   vx_set_fields TABLE [--add NAME:TYPE:LEN]... RECNO NAME=VALUE... [RECNO NAME=VALUE...]...
//
// VALUE is Windows-1252 text for a character or memo field (given as UTF-8 here), a number for a
// numeric field, T or F for a logical one. A field is added with the engine's all-or-nothing
// restructure (blank in every record).
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>
#include <vector>

#include "data/migrate.h"
#include "xbase/cp1252.h"
#include "xbase/file_io.h"
#include "xbase/table.h"

using namespace vx;

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: vx_set_fields TABLE [--add NAME:TYPE:LEN]... RECNO NAME=VALUE...\n");
    return 2;
  }
  try {
    std::vector<data::MigrationStep> adds;
    int i = 2;
    for (; i + 1 < argc && std::string(argv[i]) == "--add"; i += 2) {
      const std::string field = argv[i + 1];
      const size_t a = field.find(':'), b = field.rfind(':');
      if (a == std::string::npos || b == a) throw std::runtime_error("bad --add " + field);
      adds.push_back({data::MigrationStep::Kind::Add,
                      xbase::FieldSpec{field.substr(0, a), field[a + 1], std::atoi(field.c_str() + b + 1)}});
    }
    auto table = xbase::Table::open(xbase::pathFromUtf8(argv[1]));
    if (!adds.empty()) data::applyMigrations(*table, adds);
    uint32_t recno = 0;
    for (; i < argc; ++i) {
      const std::string arg = argv[i];
      const size_t eq = arg.find('=');
      if (eq == std::string::npos) {
        recno = static_cast<uint32_t>(std::stoul(arg));
        continue;
      }
      const std::string name = arg.substr(0, eq), value = arg.substr(eq + 1);
      const int field = table->requireField(name);
      const char type = table->fields()[static_cast<size_t>(field)].type;
      if (type == 'N' || type == 'F') table->set(recno, field, xbase::Value(std::stod(value)));
      else if (type == 'L') table->set(recno, field, xbase::Value(value == "T" || value == "t"));
      else table->set(recno, field, xbase::Value(xbase::cp1252::fromUtf8(value).value_or(value)));
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "vx_set_fields: %s\n", e.what());
    return 1;
  }
  return 0;
}
