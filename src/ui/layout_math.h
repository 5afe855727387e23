// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The main window's and the help window's geometry rules, in twips (1/1440
// inch) and points, free of any window system so they can be checked alone.
#include <array>
#include <string_view>

namespace kivro::ui {

// Each of the two status bars under the layout is this high.
inline constexpr double kStatusBarTwips = 375;
// The layout height is the window height less both status bars.
inline constexpr double kStatusBarsTwips = 2 * kStatusBarTwips;

inline double px_to_twips(double px, double dpi) { return px * 1440.0 / dpi; }
inline double twips_to_px(double twips, double dpi) { return twips * dpi / 1440.0; }

struct TwipRect {
    double left = 0;
    double top = 0;
    double width = 0;
    double height = 0;
};

// stretch_control: places a control by percentages of the window width W and of
// the layout height H - 750. A percentage (or a difference of two) of 0 leaves
// that property as it was; a window lower than 760 twips changes nothing.
TwipRect stretched_rect(TwipRect current, float left_pct, float right_pct, float top_pct, float bottom_pct,
                  double window_width, double window_height);

// One row of the resize handler's table, in the order of the calls.
struct LayoutRow {
    std::string_view control;
    float left_pct;
    float right_pct;
    float top_pct;
    float bottom_pct;
};
const std::array<LayoutRow, 9>& layout_table();

// Fonts follow the window: the button's the width, all others the height.
inline double height_font_points(double window_height) { return window_height / 800.0; }
inline double width_font_points(double window_width) { return window_width / 800.0; }

// The help window's text box: 300 twips narrower and 1000 lower than the
// window, never below zero.
struct TwipSize {
    double width = 0;
    double height = 0;
};
TwipSize help_text_size(double window_width, double window_height);

}  // namespace kivro::ui
