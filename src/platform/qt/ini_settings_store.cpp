// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/qt/ini_settings_store.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QStandardPaths>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace kivro::platform::qt {

namespace {

namespace fs = std::filesystem;

// A section outside this list makes the whole file foreign: load() keeps none of it, and sync()
// sets the file aside.
constexpr const char* kOwnSections[] = {"appear", "global", "ports", "keyboard"};

bool own_section(const std::string& name) {
    return std::find(std::begin(kOwnSections), std::end(kOwnSections), name) != std::end(kOwnSections);
}

std::string error_text(int error) { return std::strerror(error); }

// Reads the whole file; false with `error` set when it cannot be read.
bool read_file(const std::string& path, std::string& text, int& error) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        error = errno;
        return false;
    }
    char buffer[8192];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        // An interrupted read is retried and not reported.
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            error = errno;
            ::close(fd);
            return false;
        }
        // End of file. The text is appended to, so callers pass it empty.
        if (n == 0) break;
        text.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(fd);
    return true;
}

// Loops because write(2) may take fewer bytes than offered; a return of 0 ends the loop as a
// failure so it cannot spin.
bool write_all(int fd, const std::string& text) {
    const char* p = text.data();
    std::size_t left = text.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, p, left);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        p += n;
        left -= static_cast<std::size_t>(n);
    }
    return true;
}

// Replacing a file through a temporary one and a rename needs both write and search permission on
// the folder; AT_EACCESS checks with the effective ids.
bool may_write(const fs::path& path) { return ::faccessat(AT_FDCWD, path.c_str(), W_OK | X_OK, AT_EACCESS) == 0; }

// Why the file could not be written where it is, as far as can be told
// before trying; empty when nothing stands in the way.
std::string write_obstacle(const fs::path& file) {
    std::error_code ec;
    fs::path folder = file.parent_path();
    if (folder.empty()) folder = ".";
    fs::path existing = folder;
    // Climbs to the nearest folder that exists, because sync() creates the missing ones. It stops
    // at the root, whose parent is itself. With no kivro_link folder under ~/.config, existing
    // ends at ~/.config.
    while (!fs::exists(existing, ec) && existing.has_parent_path() && existing != existing.parent_path())
        existing = existing.parent_path();
    if (!fs::is_directory(existing, ec)) return existing.string() + ": " + error_text(ENOTDIR);
    if (may_write(existing)) return {};
    // Kept before the next calls can change errno.
    const int why = errno;
    // A file that may be written, in a folder that may not: written in place.
    if (existing == folder && fs::exists(file, ec) && ::faccessat(AT_FDCWD, file.c_str(), W_OK, AT_EACCESS) == 0)
        return {};
    return existing.string() + ": " + error_text(why);
}

mode_t new_file_mode() {
    // The mask can only be read by setting it, so it is set to 0 and put back at once; a mask of
    // 022 gives 0644.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

}  // namespace

IniSettingsStore::IniSettingsStore() {
    file_ = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation).toStdString() +
            "/kivro_link/kivro_link.ini";
    // The default file gets no message about a missing folder, only a file the user named.
    load(false);
}

IniSettingsStore::IniSettingsStore(const std::string& file_name) : file_(file_name) { load(true); }

void IniSettingsStore::load(bool named_by_user) {
    std::error_code ec;
    // A settings file kept elsewhere and linked here stays where it is.
    if (fs::is_symlink(file_, ec)) {
        // Resolves the whole chain of links, so sync() replaces the target and the link stays; on
        // error file_ stays the link's own path.
        const fs::path target = fs::canonical(file_, ec);
        if (!ec) file_ = target.string();
    }
    const std::string folder = fs::path(file_).parent_path().string();
    std::vector<std::string> said;

    std::string text;
    int error = 0;
    if (read_file(file_, text, error)) {
        settings::IniText ini = settings::parse_ini(text);
        // Nothing of the file is taken: sections_ and written_ stay empty, and the marked aside
        // makes the next sync() write the defaults and move the file away.
        if (ini.bad_line > 0) {
            aside_ = Aside::Unreadable;
            said.push_back("Einstellungen in " + file_ + " nicht lesbar (Zeile " + std::to_string(ini.bad_line) +
                           " ist keine Einstellung); es gelten die Grundeinstellungen, die Datei bleibt als " +
                           aside_name() + " erhalten");
        } else {
            std::string foreign;
            for (settings::IniSection& s : ini.sections) {
                if (!own_section(s.name)) {
                    // Only the first foreign section is named. An unnamed section stands for lines
                    // before any header.
                    if (foreign.empty()) foreign = s.name.empty() ? "Einträge vor dem ersten Abschnitt" : "[" + s.name + "]";
                    continue;
                }
                // A section written twice reads as one, the later value winning.
                auto same = std::find_if(sections_.begin(), sections_.end(),
                                         [&](const settings::IniSection& o) { return o.name == s.name; });
                // The first appearance of a section keeps its place in the order.
                if (same == sections_.end()) {
                    sections_.push_back(std::move(s));
                    continue;
                }
                for (settings::IniEntry& e : s.entries) {
                    auto old = std::find_if(same->entries.begin(), same->entries.end(),
                                            [&](const settings::IniEntry& o) { return o.key == e.key; });
                    if (old == same->entries.end())
                        same->entries.push_back(std::move(e));
                    else
                        old->value = std::move(e.value);
                }
            }
            // Own sections are still taken in here. But written_ stays empty and aside_ is set, so
            // sync() always rewrites.
            if (!foreign.empty()) {
                aside_ = Aside::Foreign;
                said.push_back("Einstellungen in " + file_ + ": " + foreign +
                               " gehört nicht zu KivroLink und wird nicht übernommen, die Datei bleibt als " +
                               aside_name() + " erhalten");
            } else {
                // Holds the formatted text of what was read, so a file that differs only in layout
                // counts as unchanged and is not rewritten.
                written_ = settings::format_ini(sections_);
            }
        }
    } else if (error != ENOENT && error != ENOTDIR) {
        aside_ = Aside::Unreadable;
        said.push_back("Einstellungen in " + file_ + " nicht lesbar (" + error_text(error) +
                       "); es gelten die Grundeinstellungen, die Datei bleibt als " + aside_name() + " erhalten");
    } else if (named_by_user && !folder.empty() && !fs::exists(folder, ec)) {
        said.push_back("Einstellungen: den Ordner " + folder + " gibt es nicht; er wird beim Beenden angelegt");
    }

    // Checked whether the file was read or not, so problem() warns at start that saving will fail.
    if (const std::string obstacle = write_obstacle(file_); !obstacle.empty())
        said.push_back("Einstellungen können nicht gespeichert werden (" + obstacle + ")");
    // Added to problem_ rather than replacing it, with "; " between messages.
    for (const std::string& s : said) problem_ += (problem_.empty() ? "" : "; ") + s;
}

