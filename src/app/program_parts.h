// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The platform both programs run on, built in one place and one order: the
// settings store (the file --settings names, else the user's), the serial
// port it maps, the event processing and the clock, the PC's lists at the
// start folder, the converters' child processes (each in a sandbox) and the
// status log. Each
// program adds its face and its way of typing, then makes the core.
#include <initializer_list>
#include <memory>
#include <string>

#include "app/file_system_lists.h"
#include "core/kivro_core.h"
#include "faces/event_fan_out.h"
#include "faces/status_log.h"
#include "platform/posix/system_clock.h"
#include "platform/qt/ini_settings_store.h"
#include "platform/qt/qt_child_runner.h"
#include "platform/qt/qt_event_pump.h"
#include "platform/qt/notified_tty_port.h"
#include "platform/sandbox/sandboxed_child_runner.h"

namespace kivro::app {

// The store in `settings_file`; empty: the per-user file.
std::unique_ptr<platform::qt::IniSettingsStore> open_settings_store(const std::string& settings_file);

struct ProgramParts {
    // Needs the program's application object.
    explicit ProgramParts(const std::string& settings_file);

    // The core on these parts. It tells what happens to `faces`, in order,
    // and then to the status log; documents are converted by child processes.
    // The parts outlive it.
    std::unique_ptr<core::KivroCore> make_core(std::initializer_list<platform::SessionEvents*> faces,
                                               platform::KeyInjector* keys);

    std::unique_ptr<platform::qt::IniSettingsStore> settings;
    platform::qt::IniSettingsStore& store;
    platform::qt::NotifiedTtyPort port;
    platform::qt::QtEventPump pump;
    platform::posix::SystemClock clock;
    FileSystemLists lists;
    platform::qt::QtChildRunner processes;
    platform::sandbox::SandboxedChildRunner children;
    faces::StatusLog status_log;
    faces::EventFanOut events;
};

}  // namespace kivro::app
