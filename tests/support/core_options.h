// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Changes the core's options as the menu would, field by field.
#include "core/kivro_core.h"

namespace kivro::test {

template <typename Edit>
void edit_options(core::KivroCore& core, Edit edit) {
    settings::Options o = core.options();
    edit(o);
    core.set_options(o);
}

}  // namespace kivro::test
