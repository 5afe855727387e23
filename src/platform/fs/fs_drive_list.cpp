// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/fs/fs_drive_list.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "platform/fs/fs_names.h"

namespace kivro::platform::fs {

namespace {

bool is_folder(const std::string& path) {
    std::error_code ec;
    return !path.empty() && std::filesystem::is_directory(path, ec);
}

}  // namespace

// volumes_ is empty until refresh has run, so refresh must come first. A folder on no shown volume
// falls back to the lowest letter.
FsDriveList::FsDriveList(VolumeSource& source, const std::string& current_folder) : source_(source) {
    refresh();
    const int i = volume_of(normal_path(current_folder));
    index_ = i >= 0 ? i : 0;
}

std::string FsDriveList::item(int i) const {
    if (i < 0 || i >= count()) return {};
    // For letter 'c' and root "/" the entry reads "c: /".
    return std::string(1, volumes_[i].letter) + ": " + volumes_[i].root;
}

void FsDriveList::refresh() {
    const std::vector<std::string> found = source_.volumes();
    // The current drive's root is kept so that its index can be found again after the list is
    // rebuilt.
    const std::string current = index_ >= 0 && index_ < count() ? volumes_[index_].root : std::string();

    // Letters of volumes that went away become free again.
    for (auto it = letters_.begin(); it != letters_.end();)
        it = std::find(found.begin(), found.end(), it->first) == found.end() ? letters_.erase(it) : std::next(it);
    // New volumes get letters in the order the source lists them, each taking the lowest free
    // letter from 'c'. With 'c' and 'e' held, the next one gets 'd'.
    for (const auto& root : found) {
        if (letters_.count(root)) continue;
        auto taken = [&](char l) {
            return std::any_of(letters_.begin(), letters_.end(), [l](const auto& e) { return e.second == l; });
        };
        char letter = 'c';
        while (letter <= 'z' && taken(letter)) ++letter;
        // Past 24 volumes there is no letter left, and a volume without one is not listed.
        if (letter > 'z') continue;  // no letter left: not shown
        letters_[root] = letter;
    }
    volumes_.clear();
    for (const auto& [root, letter] : letters_) {
        auto r = remembered_.find(root);
        // remembered_ outlives unmounting, so a volume mounted again at the same point gets its
        // old folder back.
        volumes_.push_back({letter, root, r != remembered_.end() ? r->second : root});
    }
    std::sort(volumes_.begin(), volumes_.end(), [](const Volume& a, const Volume& b) { return a.letter < b.letter; });

    // If the current volume went away, the first drive by letter becomes current.
    index_ = 0;
    for (int i = 0; i < count(); ++i)
        if (volumes_[i].root == current) index_ = i;
    ++generation_;
    notify();
}

// The longest containing root wins, so "/media/x/f" belongs to "/media/x" and not to "/".
int FsDriveList::volume_of(const std::string& path) const {
    int best = -1;
    for (int i = 0; i < count(); ++i)
        if (is_within(path, volumes_[i].root) && (best < 0 || volumes_[i].root.size() > volumes_[best].root.size()))
            best = i;
    return best;
}

std::string FsDriveList::root_of(const std::string& path) const {
    const int i = volume_of(path);
    return i >= 0 ? volumes_[i].root : std::string("/");
}

int FsDriveList::find(const std::string& text) const {
    if (is_drive_text(text)) {
        // OR-ing 0x20 lowercases an ASCII capital, so "D" finds 'd'.
        const char l = static_cast<char>(text[0] | 0x20);
        for (int i = 0; i < count(); ++i)
            if (volumes_[i].letter == l) return i;
        return -1;
    }
    if (text.empty() || text.front() != '/') return -1;
    return volume_of(normal_path(text));
}

bool FsDriveList::ready(int i) const {
    if (i < 0 || i >= count()) return false;
    // The source is asked again, so a volume unmounted since the last refresh is not ready even
    // while it is still listed.
    const auto mounted = source_.volumes();
    return std::find(mounted.begin(), mounted.end(), volumes_[i].root) != mounted.end() &&
           is_folder(volumes_[i].root);
}

bool FsDriveList::set_drive(const std::string& text) {
    const int i = find(text);
    // An unknown text gives -1, and ready(-1) is false.
    if (!ready(i)) return false;
    if (i != index_) {
        index_ = i;
        notify();
    }
    return true;
}

std::string FsDriveList::current_folder_of(const std::string& text) const {
    const int i = find(text);
    if (!ready(i)) return {};
    // A remembered folder that has gone gives way to the nearest one above it.
    std::string folder = volumes_[i].folder;
    while (!is_folder(folder) && folder != volumes_[i].root) folder = parent_path(folder);
    return folder;
}

void FsDriveList::remember_folder(const std::string& folder) {
    const std::string path = normal_path(folder);
    const int i = volume_of(path);
    if (i < 0) return;
    // remembered_ is also updated, so the folder survives the rebuild in refresh.
    volumes_[i].folder = path;
    remembered_[volumes_[i].root] = path;
}

}  // namespace kivro::platform::fs
