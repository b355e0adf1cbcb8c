/*
 * Encodes text into a matrix of dark and light modules with libzint and draws that matrix as a
 * one-bit PNG packed by zlib. encode() checks and converts the text, then copies libzint's bits to
 * one byte a module; pngOf() takes its dimensions from pngSize() and looks up the module behind
 * each pixel. Without VX_HAVE_ZINT the same functions exist, but encode() returns an error and
 * pngOf() an empty string.
 */
#include "barcode/barcode.h"

#include <algorithm>
#include <array>
#include <memory>

#include "xbase/cp1252.h"

#ifdef VX_HAVE_ZINT
#include <zint.h>
#include <zlib.h>
#endif

namespace vx::barcode {

int quietZone(Kind kind) { return kind == Kind::Code128 ? 10 : 4; }

// A QR symbol of 21 modules at 4 pixels a module is (21 + 2 * 4) * 4 = 116 pixels square. A Code
// 128 symbol gets its quiet zone in the width only, and barRows below 1 counts as 1. A zero size
// means that there is nothing to draw.
PixelSize pngSize(const Symbol& symbol, int pixelsPerModule, int barRows) {
  if (!symbol.ok() || pixelsPerModule < 1) return {};
  const int q = quietZone(symbol.kind);
  if (symbol.kind == Kind::Code128)
    return {(symbol.width + 2 * q) * pixelsPerModule, std::max(1, barRows) * pixelsPerModule};
  return {(symbol.width + 2 * q) * pixelsPerModule, (symbol.height + 2 * q) * pixelsPerModule};
}

#ifdef VX_HAVE_ZINT

bool available() { return true; }

namespace {

struct SymbolDeleter {
  void operator()(zint_symbol* s) const { ZBarcode_Delete(s); }
};

bool plainAscii(std::string_view s) {
  return std::all_of(s.begin(), s.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// The module of the encoded matrix: libzint keeps each row as bits, the lowest bit of a byte
// first (what its own raster and vector output read).
bool moduleSet(const zint_symbol& s, int row, int column) {
  // Column 10, for example, is bit 2 of byte 1.
  return (s.encoded_data[row][column >> 3] >> (column & 7)) & 1;
}

}  // namespace

Symbol encode(Kind kind, std::string_view cp1252) {
  Symbol out;
  out.kind = kind;
  if (cp1252.empty()) {
    out.error = "There is no text to encode.";
    return out;
  }
  std::string data;
  int eci = 0;
  if (kind == Kind::Code128) {
    // Code 128 carries ISO 8859-1: Windows-1252 agrees with it outside 0x80 to 0x9F.
    for (char c : cp1252) {
      const auto b = static_cast<unsigned char>(c);
      // The whole range is refused, since ISO 8859-1 has control codes there and a reader would
      // show something else.
      if (b >= 0x80 && b <= 0x9f) {
        out.error = "The character \"" + xbase::cp1252::toUtf8(std::string(1, c)) +
                    "\" cannot be written in a Code 128 barcode.";
        return out;
      }
    }
    data.assign(cp1252);
  } else {
    data = xbase::cp1252::toUtf8(cp1252);
    // For plain ASCII the bytes are the same in either encoding, so eci stays 0 and no marker is
    // added.
    if (!plainAscii(cp1252)) eci = 26;  // UTF-8, so that readers need not guess
  }

  std::unique_ptr<zint_symbol, SymbolDeleter> s(ZBarcode_Create());
  if (!s) {
    out.error = "The barcode library could not start.";
    return out;
  }
  s->symbology = kind == Kind::Code128 ? BARCODE_CODE128 : BARCODE_QRCODE;
  s->input_mode = DATA_MODE;
  s->eci = eci;
  s->show_hrt = 0;
  // Turns libzint's warnings into errors, so that the single test of rc below catches both.
  s->warn_level = WARN_FAIL_ALL;
  if (kind == Kind::QR) s->option_1 = 2;  // error correction level M
  const int rc = ZBarcode_Encode(s.get(), reinterpret_cast<const unsigned char*>(data.data()),
                                 static_cast<int>(data.size()));
  if (rc >= ZINT_ERROR) {
    if (rc == ZINT_ERROR_TOO_LONG) out.error = "The text is too long for the code.";
    else out.error = std::string("The code could not be made: ") + s->errtxt;
    return out;
  }
  const int rows = kind == Kind::Code128 ? 1 : s->rows;
  // Bounds the reads in moduleSet(): a row of 144 bytes holds 144 * 8 = 1152 modules. The size is
  // stored in out only after this test, so a failed Symbol keeps width and height 0.
  if (s->width <= 0 || rows <= 0 || s->width > 144 * 8 || rows > 200) {
    out.error = "The code could not be made.";
    return out;
  }
  out.width = s->width;
  out.height = rows;
  out.modules.resize(static_cast<size_t>(out.width) * out.height);
  for (int y = 0; y < rows; ++y)
    for (int x = 0; x < out.width; ++x)
      out.modules[static_cast<size_t>(y) * out.width + x] = moduleSet(*s, y, x);
  return out;
}

namespace {

// Appends the value with its highest byte first, as PNG requires: 258 becomes 00 00 01 02.
void put32(std::string& s, uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) s += static_cast<char>((v >> shift) & 0xff);
}

// The length counts the data alone, while the checksum covers the four type letters and the data.
void chunk(std::string& png, const char* type, const std::string& data) {
  put32(png, static_cast<uint32_t>(data.size()));
  std::string body(type, 4);
  body += data;
  png += body;
  put32(png, static_cast<uint32_t>(
                 crc32(0, reinterpret_cast<const Bytef*>(body.data()), static_cast<uInt>(body.size()))));
}

}  // namespace

std::string pngOf(const Symbol& symbol, int pixelsPerModule, int barRows) {
  const PixelSize size = pngSize(symbol, pixelsPerModule, barRows);
  if (size.width <= 0 || size.height <= 0) return {};
  const int q = quietZone(symbol.kind);
  const bool linear = symbol.kind == Kind::Code128;
  // Grey, one bit a pixel (0 black, 1 white); each row begins with its filter byte (none).
  const size_t rowBytes = (static_cast<size_t>(size.width) + 7) / 8;
  std::string raw;
  raw.reserve((rowBytes + 1) * static_cast<size_t>(size.height));
  std::string row(rowBytes + 1, '\0');
  for (int py = 0; py < size.height; ++py) {
    const int my = linear ? 0 : py / pixelsPerModule - q;
    // The row buffer is reused and the loop below only sets bits, so white pixels of the row
    // before would otherwise remain.
    std::fill(row.begin(), row.end(), '\0');
    for (int px = 0; px < size.width; ++px) {
      // With 4 pixels a module and a quiet zone of 4, pixel 15 gives 3 - 4 = -1, still quiet zone,
      // and pixel 16 gives module 0.
      const int mx = px / pixelsPerModule - q;
      const bool inside = mx >= 0 && mx < symbol.width && my >= 0 && my < symbol.height;
      const bool white = !(inside && symbol.dark(mx, my));
      // The leftmost pixel is the highest bit, and byte 0 is the filter byte: pixel 10 sets 0x20
      // in row[2].
      if (white) row[1 + px / 8] = static_cast<char>(row[1 + px / 8] | (0x80 >> (px % 8)));
    }
    raw += row;
  }
  uLongf packedSize = compressBound(static_cast<uLong>(raw.size()));
  std::string packed(packedSize, '\0');
  if (compress2(reinterpret_cast<Bytef*>(packed.data()), &packedSize,
                reinterpret_cast<const Bytef*>(raw.data()), static_cast<uLong>(raw.size()), 9) != Z_OK)
    return {};
  // compressBound() gave only an upper limit; compress2() has replaced it with the real length.
  packed.resize(packedSize);

  std::string png("\x89PNG\r\n\x1a\n", 8);
  std::string header;
  put32(header, static_cast<uint32_t>(size.width));
  put32(header, static_cast<uint32_t>(size.height));
  // The explicit length is needed because the string holds zero bytes, at the first of which it
  // would otherwise end.
  header += std::string("\x01\x00\x00\x00\x00", 5);  // bit depth 1, grey, deflate, no filter, no interlace
  chunk(png, "IHDR", header);
  chunk(png, "IDAT", packed);
  chunk(png, "IEND", {});
  return png;
}

#else  // no libzint for this target

bool available() { return false; }

Symbol encode(Kind kind, std::string_view) {
  Symbol out;
  out.kind = kind;
  out.error = "This build of the program prints no barcodes.";
  return out;
}

std::string pngOf(const Symbol&, int, int) { return {}; }

#endif

}  // namespace vx::barcode
