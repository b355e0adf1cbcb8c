/*
 * Declares the criteria options and turns the given ones into print::CriteriaValues. A command
 * adds the declarations to its own through withCriteriaOptions(), and after parsing passes its
 * Args to criteriaValuesFrom(). The caller needs the label file's record count by then, because it
 * bounds the record numbers. Options not given leave the corresponding value at its default.
 */
#include "cli/criteria_options.h"

#include <optional>
#include <string>

#include "xbase/cp1252.h"

namespace vx::cli {

namespace {

struct TextBox {
  const char* option;
  size_t length;  // 0: no limit
};

// nullopt means the option was not given; an empty text that was given comes back as an empty
// string.
std::optional<std::string> textOption(const Args& args, const TextBox& box) {
  std::optional<std::string> v = args.value(box.option);
  if (!v) return std::nullopt;
  std::string bad;
  std::optional<std::string> text = xbase::cp1252::fromUtf8(*v, &bad);
  if (!text)
    throw UsageError("--" + std::string(box.option) + " holds " + bad + ", which Windows-1252 cannot store");
  // Measured after conversion, so the limit counts Windows-1252 characters: "é" is two bytes in
  // UTF-8 but one here, and fits --proof.
  if (box.length && text->size() > box.length)
    throw UsageError("--" + std::string(box.option) + " takes at most " + std::to_string(box.length) +
                     " characters");
  return text;
}

std::optional<double> recnoOption(const Args& args, const char* option, uint32_t recordCount) {
  std::optional<std::string> v = args.value(option);
  if (!v) return std::nullopt;
  const std::string& s = *v;
  // At most ten digits keeps std::stoull within 64 bits, and the || below calls it only for pure
  // digits. With 500 records "0" and "500" pass, while "501", "-1", "1.5" and an empty value are
  // refused.
  bool digits = !s.empty() && s.size() <= 10;
  for (char c : s) digits = digits && c >= '0' && c <= '9';
  if (!digits || std::stoull(s) > recordCount)
    throw UsageError("--" + std::string(option) + " takes a whole number from 0 to " +
                     std::to_string(recordCount) + ", the number of records");
  return static_cast<double>(std::stoull(s));
}

}  // namespace

std::vector<Option> criteriaOptions() {
  return {{"proof", "C", "proof code: print the records marked C (letter case ignored)"},
          {"set", "S", "set: the records of set S"},
          {"recno-from", "N", "lowest record number (default 1; 0: no lower bound)"},
          {"recno-to", "N", "highest record number (default the record count; 0: no upper bound)"},
          {"collno-from", "X", "lowest collector number"},
          {"collno-to", "Y", "highest collector number"},
          {"first", "NAME", "collector's first name"},
          {"last", "NAME", "collector's last name"},
          {"locality", "WORD", "a word the locality contains"}};
}

// The command's own options stay in front, which is also their order in the help and usage line.
std::vector<Option> withCriteriaOptions(std::vector<Option> own) {
  for (Option& o : criteriaOptions()) own.push_back(std::move(o));
  return own;
}

print::CriteriaValues criteriaValuesFrom(const Args& args, uint32_t recordCount) {
  print::CriteriaValues v;
  // Set before the options are read, so --recno-to replaces it, even with 0.
  v.recNoHigh = recordCount;
  if (auto s = textOption(args, {"proof", 1})) v.proofed = *s;
  if (auto s = textOption(args, {"set", 10})) v.set = *s;
  if (auto n = recnoOption(args, "recno-from", recordCount)) v.recNoLow = *n;
  if (auto n = recnoOption(args, "recno-to", recordCount)) v.recNoHigh = *n;
  if (auto s = textOption(args, {"collno-from", 0})) v.collNoLow = *s;
  if (auto s = textOption(args, {"collno-to", 0})) v.collNoHigh = *s;
  if (auto s = textOption(args, {"first", 25})) v.coll_first = *s;
  if (auto s = textOption(args, {"last", 150})) v.coll_last = *s;
  if (auto s = textOption(args, {"locality", 100})) v.locality = *s;
  return v;
}

}  // namespace vx::cli
