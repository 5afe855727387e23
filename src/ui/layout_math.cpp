// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/layout_math.h"

#include <algorithm>

namespace kivro::ui {

// Example: with a 6750-twip-high window the layout is 6000 twips high, so a top of 10% lands at
// 600 twips.
TwipRect stretched_rect(TwipRect r, float left_pct, float right_pct, float top_pct, float bottom_pct,
                  double window_width, double window_height) {
    const double layout_height = window_height - kStatusBarsTwips;
    if (layout_height < 10) return r;
    if (left_pct != 0) r.left = left_pct / 100.0 * window_width;
    if (top_pct != 0) r.top = top_pct / 100.0 * layout_height;
    // Width and height come from the difference of the two edges. AuswahlDatei's 50 to 96 on a
    // 12000-twip-wide window gives left 6000 and width 5520. AuswahlLaufwerk's equal top and
    // bottom (6, 6) leave its own height untouched.
    if (right_pct - left_pct != 0) r.width = (right_pct - left_pct) / 100.0 * window_width;
    if (bottom_pct - top_pct != 0) r.height = (bottom_pct - top_pct) / 100.0 * layout_height;
    return r;
}

const std::array<LayoutRow, 9>& layout_table() {
    static const std::array<LayoutRow, 9> rows = {{
        {"BezeichLaufwerk", 2, 47, 1, 5},
        {"AuswahlLaufwerk", 2, 47, 6, 6},
        {"BezeichDatei", 50, 96, 1, 5},
        {"AuswahlDatei", 50, 96, 6, 66},
        {"BezeichOrdner", 2, 47, 14, 18},
        {"AuswahlOrdner", 2, 47, 19, 66},
        {"BezeichFilter", 2, 35, 67, 70},
        {"FileFilterBox", 2, 35, 71, 75},
        {"Beenden", 83, 96, 70, 75},
    }};
    return rows;
}

TwipSize help_text_size(double window_width, double window_height) {
    // A window 200 twips wide gives width 0, not -100.
    return {std::max(0.0, window_width - 300), std::max(0.0, window_height - 1000)};
}

}  // namespace kivro::ui
