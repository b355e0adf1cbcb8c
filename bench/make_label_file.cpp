// make_label_file N FILE: writes a label file of N generated records (the index benchmark's
// data) with the five label orders, for timing whole commands such as `vxtool reindex`.
#include <cstdio>
#include <cstdlib>
#include <exception>

#include "label_data.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: make_label_file N FILE\n");
    return 2;
  }
  try {
    const long n = std::strtol(argv[1], nullptr, 10);
    auto t = vx::xbase::Table::create(argv[2], vx::data::labelFields());
    vx::bench::LabelData data(static_cast<uint32_t>(n));
    for (long i = 0; i < n; ++i) t->append(data.record(*t));
    t.reset();
    // Opened with the label orders: the missing index is built.
    vx::xbase::WorkArea::open(argv[2], "labels", vx::bench::labelOrders()).reset();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "make_label_file: %s\n", e.what());
    return 1;
  }
  return 0;
}
