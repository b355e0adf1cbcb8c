// The arithmetic of the form resizer, apart from any widget: what a screen designed at one size
// makes of a control's designed geometry when it is shown at another. cusResizer applies it to
// real widgets; the tests check it here without drawing anything.
//
// Every result is computed from the designed values, never from the values of the previous
// resize, so growing and shrinking a screen many times ends exactly where one resize would.
#pragma once

#include <optional>
#include <string>

namespace vx::kit {

// Width and height ratios of a screen's current size to its designed size.
struct ResizeRatios {
  double wr = 1.0;
  double hr = 1.0;
};

// Below three quarters of the designed size in either direction the controls are left as they
// were last set: fonts and boxes would become unreadable long before the screen is unusable.
inline constexpr double kMinResizeRatio = 0.75;

// The ratios for a screen of designed size dw x dh shown at cw x ch, or nothing when either
// ratio is below kMinResizeRatio (or the designed size is empty).
std::optional<ResizeRatios> resizeRatios(int dw, int dh, int cw, int ch);

// A designed position or extent times a ratio, rounded to the nearest pixel (halves away from
// zero).
int scaleExtent(int designed, double ratio);

// A designed font size times the width ratio, cut to its whole part, at least 1. The font
// follows the width alone, so a taller screen does not make text wider than its boxes.
int scaleFontSize(int designed, double wr);

// The column-width list of a combo or list box ("100,50,30") for a resize: with fewer than two
// columns the list is just the control's new width; otherwise each designed width times wr,
// rounded, joined with commas in the same order. Entries that are no number count as 0.
std::string scaleColumnWidths(const std::string& designed, int columnCount, double wr, int newWidth);

// The smallest size a resizable screen accepts: half its designed size, rounded up.
int minimumExtent(int designed);

// The size of the main menu and of the main form on a maximized window's client area of
// w x h: the full height, and 1.25 x the height as width when the area is wider than 5:4,
// else the full width.
struct ScreenSize {
  int width = 0;
  int height = 0;
};
ScreenSize fiveByFourSize(int w, int h);

}  // namespace vx::kit
