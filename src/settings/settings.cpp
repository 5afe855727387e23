#include "settings/settings.h"

namespace kivro::settings {

// Filled in by the settings module; until then the defaults stand.
void load_settings(const platform::SettingsStore&, Options&) {}
void store_settings(platform::SettingsStore&, const Options&) {}

}  // namespace kivro::settings
