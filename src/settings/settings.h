#pragma once
#include "platform/settings_store.h"
#include "settings/options.h"

namespace kivro::settings {

// Reads the ten persisted values, each with its default.
void load_settings(const platform::SettingsStore& store, Options& opt);
// Writes the ten values back (geometry must have been captured by the caller).
void store_settings(platform::SettingsStore& store, const Options& opt);

}  // namespace kivro::settings
