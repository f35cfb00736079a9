#pragma once

// The coordinates of the A4 pages the program draws itself (time sheets, payroll summaries):
// 1200 dots per inch, 12 mm margins, rows 5.5 mm high.
namespace print::sheetpage {

constexpr int kResolution = 1200;  // dots per inch of the page's coordinates
constexpr double kDotsPerMm = kResolution / 25.4;
constexpr double kMarginMm = 12.0;
constexpr double kRowMm = 5.5;

constexpr double mm(double millimetres) {
    return millimetres * kDotsPerMm;
}

}  // namespace print::sheetpage