std::string IniSettingsStore::aside_name() const {
    return file_ + (aside_ == Aside::Foreign ? ".bak" : ".unlesbar");
}

// Only the first section and entry of a name count; load() has already merged duplicates into one.
std::string IniSettingsStore::get(const std::string& section, const std::string& key,
                                  const std::string& default_value) const {
    for (const settings::IniSection& s : sections_) {
        if (s.name != section) continue;
        for (const settings::IniEntry& e : s.entries)
            if (e.key == key) return e.value;
    }
    return default_value;
}

void IniSettingsStore::set(const std::string& section, const std::string& key, const std::string& value) {
    auto s = std::find_if(sections_.begin(), sections_.end(),
                          [&](const settings::IniSection& o) { return o.name == section; });
    // A new section goes at the end, so sections are written in the order they were first used.
    if (s == sections_.end()) s = sections_.insert(sections_.end(), settings::IniSection{section, {}});
    for (settings::IniEntry& e : s->entries) {
        if (e.key == key) {
            e.value = value;
            return;
        }
    }
    s->entries.push_back({key, value});
}

void IniSettingsStore::sync() {
    std::error_code ec;
    const std::string text = settings::format_ini(sections_);
    const bool exists = fs::exists(file_, ec);
    // Nothing new: the file is left as it is (also where it may not be written).
    if (aside_ == Aside::No && exists && text == written_) {
        stored_ = true;
        problem_.clear();
        return;
    }
    stored_ = false;
    const auto fail = [&](const std::string& path, int error) {
        problem_ = "Einstellungen nicht gespeichert: " + path + ": " + error_text(error);
    };
    const fs::path folder = fs::path(file_).parent_path();
    if (!folder.empty() && !fs::exists(folder, ec)) {
        fs::create_directories(folder, ec);
        if (ec) return fail(folder.string(), ec.value());
    }

    struct stat old {};
    // file_ has already been resolved from a link, so this looks at the real file; had_file
    // decides its mode and whether the in-place fallback applies.
    const bool had_file = ::lstat(file_.c_str(), &old) == 0;
    std::string temp = file_ + ".XXXXXX";
    // The temporary file is made beside the target, so the rename below stays within one file
    // system and replaces the file in one step.
    int fd = ::mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0) {
        const int why = errno;
        // A folder that may not be written: the file itself, in place, when
        // it is ours and may be written.
        if (aside_ != Aside::No || !had_file) return fail(folder.string(), why);
        fd = ::open(file_.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
        if (fd < 0) return fail(file_, errno);
        const bool ok = write_all(fd, text);
        // Kept before close() can change errno.
        const int write_error = errno;
        if (::close(fd) != 0 || !ok) return fail(file_, ok ? errno : write_error);
    } else {
        ::fchmod(fd, had_file ? (old.st_mode & 07777) : new_file_mode());
        // Flushed to disk before the rename, so the name never leads to data that was not written.
        const bool ok = write_all(fd, text) && ::fsync(fd) == 0;
        const int write_error = errno;
        if (::close(fd) != 0 || !ok) {
            ::unlink(temp.c_str());
            return fail(file_, ok ? errno : write_error);
        }
        // The file that was not ours goes aside before the new one takes its place.
        if (aside_ != Aside::No && had_file && ::rename(file_.c_str(), aside_name().c_str()) != 0) {
            const int why = errno;
            ::unlink(temp.c_str());
            return fail(aside_name(), why);
        }
        if (::rename(temp.c_str(), file_.c_str()) != 0) {
            const int why = errno;
            ::unlink(temp.c_str());
            return fail(file_, why);
        }
    }
    // Once replaced, the file is ours. Later syncs compare against written_ and skip when nothing
    // changed.
    aside_ = Aside::No;
    written_ = text;
    stored_ = true;
    problem_.clear();
}

}  // namespace kivro::platform::qt
