// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <QSettings>

#include <string>

#include "platform/settings_store.h"

namespace kivro::platform::qt {

// The per-user store: $XDG_CONFIG_HOME/kivro_link/kivro_link.ini (by default
// ~/.config/kivro_link/kivro_link.ini), one INI group per section.
class IniSettingsStore : public SettingsStore {
public:
    IniSettingsStore();
    // The same store in a file of the caller's choice (a second device, a test).
    explicit IniSettingsStore(const std::string& file_name);

    std::string get(const std::string& section, const std::string& key,
                    const std::string& default_value) const override;
    void set(const std::string& section, const std::string& key, const std::string& value) override;
    void sync() override;

    std::string file_name() const;

private:
    QSettings settings_;
};

}  // namespace kivro::platform::qt
