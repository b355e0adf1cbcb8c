/*
 * Computes new control sizes for a resized screen with functions that keep no state:
 * resizeRatios() gives the factors, or refuses, and the scaling functions take them.
 */
#include "ui/kit/resizer_math.h"

#include <cmath>
#include <cstdlib>
#include <sstream>
#include <vector>

namespace vx::kit {

std::optional<ResizeRatios> resizeRatios(int dw, int dh, int cw, int ch) {
  if (dw <= 0 || dh <= 0) return std::nullopt;
  ResizeRatios r{static_cast<double>(cw) / dw, static_cast<double>(ch) / dh};
  // The limit itself passes: 800 x 600 shown at 640 x 450 gives 0.8 and 0.75, while a height of
  // 449 gives nothing.
  if (r.wr < kMinResizeRatio || r.hr < kMinResizeRatio) return std::nullopt;
  return r;
}

int scaleExtent(int designed, double ratio) { return static_cast<int>(std::lround(designed * ratio)); }

int scaleFontSize(int designed, double wr) {
  // The small allowance keeps 10 x 0.7 (6.9999...) at 7, as the arithmetic means it.
  int size = static_cast<int>(std::floor(designed * wr + 1e-9));
  return size < 1 ? 1 : size;
}

std::string scaleColumnWidths(const std::string& designed, int columnCount, double wr, int newWidth) {
  if (columnCount < 2) return std::to_string(newWidth);
  std::string out;
  std::stringstream in(designed);
  std::string item;
  bool first = true;
  // At a ratio of 1.5 the list 100,50,30 becomes 150,75,45.
  while (std::getline(in, item, ',')) {
    double w = std::strtod(item.c_str(), nullptr);
    if (!first) out += ',';
    out += std::to_string(static_cast<long>(std::lround(w * wr)));
    first = false;
  }
  return out;
}

int minimumExtent(int designed) { return (designed + 1) / 2; }

ScreenSize fiveByFourSize(int w, int h) {
  // The height test also guards the division. An area of 1000 x 600 is wider than 5:4 and gives
  // 750 x 600.
  if (h > 0 && static_cast<double>(w) / h > 1.25) return {static_cast<int>(std::lround(1.25 * h)), h};
  return {w, h};
}

}  // namespace vx::kit
