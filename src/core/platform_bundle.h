// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Everything the core needs from the world, handed in by the program (Qt and
// Linux) or by a test (the fake serial pair and in-memory stand-ins).
#include "platform/event_pump.h"
#include "platform/file_system.h"
#include "platform/key_injector.h"
#include "platform/list_controls.h"
#include "platform/serial_port.h"
#include "platform/session_events.h"
#include "platform/settings_store.h"

namespace kivro::core {

struct PlatformBundle {
    platform::SerialPort& port;
    platform::EventPump& pump;
    platform::Clock& clock;
    // The program's face: told what happens.
    platform::SessionEvents& events;
    platform::SettingsStore& store;
    platform::DriveList& drives;
    platform::FolderList& folders;
    platform::FileList& files;
    // Where received documents are written.
    platform::FileSystem& file_system;
    // Key injection for the braille keyboard; null where the desktop has none.
    platform::KeyInjector* keys = nullptr;
};

}  // namespace kivro::core
