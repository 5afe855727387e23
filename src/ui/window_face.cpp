// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/window_face.h"

namespace kivro::ui {

void WindowFace::tell(const platform::SessionEvent& event) {
    if (const std::optional<faces::PanelText> text = faces::panel_text(event))
        bars_.set_panel_text(text->bar, text->panel, text->text);
    if (const auto* failed = std::get_if<platform::PortFailed>(&event)) {
        // Why (no such device, no permission, in use) as the box's second
        // line: the status line is cut short in a narrow window.
        std::string message;
        for (const std::string& line : faces::port_failure_message(*failed))
            message += (message.empty() ? "" : "\r\n") + line;
        box_.show_ok(message);
    } else if (std::holds_alternative<platform::PortOpened>(event)) {
        box_.dismiss();
    }
}

}  // namespace kivro::ui
