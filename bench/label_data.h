// The label file's five orders and generated label records, shared by the index benchmark and
// make_label_file (which writes a label file for whole-process timings).
#pragma once

#include <cstdio>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "data/label_layout.h"
#include "xbase/keys.h"
#include "xbase/table.h"
#include "xbase/workarea.h"

namespace vx::bench {

using namespace vx::xbase;

// Callers pass these names to setOrder, as BM_NearestSeeks does with collno and collector, so a
// name changed here must change there too.
inline std::vector<OrderDef> labelOrders() {
  std::vector<OrderDef> out;
  auto add = [&](const char* name, const char* key) {
    OrderDef o;
    o.name = name;
    o.keyExpr = key;
    out.push_back(o);
  };
  add("collno", kCollnoKeyExpr);
  add("collector", kCollectorKeyExpr);
  add("sciname", kSciNameKeyExpr);
  add("family", kFamilyKeyExpr);
  add("locality", kLocalityKeyExpr);
  return out;
}

// Words drawn from a fixed pool, so that keys repeat as in a real herbarium.
struct Pool {
  std::vector<std::string> words;
  // Words are drawn once and may repeat. Both lengths are inclusive, and n must be at least 1,
  // because pick computes size() - 1, which wraps round for an empty pool.
  Pool(std::mt19937& rng, size_t n, size_t minLen, size_t maxLen, bool capital) {
    std::uniform_int_distribution<size_t> len(minLen, maxLen);
    std::uniform_int_distribution<int> letter(0, 25);
    for (size_t i = 0; i < n; ++i) {
      std::string w;
      size_t l = len(rng);
      // Only the first letter can be a capital: draws of 3 and 0 give Da with capital set and da
      // without.
      for (size_t k = 0; k < l; ++k) w += static_cast<char>((k == 0 && capital ? 'A' : 'a') + letter(rng));
      words.push_back(w);
    }
  }
  const std::string& pick(std::mt19937& rng) const {
    return words[std::uniform_int_distribution<size_t>(0, words.size() - 1)(rng)];
  }
};

class LabelData {
 public:
  // Members are initialised in the order of their declaration, so rng_ must stay declared before
  // the pools that draw from it. Reordering the pools changes the data for a given seed.
  explicit LabelData(uint32_t seed)
      : rng_(seed),
        last_(rng_, 400, 4, 12, true),
        first_(rng_, 60, 1, 8, true),
        genus_(rng_, 300, 4, 12, true),
        species_(rng_, 500, 4, 12, false),
        famcode_(rng_, 300, 4, 4, true),
        country_(rng_, 40, 4, 12, true),
        state_(rng_, 200, 4, 14, true),
        county_(rng_, 600, 4, 14, true) {}

  // The table only turns names into field numbers; appending is left to the caller.
  std::vector<std::pair<int, Value>> record(const Table& t) {
    auto f = [&](const char* name) { return t.requireField(name); };
    return {{f("coll_last"), Value(last_.pick(rng_))},
            {f("coll_first"), Value(first_.pick(rng_))},
            {f("collno"), Value(collno())},
            {f("genus"), Value(genus_.pick(rng_))},
            {f("species"), Value(species_.pick(rng_))},
            {f("famcode"), Value(famcode_.pick(rng_))},
            {f("country"), Value(country_.pick(rng_))},
            {f("state"), Value(state_.pick(rng_))},
            {f("county"), Value(county_.pick(rng_))},
            {f("locality"), Value(std::string("Along the trail"))}};
  }

  std::string collno() {
    int n = std::uniform_int_distribution<int>(1, 30000)(rng_);
    // Seven of the ten forms are plain, so 512 stays 512 in about 70 percent of calls and becomes
    // A512, KX512 or 512b in about 10 percent each.
    static const char* const forms[] = {"A%d", "KX%d", "%db", "%d", "%d", "%d", "%d", "%d", "%d", "%d"};
    char buf[24];
    std::snprintf(buf, sizeof buf, forms[std::uniform_int_distribution<int>(0, 9)(rng_)], n);
    return buf;
  }
  // Each call advances the shared generator and so changes the records that follow. The reference
  // lasts as long as this object.
  const std::string& lastName() { return last_.pick(rng_); }
  std::mt19937& rng() { return rng_; }

 private:
  std::mt19937 rng_;
  Pool last_, first_, genus_, species_, famcode_, country_, state_, county_;
};

}  // namespace vx::bench
