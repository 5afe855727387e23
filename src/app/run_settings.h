// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The settings store as one run of the program without a window sees it: the
// values given on the command line replace those of the file for this run
// and are never written back, so the file keeps what the user chose there
// (the window's menus, an earlier run). Everything else reads and writes the
// file as usual.
#include <string>
#include <vector>

#include "app/command_line.h"
#include "platform/settings_store.h"

namespace kivro::app {

class RunSettings : public platform::SettingsStore {
public:
    // `port_device`, when not empty, is the device of the port number in force.
    RunSettings(platform::SettingsStore& file, std::vector<SettingOverride> overrides, std::string port_device = {})
        : file_(file), overrides_(std::move(overrides)), port_device_(std::move(port_device)) {}

    std::string get(const std::string& section, const std::string& key,
                    const std::string& default_value) const override;
    void set(const std::string& section, const std::string& key, const std::string& value) override;
    void sync() override { file_.sync(); }

private:
    const SettingOverride* find(const std::string& section, const std::string& key) const;
    bool is_port_device(const std::string& section, const std::string& key) const;

    platform::SettingsStore& file_;
    std::vector<SettingOverride> overrides_;
    std::string port_device_;
};

}  // namespace kivro::app
