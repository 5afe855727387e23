// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <string>
#include <vector>

#include "platform/settings_store.h"
#include "settings/ini_text.h"

namespace kivro::platform::qt {

// The per-user store: $XDG_CONFIG_HOME/kivro_link/kivro_link.ini (by default
// ~/.config/kivro_link/kivro_link.ini), one INI section per section.
//
// The file is read once, when the store is made, and written whole by sync()
// (a new file put in the old one's place). Only the program's own sections
// ("appear", "global", "ports", "keyboard") are written back. A file that is not INI text
// (unreadable, binary) or holds sections of something else is never written
// over: sync() moves it aside first, to "<name>.unlesbar" or "<name>.bak".
// Everything the user should know about it is said by problem().
class IniSettingsStore : public SettingsStore {
public:
    IniSettingsStore();
    // The same store in a file the user named (a second device, a test); a
    // missing folder is made when the values are stored.
    explicit IniSettingsStore(const std::string& file_name);

    std::string get(const std::string& section, const std::string& key,
                    const std::string& default_value) const override;
    void set(const std::string& section, const std::string& key, const std::string& value) override;
    void sync() override;
    std::string problem() const override { return problem_; }

    std::string file_name() const { return file_; }
    // After sync(): false when the values could not be stored.
    bool stored() const { return stored_; }

private:
    enum class Aside { No, Unreadable, Foreign };
    void load(bool named_by_user);
    std::string aside_name() const;

    std::string file_;
    std::vector<settings::IniSection> sections_;
    std::string written_;  // the values as read or last written, as text
    Aside aside_ = Aside::No;
    std::string problem_;
    bool stored_ = true;
};

}  // namespace kivro::platform::qt
