// UTF-8 source text to the Windows-1252 bytes the tables store. Names that 1252 can hold are
// converted unchanged; a character it cannot hold is replaced by its nearest 1252 spelling from
// translit_table.inc (ł -> l, ő -> o, ș -> s). A character that has no entry there stops the
// build with its code point named: an installed table never receives "?" or mojibake.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

namespace vx::mkpdata {

class TextError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct Text1252 {
  std::string bytes;            // Windows-1252
  bool transliterated = false;  // some character had to be replaced
};

// Throws TextError for invalid UTF-8 or a character without a 1252 spelling.
Text1252 toCp1252(std::string_view utf8);

// The replacement for one code point, or nullptr when the table has none (for tests).
const char* transliteration(char32_t cp);

}  // namespace vx::mkpdata
