// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/qt/ini_settings_store.h"

#include <QStringList>

namespace kivro::platform::qt {

namespace {

QString key_of(const std::string& section, const std::string& key) {
    return QString::fromStdString(section + "/" + key);
}

}  // namespace

IniSettingsStore::IniSettingsStore()
    : settings_(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("kivro_link"),
                QStringLiteral("kivro_link")) {}

IniSettingsStore::IniSettingsStore(const std::string& file_name)
    : settings_(QString::fromStdString(file_name), QSettings::IniFormat) {}

std::string IniSettingsStore::get(const std::string& section, const std::string& key,
                                  const std::string& default_value) const {
    const QVariant v = settings_.value(key_of(section, key));
    if (!v.isValid()) return default_value;
    // A hand-written value with unquoted commas ("COM5=a,b") reads as a list.
    if (v.metaType().id() == QMetaType::QStringList) return v.toStringList().join(',').toStdString();
    return v.toString().toStdString();
}

void IniSettingsStore::set(const std::string& section, const std::string& key, const std::string& value) {
    settings_.setValue(key_of(section, key), QString::fromStdString(value));
}

void IniSettingsStore::sync() { settings_.sync(); }

std::string IniSettingsStore::file_name() const { return settings_.fileName().toStdString(); }

}  // namespace kivro::platform::qt
