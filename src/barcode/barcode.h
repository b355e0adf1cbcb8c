// The codes a label may carry: a Code 128 barcode or a QR code, encoded by libzint.
//
// A symbol is handed on as its module matrix (one byte a module, 1 dark, row by row; a Code 128
// symbol is one row of bars), from which the label's picture is drawn: a PNG for the RTF file
// (pngOf) and rectangles for our own PDF. The quiet zone around the symbol is not part of the
// matrix; quietZone() says how many modules of it a reader needs on each side.
//
// Text is Windows-1252 bytes, as everywhere in the core. Code 128 carries ISO 8859-1, so the
// accented letters of Windows-1252 go through, but the 27 characters it has in 0x80 to 0x9F
// (the euro sign, curly quotes, dashes...) cannot: such a text is refused with a message. A QR
// code carries the text as UTF-8, marked so (ECI 26) when it is not plain ASCII.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vx::barcode {

enum class Kind { Code128, QR };

struct Symbol {
  Kind kind = Kind::Code128;
  int width = 0;                 // modules
  int height = 0;                // modules: 1 for Code 128
  std::vector<uint8_t> modules;  // width * height, row by row; 1 is dark
  std::string error;             // why there is no symbol (then width and height are 0)

  bool ok() const { return error.empty() && width > 0 && height > 0; }
  bool dark(int x, int y) const { return modules[static_cast<size_t>(y) * width + x] != 0; }
};

// Whether this build can encode at all (false where libzint was not available to it).
bool available();

// Encodes a text. Never throws for bad input: an empty text, one too long for the kind, or a
// character the kind cannot carry gives a Symbol whose `error` says so.
Symbol encode(Kind kind, std::string_view cp1252);

// The quiet zone a reader needs on each side, in modules (10 for Code 128, 4 for QR).
int quietZone(Kind kind);

// The picture of a symbol: a black-and-white PNG with the quiet zone around it (for Code 128 on
// the left and right only), `pixelsPerModule` pixels to a module; a Code 128 symbol's bars are
// `barRows` modules high. Empty for a symbol that is not ok().
std::string pngOf(const Symbol& symbol, int pixelsPerModule, int barRows = 1);

// The picture's size in pixels (what pngOf makes), without making it.
struct PixelSize {
  int width = 0, height = 0;
};
PixelSize pngSize(const Symbol& symbol, int pixelsPerModule, int barRows = 1);

}  // namespace vx::barcode
