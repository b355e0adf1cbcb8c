// The libzint wrapper: what it encodes and refuses, the module matrix it hands on, and the PNG
// drawn from it (read back here with zlib, pixel by pixel).
#include <gtest/gtest.h>
#include <zlib.h>

#include <string>

#include "barcode/barcode.h"

using vx::barcode::Kind;
using vx::barcode::Symbol;

namespace {

struct Case {
  const char* name;
  Kind kind;
  std::string text;  // Windows-1252
  bool ok;
  const char* error;  // the start of the message when refused
};

std::string repeat(char c, size_t n) { return std::string(n, c); }

const Case kCases[] = {
    {"Code128Catalogue", Kind::Code128, "VX-000123", true, ""},
    {"Code128CollectorAndNumber", Kind::Code128, "A. B. Smith 1234", true, ""},
    {"Code128Accents", Kind::Code128, "M\xfcller \xc9mile 12", true, ""},
    {"Code128EuroSign", Kind::Code128, "\x80 12", false, "The character \"\xe2\x82\xac\" cannot"},
    {"Code128CurlyQuote", Kind::Code128, "O\x92Neil 7", false, "The character"},
    {"Code128Empty", Kind::Code128, "", false, "There is no text"},
    {"Code128TooLong", Kind::Code128, repeat('A', 300), false, "The text is too long"},
    {"QrCatalogue", Kind::QR, "VX-000123", true, ""},
    {"QrAccentsAndEuro", Kind::QR, "M\xfcller \x80 \x93quoted\x94", true, ""},
    {"QrEmpty", Kind::QR, "", false, "There is no text"},
    {"QrTooLong", Kind::QR, repeat('a', 4000), false, "The text is too long"},
};

class Encode : public ::testing::TestWithParam<Case> {};

// The pixels of a one-bit grey PNG as this wrapper writes it (one IDAT, no filters).
std::vector<std::vector<bool>> readPng(const std::string& png, int& w, int& h) {
  auto u32 = [&](size_t at) {
    return static_cast<uint32_t>(static_cast<unsigned char>(png[at])) << 24 |
           static_cast<uint32_t>(static_cast<unsigned char>(png[at + 1])) << 16 |
           static_cast<uint32_t>(static_cast<unsigned char>(png[at + 2])) << 8 |
           static_cast<uint32_t>(static_cast<unsigned char>(png[at + 3]));
  };
  EXPECT_EQ(png.substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
  EXPECT_EQ(png.substr(12, 4), "IHDR");
  w = static_cast<int>(u32(16));
  h = static_cast<int>(u32(20));
  EXPECT_EQ(png.substr(24, 5), std::string("\x01\x00\x00\x00\x00", 5));
  size_t at = 8 + 12 + 13;
  EXPECT_EQ(png.substr(at + 4, 4), "IDAT");
  const uint32_t len = u32(at);
  // Each chunk's CRC covers its type and data.
  const std::string body = png.substr(at + 4, 4 + len);
  EXPECT_EQ(u32(at + 8 + len),
            crc32(0, reinterpret_cast<const Bytef*>(body.data()), static_cast<uInt>(body.size())));
  const size_t rowBytes = (static_cast<size_t>(w) + 7) / 8 + 1;
  std::string raw(rowBytes * static_cast<size_t>(h), '\0');
  uLongf rawLen = static_cast<uLongf>(raw.size());
  EXPECT_EQ(uncompress(reinterpret_cast<Bytef*>(raw.data()), &rawLen,
                       reinterpret_cast<const Bytef*>(png.data() + at + 8), len),
            Z_OK);
  EXPECT_EQ(rawLen, raw.size());
  EXPECT_EQ(png.substr(png.size() - 8, 4), "IEND");
  std::vector<std::vector<bool>> dark(static_cast<size_t>(h), std::vector<bool>(static_cast<size_t>(w)));
  for (int y = 0; y < h; ++y) {
    EXPECT_EQ(raw[static_cast<size_t>(y) * rowBytes], '\0');  // filter: none
    for (int x = 0; x < w; ++x) {
      const auto byte = static_cast<unsigned char>(raw[static_cast<size_t>(y) * rowBytes + 1 + x / 8]);
      dark[y][x] = ((byte >> (7 - x % 8)) & 1) == 0;
    }
  }
  return dark;
}

}  // namespace

TEST_P(Encode, GivesASymbolOrSaysWhy) {
  ASSERT_TRUE(vx::barcode::available());
  const Case& c = GetParam();
  const Symbol s = vx::barcode::encode(c.kind, c.text);
  EXPECT_EQ(s.ok(), c.ok) << s.error;
  if (!c.ok) {
    EXPECT_EQ(s.error.rfind(c.error, 0), 0u) << s.error;
    EXPECT_EQ(s.width, 0);
    EXPECT_TRUE(vx::barcode::pngOf(s, 4).empty());
    return;
  }
  EXPECT_TRUE(s.error.empty());
  ASSERT_EQ(s.modules.size(), static_cast<size_t>(s.width) * s.height);
  if (c.kind == Kind::Code128) {
    // One row: start and stop patterns begin and end with a bar; symbols of 11 modules each
    // and the stop pattern's 13.
    EXPECT_EQ(s.height, 1);
    EXPECT_EQ(s.width % 11, 2);
    EXPECT_TRUE(s.dark(0, 0) && s.dark(1, 0) && !s.dark(2, 0));
    EXPECT_TRUE(s.dark(s.width - 1, 0) && s.dark(s.width - 2, 0));
  } else {
    // Square, of a QR size, with its three finder patterns.
    EXPECT_EQ(s.width, s.height);
    EXPECT_EQ((s.width - 21) % 4, 0);
    for (auto [x0, y0] : {std::pair{0, 0}, {s.width - 7, 0}, {0, s.height - 7}}) {
      for (int i = 0; i < 7; ++i) {
        EXPECT_TRUE(s.dark(x0 + i, y0) && s.dark(x0 + i, y0 + 6) && s.dark(x0, y0 + i) &&
                    s.dark(x0 + 6, y0 + i));
      }
      EXPECT_FALSE(s.dark(x0 + 1, y0 + 1));
      EXPECT_TRUE(s.dark(x0 + 3, y0 + 3));
    }
  }
  // The same text gives the same symbol.
  EXPECT_EQ(vx::barcode::encode(c.kind, c.text).modules, s.modules);

  // The picture: the matrix, 3 pixels to a module, in its quiet zone.
  const int ppm = 3, rows = 20;
  const std::string png = vx::barcode::pngOf(s, ppm, rows);
  int w = 0, h = 0;
  const auto dark = readPng(png, w, h);
  const int q = vx::barcode::quietZone(c.kind);
  EXPECT_EQ(w, (s.width + 2 * q) * ppm);
  EXPECT_EQ(h, c.kind == Kind::Code128 ? rows * ppm : (s.height + 2 * q) * ppm);
  const auto size = vx::barcode::pngSize(s, ppm, rows);
  EXPECT_EQ(size.width, w);
  EXPECT_EQ(size.height, h);
  int wrong = 0;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const int mx = x / ppm - q, my = c.kind == Kind::Code128 ? 0 : y / ppm - q;
      const bool want = mx >= 0 && mx < s.width && my >= 0 && my < s.height && s.dark(mx, my);
      wrong += dark[y][x] != want;
    }
  EXPECT_EQ(wrong, 0);
}

INSTANTIATE_TEST_SUITE_P(Texts, Encode, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& i) { return std::string(i.param.name); });
