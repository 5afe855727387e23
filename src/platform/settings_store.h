// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <string>

namespace kivro::platform {

// Per-user text values by section and key (the application name is fixed by the
// implementation: "kivro_link").
class SettingsStore {
public:
    virtual ~SettingsStore() = default;
    virtual std::string get(const std::string& section, const std::string& key,
                            const std::string& default_value) const = 0;
    virtual void set(const std::string& section, const std::string& key,
                     const std::string& value) = 0;
    virtual void sync() = 0;
    // What went wrong reading the store or, after sync(), writing it: one
    // sentence for the user; empty when nothing did.
    virtual std::string problem() const { return {}; }
};

}  // namespace kivro::platform
