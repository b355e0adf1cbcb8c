#include <gtest/gtest.h>

#include "ui/kit/resizer_math.h"

namespace vx::kit {
namespace {

struct Geometry {
  int left, top, width, height, font;
};

// A control resized as cusResizer does it, from its designed geometry.
std::optional<Geometry> resized(Geometry g, int dw, int dh, int cw, int ch) {
  std::optional<ResizeRatios> r = resizeRatios(dw, dh, cw, ch);
  if (!r) return std::nullopt;
  return Geometry{scaleExtent(g.left, r->wr), scaleExtent(g.top, r->hr), scaleExtent(g.width, r->wr),
                  scaleExtent(g.height, r->hr), scaleFontSize(g.font, r->wr)};
}

TEST(ResizerMath, ScalesFromTheDesignedGeometry) {
  const Geometry g{100, 50, 80, 20, 9};
  struct Case {
    int cw, ch;
    std::optional<Geometry> want;
  } cases[] = {
      {800, 600, Geometry{100, 50, 80, 20, 9}},     // the designed size keeps everything
      {1200, 720, Geometry{150, 60, 120, 24, 13}},  // 1.5 wide, 1.2 high; the font follows the width
      {640, 600, Geometry{80, 50, 64, 20, 7}},      // 0.8 wide: font 9 becomes 7
      {600, 600, Geometry{75, 50, 60, 20, 6}},      // exactly 0.75 still scales
      {560, 600, std::nullopt},                     // 0.7 wide: nothing changes any more
      {800, 440, std::nullopt},                     // below 0.75 in height alone
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.cw) + "x" + std::to_string(c.ch));
    std::optional<Geometry> got = resized(g, 800, 600, c.cw, c.ch);
    ASSERT_EQ(got.has_value(), c.want.has_value());
    if (!got) continue;
    EXPECT_EQ(got->left, c.want->left);
    EXPECT_EQ(got->top, c.want->top);
    EXPECT_EQ(got->width, c.want->width);
    EXPECT_EQ(got->height, c.want->height);
    EXPECT_EQ(got->font, c.want->font);
  }
}

TEST(ResizerMath, FontSizeIsTheWholePartAndAtLeastOne) {
  EXPECT_EQ(scaleFontSize(10, 0.7), 7);  // 6.9999... in floating point
  EXPECT_EQ(scaleFontSize(9, 1.5), 13);
  EXPECT_EQ(scaleFontSize(1, 0.75), 1);
  EXPECT_EQ(scaleFontSize(0, 1.0), 1);
}

TEST(ResizerMath, ColumnWidthLists) {
  EXPECT_EQ(scaleColumnWidths("100,50,30", 3, 1.5, 270), "150,75,45");
  EXPECT_EQ(scaleColumnWidths("33,33", 2, 1.5, 100), "50,50");  // 49.5 rounds up
  // One column: the list is the control's new width.
  EXPECT_EQ(scaleColumnWidths("100", 1, 1.5, 151), "151");
  EXPECT_EQ(scaleColumnWidths("", 0, 2.0, 40), "40");
}

TEST(ResizerMath, RepeatedResizesDoNotDrift) {
  // Every resize starts from the designed values: going through many sizes and back to the
  // designed one lands exactly on the design.
  const Geometry g{101, 37, 83, 21, 9};
  for (int w = 600; w <= 1600; w += 7) resized(g, 800, 600, w, w * 3 / 4);
  std::optional<Geometry> back = resized(g, 800, 600, 800, 600);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->left, 101);
  EXPECT_EQ(back->top, 37);
  EXPECT_EQ(back->width, 83);
  EXPECT_EQ(back->height, 21);
}

TEST(ResizerMath, MinimumIsHalfTheDesignedSize) {
  EXPECT_EQ(minimumExtent(800), 400);
  EXPECT_EQ(minimumExtent(801), 401);  // never below half
}

TEST(ResizerMath, FiveByFourScreens) {
  struct Case {
    int w, h, ww, wh;
  } cases[] = {
      {800, 600, 750, 600},  // wider than 5:4: keeps a 5:4 shape
      {500, 400, 500, 400},  // exactly 5:4 (not greater): the full width
      {1280, 1024, 1280, 1024}, {1024, 768, 960, 768},
      {1920, 1080, 1350, 1080}, {600, 800, 600, 800},  // taller than wide: the full width
  };
  for (const Case& c : cases) {
    ScreenSize s = fiveByFourSize(c.w, c.h);
    EXPECT_EQ(s.width, c.ww) << c.w << "x" << c.h;
    EXPECT_EQ(s.height, c.wh) << c.w << "x" << c.h;
  }
}

}  // namespace
}  // namespace vx::kit
