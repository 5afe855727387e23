// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/posix/posix_file_system.h"

#include "platform/posix/folder_handle.h"
#include "platform/posix/output_file.h"
#include "platform/posix/rename_noreplace.h"

namespace kivro::platform::posix {

namespace {

// Wraps the held FolderHandle; rename passes that one descriptor as both source and target folder,
// so both names lie in this folder.
class PosixFolder : public Folder {
public:
    explicit PosixFolder(FolderHandle handle) : handle_(std::move(handle)) {}

    bool exists(const std::string& name) const override { return handle_.exists(name); }
    bool remove_file(const std::string& name) override { return handle_.remove_file(name); }
    std::unique_ptr<platform::OutputFile> create_new(const std::string& name) override {
        const int fd = handle_.create_new(name);
        if (fd < 0) return nullptr;
        // The returned OutputFile owns the new descriptor and closes it when destroyed.
        return std::make_unique<posix::OutputFile>(fd);
    }
    RenameResult rename_noreplace(const std::string& from, const std::string& to) override {
        return posix::rename_noreplace(handle_.fd(), from, handle_.fd(), to);
    }

private:
    FolderHandle handle_;
};

}  // namespace

std::unique_ptr<Folder> PosixFileSystem::open_folder(const std::string& path) {
    FolderHandle handle;
    // Null when the folder cannot be opened; otherwise the handle moves into the folder object,
    // which keeps it open for its lifetime.
    if (!handle.open(path)) return nullptr;
    return std::make_unique<PosixFolder>(std::move(handle));
}

}  // namespace kivro::platform::posix
