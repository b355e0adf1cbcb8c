// Moving values between fields of different tables: the DOS file, another label file or a
// text file feed the open label file, whose field types and widths win.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "xbase/field.h"
#include "xbase/value.h"

namespace vx::interchange {

// A value as text: texts as they are, numbers with `decimals` places and no leading blanks,
// logicals "T" or "F", dates month/day/year.
std::string textOfValue(const xbase::Value& v, int decimals = 0);

// The value a field of type `target` takes for `v`: the same kind passes unchanged; otherwise
// texts become numbers (VAL), yes/no values (a capital T or Y at the start) or dates, and
// numbers, yes/no values and dates become texts. A null value when the field cannot take it
// (a type the label file does not use, a null value).
xbase::Value convertValue(const xbase::FieldDef& target, const xbase::Value& v);

// The value a field takes from a text of the import format: character and memo fields the
// text, logical fields true when it begins with a capital "T" or "Y", numeric fields the number
// the text begins with (0 when none), date fields the text read as month/day/year; a null
// value for other types.
xbase::Value valueFromText(const xbase::FieldDef& target, std::string_view text);

// Why `v` cannot be stored in `target` without losing it, or nullopt when it can. Texts are
// cut to the width without notice, as the label file always does; a number too wide for its
// field would turn into asterisks and read back as 0, so it is refused.
std::optional<std::string> fitProblem(const xbase::FieldDef& target, const xbase::Value& v);

// Month/day/four-digit-year (also "-" or "." between the parts); an empty date when the text
// is no such date.
xbase::Date dateFromMdy(std::string_view text);

}  // namespace vx::interchange
