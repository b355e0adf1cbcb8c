// How vxtool shows a value: one field of a record, or one memory variable, in JSON or as text.
//
// In JSON: character and memo fields are strings converted from Windows-1252 to UTF-8,
// character fields with their padding as stored; N F I B fields and numeric variables are
// numbers; currency (Y) is a number with its exact four decimals at most ("123.45");
// logicals true/false; dates the string "YYYYMMDD"; date-times the string
// "YYYY-MM-DDThh:mm:ss" (rounded to the second, as FoxPro shows them); binary values (G W P
// fields, Q fields and variables) a string of lower-case hex digits. Empty values (a blank
// number, an unset logical, an empty date or date-time) and .NULL. are null.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "cli/json.h"
#include "xbase/memvars.h"
#include "xbase/table.h"

namespace vx::cli {

struct Shown {
  // Empty: no value (blank number, unset logical, empty date); Null: .NULL. Both are JSON null.
  enum class Kind { Empty, Null, Text, Bytes, Number, Decimal, Bool, Date, DateTime };
  Kind kind = Kind::Empty;
  std::string text;   // Text: 1252 bytes; Bytes: the raw bytes; Decimal: exact number text;
                      // Date: "YYYYMMDD"; DateTime: "YYYY-MM-DDThh:mm:ss"
  double number = 0;  // Number
  bool flag = false;  // Bool

  static Shown of(Kind k, std::string text = {});
  static Shown ofNumber(double d);
  static Shown ofBool(bool b);
};

// A value by its kind alone.
Shown showValue(const xbase::Value& value);

// One field of a record (field_values.cpp). Throws XbaseError when the value cannot be read (a damaged memo).
Shown showField(const xbase::Record& record, int index);
// One scalar memory variable or array element.
Shown showMemValue(const xbase::Value& value, const xbase::MemType& type);
// Fields a table keeps for itself (Visual FoxPro's _NullFlags), left out of dumps.
bool isSystemField(const xbase::Table& table, const xbase::FieldDef& field);

// "labels.vxw is damaged: ..." for a table opened read-only despite damage (Table::damage),
// as the engine words it when it refuses to write; empty for a sound table.
std::string damageText(const xbase::Table& table);
bool isVisualFoxPro(const xbase::Table& table);

void writeJson(JsonWriter& json, const Shown& v);
// The text form for people (UTF-8): texts in double quotes, so padding shows, dates as
// YYYY-MM-DD, .T./.F., .NULL. for null, nothing for an empty value.
std::string plainText(const Shown& v);

std::string isoDateTime(int32_t julianDay, int64_t milliseconds);
std::string currencyText(int64_t tenThousandths);
std::string hexBytes(std::string_view bytes);

}  // namespace vx::cli
