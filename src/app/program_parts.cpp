// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/program_parts.h"

namespace kivro::app {

std::unique_ptr<platform::qt::IniSettingsStore> open_settings_store(const std::string& settings_file) {
    return settings_file.empty() ? std::make_unique<platform::qt::IniSettingsStore>()
                                 : std::make_unique<platform::qt::IniSettingsStore>(settings_file);
}

// Members are built in their declaration order in the header, not the order written here: store
// binds to *settings, port reads store, processes uses pump and children wraps processes, so each
// of these needs the member it names declared above it.
ProgramParts::ProgramParts(const std::string& settings_file)
    : settings(open_settings_store(settings_file)), store(*settings), port(store), processes(pump), children(processes) {}

std::unique_ptr<core::KivroCore> ProgramParts::make_core(std::initializer_list<platform::SessionEvents*> faces,
                                                         platform::KeyInjector* keys) {
    // Faces are added first, in the order passed, and the status log last, so every event reaches
    // the faces before the log.
    for (platform::SessionEvents* face : faces) events.add(*face);
    events.add(status_log);
    auto core = std::make_unique<core::KivroCore>(core::PlatformBundle{
        port, pump, clock, events, store, lists.drives, lists.folders, lists.files, lists.file_system, keys});
    // The core starts its converters through the sandboxed runner, which wraps the plain Qt
    // runner.
    core->use_child_processes(children);
    return core;
}

}  // namespace kivro::app
