#include "data/purge.h"

namespace vx::data {

namespace {

struct PurgeTarget {
  const char* alias;
  const char* rest;  // the question after "Purge " and the count; null: the label file's own
};

// The families and countries tables are named the way the print-layout ones are.
const PurgeTarget kTargets[] = {
    {"labels", nullptr},
    {"families", " records marked for deletion in the Families file?"},
    {"countries", " records marked for deletion in the Countries file?"},
    {"prtconfig", " records marked for deletion in the Print Configurations file?"},
    {"headings", " records marked for deletion in Headings file?"},
    {"titles", " records marked for deletion in Titles file?"},
    {"footingsin", " records marked for deletion in Inst. Footings file?"},
    {"footingspr", " records marked for deletion in Project Footings file?"},
};

uint32_t countDeleted(const xbase::Table& t) {
  uint32_t n = 0;
  for (uint32_t r = 1; r <= t.recordCount(); ++r)
    if (t.isDeleted(r)) ++n;
  return n;
}

}  // namespace

PurgeResult VXPurgeDeleted(xbase::WorkAreas& areas, const std::string& MnVelloxFile, Services& services) {
  PurgeResult r;
  r.ok = true;
  for (const auto& target : kTargets) {
    xbase::WorkArea* area = areas.find(target.alias);
    if (!area) continue;
    uint32_t n = countDeleted(area->table());
    if (n == 0) continue;
    std::string question = "Purge " + std::to_string(n);
    question +=
        target.rest ? std::string(target.rest) : " records marked for deletion in " + MnVelloxFile + "?";
    if (services.messages.ask(question, "Purge deleted records?", Icon::Question, Buttons::YesNo,
                              Button::No) != Button::Yes)
      continue;
    try {
      area->table().purgeDeleted();
      ++r.tablesPurged;
      r.recordsRemoved += n;
    } catch (const std::exception& e) {
      // The table stays as it was, marked records and all; the other tables still get
      // their question.
      const std::string message = "The marked records could not be purged: " + std::string(e.what());
      services.messages.tell(message, "Purge deleted records?", Icon::Error);
      if (r.ok) {
        r.ok = false;
        r.message = message;
      }
    }
    area->goTop();
  }
  return r;
}

}  // namespace vx::data
