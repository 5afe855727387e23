// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/run_settings.h"

namespace kivro::app {

const SettingOverride* RunSettings::find(const std::string& section, const std::string& key) const {
    // The last one given wins.
    for (auto it = overrides_.rbegin(); it != overrides_.rend(); ++it)
        if (it->section == section && it->key == key) return &*it;
    return nullptr;
}

bool RunSettings::is_port_device(const std::string& section, const std::string& key) const {
    // The port device stands in for one key only: "COM<n>" in [ports], where n is [global] com_num
    // read through get(), so an override counts (com_num "2" gives "COM2", none gives "COM1"). The
    // get() call does not loop back here, because its section is "global", not "ports".
    return !port_device_.empty() && section == "ports" && key == "COM" + get("global", "com_num", "1");
}

std::string RunSettings::get(const std::string& section, const std::string& key,
                             const std::string& default_value) const {
    // Lookup order: the port device, then the last matching command-line override, then the file
    // with its default.
    if (is_port_device(section, key)) return port_device_;
    if (const SettingOverride* o = find(section, key)) return o->value;
    return file_.get(section, key, default_value);
}

void RunSettings::set(const std::string& section, const std::string& key, const std::string& value) {
    // Writes to a key overridden for this run are dropped, so the file keeps the user's value
    // while the run keeps reading the override.
    if (find(section, key) || is_port_device(section, key)) return;
    file_.set(section, key, value);
}

}  // namespace kivro::app
