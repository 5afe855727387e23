// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The user's request to end the program: every wait of the link looks at it
// and ends early.

namespace kivro::link {

struct StopRequest {
    bool quit_flag = false;   // a quit action: the session ends and stores the settings
    bool abort_flag = false;  // the window was closed: end at once, store nothing

    bool stopping() const { return quit_flag || abort_flag; }
};

}  // namespace kivro::link
