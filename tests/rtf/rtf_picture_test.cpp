// Pictures, frames and the column rule as the reader takes them in.
#include <gtest/gtest.h>

#include <string>

#include "rtf/rtf_document.h"

namespace vx::rtf {
namespace {

// The two constants hold the same eight signature bytes, once raw and once as the hex digits RTF
// carries. No byte is zero, so the string built from the literal keeps its full length.
const std::string kPng8 = "\x89PNG\r\n\x1a\n";
const std::string kPngHex = "89504e470d0a1a0a";

TEST(RtfPictures, PngPictureWithItsSizesAndPlace) {
  // The digits are broken by line ends and a blank, which the reader must skip: eight signature
  // bytes, then 00 and ff. The letters ab come before the picture and cd after it, so its place in
  // the text is 2.
  const Document d = parse(
      "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\pard\\qc ab{\\pict\\pngblip\\picw10\\pich20"
      "\\picwgoal300\\pichgoal600\r\n" +
      kPngHex + "\r\n00 ff}cd\\par }");
  ASSERT_EQ(d.paragraphs.size(), 1u);
  const Paragraph& p = d.paragraphs[0];
  EXPECT_EQ(p.text(), "abcd");  // the picture's digits are no text
  ASSERT_EQ(p.pictures.size(), 1u);
  // The explicit length 2 matters: without it the string would end at the zero byte and the
  // expected tail would be empty.
  EXPECT_EQ(p.pictures[0].png, kPng8 + std::string("\x00\xff", 2));
  EXPECT_EQ(p.pictures[0].pixelsWide, 10);
  EXPECT_EQ(p.pictures[0].pixelsHigh, 20);
  EXPECT_EQ(p.pictures[0].twipsWide, 300);
  EXPECT_EQ(p.pictures[0].twipsHigh, 600);
  EXPECT_EQ(p.pictures[0].at, 2u);
  EXPECT_FALSE(d.damaged);
}

TEST(RtfPictures, WhatIsNotAPngPictureIsLeftOut) {
  struct Case {
    const char* name;
    std::string rtf;
    size_t pictures;
  };
  const Case cases[] = {
      {"metafile", "{\\pict\\wmetafile8\\picw10\\pich10 0100090000}x\\par", 0},
      {"png tag but no png", "{\\pict\\pngblip\\picw10\\pich10 0100090000}x\\par", 0},
      {"in shppict, beside nonshppict",
       "{\\*\\shppict{\\pict\\pngblip\\picw4\\pich4 " + kPngHex +
           "}}{\\nonshppict{\\pict\\wmetafile8 0100}}x\\par",
       1},
      {"picture properties skipped",
       "{\\pict{\\*\\picprop{\\sp{\\sn x}{\\sv 1}}}\\pngblip " + kPngHex + "}x\\par", 1},
      {"no goal size: 96 to the inch", "{\\pict\\pngblip\\picw4\\pich2 " + kPngHex + "}\\par", 1},
      {"a picture alone after the last \\par", "x\\par {\\pict\\pngblip\\picw4\\pich2 " + kPngHex + "}", 1},
      {"odd digit dropped", "{\\pict\\pngblip " + kPngHex + "7}x\\par", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Document d = parse(c.rtf);
    size_t n = 0;
    for (const Paragraph& p : d.paragraphs) {
      n += p.pictures.size();
      for (const Picture& pic : p.pictures) EXPECT_EQ(pic.png.substr(0, 8), kPng8);
      // The case is picked by the "96" in its name, so renaming it would switch these checks off.
      // At 96 pixels and 1440 twips to the inch a pixel is 15 twips, giving 4 * 15 = 60 and 2 * 15
      // = 30.
      if (!p.pictures.empty() && std::string(c.name).find("96") != std::string::npos) {
        EXPECT_EQ(p.pictures[0].twipsWide, 60);
        EXPECT_EQ(p.pictures[0].twipsHigh, 30);
      }
    }
    EXPECT_EQ(n, c.pictures);
    // The PNG digits begin with 8 and no case has an 8 in its plain text, so an 8 here means
    // picture data leaked into the paragraph.
    for (const Paragraph& p : d.paragraphs) EXPECT_EQ(p.text().find('8'), std::string::npos) << p.text();
  }
}

TEST(RtfPictures, PictureBytesHaveALimit) {
  Limits limits;
  // The limit is shared by the whole document. The first picture has 8 + 8 = 16 bytes and uses up
  // all 12, which leaves nothing for the second.
  limits.maxPictureBytes = 12;
  const Document d =
      parse("{\\pict\\pngblip " + kPngHex + "0102030405060708}x\\par {\\pict\\pngblip " + kPngHex + "}y\\par",
            limits);
  ASSERT_EQ(d.paragraphs.size(), 2u);
  ASSERT_EQ(d.paragraphs[0].pictures.size(), 1u);
  EXPECT_EQ(d.paragraphs[0].pictures[0].png.size(), 12u);  // cut at the limit
  EXPECT_TRUE(d.damaged);
  EXPECT_EQ(d.paragraphs[1].pictures.size(), 0u);  // no room left: not a PNG any more
}

TEST(RtfFrames, FrameAndColumnRule) {
  // The first inner group sets the frame with \absw (width), \posxr (right side) and \dfrmtxtx
  // (gap to the text).
  const Document d = parse(
      "{\\rtf1\\cols2\\colsx360\\linebetcol {\\pard\\keep\\keepn\\pvpara\\phcol\\posxr\\posy0\\absw1200\\dfrmtxtx120 "
      "a\\par }{\\pard b\\par }}");
  EXPECT_TRUE(d.page.lineBetween);
  ASSERT_EQ(d.paragraphs.size(), 2u);
  EXPECT_EQ(d.paragraphs[0].format.frameWidth, 1200);
  EXPECT_TRUE(d.paragraphs[0].format.frameRight);
  EXPECT_EQ(d.paragraphs[0].format.frameGap, 120);
  EXPECT_EQ(d.paragraphs[1].format.frameWidth, 0);  // \pard ends the frame
  EXPECT_FALSE(d.paragraphs[1].format.frameRight);
  // Two columns alone draw no rule; it takes \linebetcol.
  EXPECT_FALSE(parse("{\\rtf1\\cols2 x\\par}").page.lineBetween);
}

}  // namespace
}  // namespace vx::rtf
