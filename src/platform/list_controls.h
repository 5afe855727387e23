// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The drive, folder and file lists the device user works through. Texts are
// UTF-8; paths use the platform's separator ("/" on Linux). Each list tells an
// observer when its content or current entry changed, so a window can show it.
#include <cstdint>
#include <functional>
#include <string>

namespace kivro::platform {

class ObservableList {
public:
    virtual ~ObservableList() = default;
    virtual void set_observer(std::function<void()> changed) = 0;
    // Grows each time the entries are filled anew, so that a view rebuilds its
    // rows only then and otherwise just follows the current entry and the marks.
    virtual std::uint64_t generation() const { return 0; }
};

// The drives. An entry's text begins with its drive letter.
class DriveList : public ObservableList {
public:
    virtual int count() const = 0;
    virtual std::string item(int i) const = 0;
    virtual int index() const = 0;
    // The current drive's text.
    virtual std::string drive() const = 0;
    // Makes a drive current: the one named by a drive text ("d:", "d: ...",
    // by its letter) or the one holding a folder path. False when there is no
    // such drive or it is not ready (nothing changes then).
    virtual bool set_drive(const std::string& text) = 0;
    // The remembered current folder of that drive (still there, or the nearest
    // folder above it that is); empty when there is no such drive or it is not
    // ready.
    virtual std::string current_folder_of(const std::string& text) const = 0;
    // Remembers `folder` as the current folder of its drive.
    virtual void remember_folder(const std::string& folder) = 0;
    // Looks for drives again (media come and go); letters of drives that stay
    // do not change.
    virtual void refresh() = 0;
};

// The open folder and its subfolders.
class FolderList : public ObservableList {
public:
    virtual std::string path() const = 0;
    // Opens a folder (a drive's text opens that drive's current folder); sets
    // the current entry to -1. False when the folder cannot be opened.
    virtual bool set_path(const std::string& path) = 0;
    // Full paths: -1 the open folder, -2 its parent, -3 the grandparent, ...
    // (empty where there is none); 0 to count()-1 the subfolders.
    virtual std::string item(int i) const = 0;
    virtual int count() const = 0;
    virtual int index() const = 0;
    virtual void set_index(int i) = 0;
    // Reads the subfolders again, keeping the current entry where it can.
    virtual void refresh() = 0;
};

// The files of a folder that match a mask.
class FileList : public ObservableList {
public:
    virtual std::string path() const = 0;
    virtual bool set_path(const std::string& path) = 0;
    virtual std::string pattern() const = 0;
    // False for an invalid mask (nothing changes then).
    virtual bool set_pattern(const std::string& mask) = 0;
    virtual int count() const = 0;
    // The file name without folder.
    virtual std::string item(int i) const = 0;
    // The entry with the caret, marked or not; 0 after the list is filled anew.
    virtual int index() const = 0;
    virtual void set_index(int i) = 0;
    virtual bool selected(int i) const = 0;
    virtual void set_selected(int i, bool on) = 0;
    // Every entry's mark at once (a list tells its observer only once).
    virtual void set_all_selected(bool on) {
        for (int i = count() - 1; i >= 0; --i) set_selected(i, on);
    }
    // Optional: `changed(first, last)` is told which entries' marks changed,
    // just before the observer, so that a view redraws only those rows. True
    // when the list tells; one that does not leaves a view to take any mark
    // as changed on every change.
    virtual bool set_mark_observer(std::function<void(int first, int last)> /*changed*/) { return false; }
    // Reads the folder again, keeping the caret and the marks of names that stay.
    virtual void refresh() = 0;
};

// The list the device user is in (and the window's input focus follows).
enum class ListFocus : std::uint8_t { File = 0, Folder = 1, Drive = 2 };

// The rest of the browser's part of the window: the box that shows the typed
// selection (labelled "Dateiauswahl:") and the input focus among the lists.
class BrowserView {
public:
    virtual ~BrowserView() = default;
    virtual void show_typed_selection(const std::string& text) = 0;
    // A failure is ignored.
    virtual void set_focus(ListFocus list) = 0;
};

}  // namespace kivro::platform
