// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <map>
#include <string>

#include "platform/settings_store.h"

namespace kivro::platform::test {

// An in-memory store for tests that only need a few entries.
class MapStore : public SettingsStore {
public:
    std::string get(const std::string& section, const std::string& key,
                    const std::string& default_value) const override {
        const auto it = values.find(section + "/" + key);
        return it == values.end() ? default_value : it->second;
    }
    void set(const std::string& section, const std::string& key, const std::string& value) override {
        values[section + "/" + key] = value;
    }
    void sync() override {}

    std::map<std::string, std::string> values;
};

}  // namespace kivro::platform::test
