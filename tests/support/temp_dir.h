// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A fresh folder for one test, with helpers to look at what ended up in it.
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace kivro::test {

using Bytes = std::vector<std::uint8_t>;

// Owns one freshly made folder from construction to destruction; copying is deleted, so only one
// object ever removes a given folder.
class TempDir {
public:
    TempDir() {
        // mkdtemp replaces the trailing six X characters in place and creates the folder, so the
        // template must be a writable buffer, hence tmpl.data().
        std::string tmpl = (std::filesystem::temp_directory_path() / "kivro-test-XXXXXX").string();
        path = ::mkdtemp(tmpl.data());
    }
    ~TempDir() {
        // Write permission and the immutable flag are cleared first, because remove_all cannot
        // delete entries inside a folder that make_read_only left locked.
        set_read_only(false);
        std::error_code ec;
        // The error_code overload keeps a failed removal from throwing out of the destructor.
        std::filesystem::remove_all(path, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    std::string file(const std::string& name) const { return path + "/" + name; }

    std::vector<std::string> names() const {
        std::vector<std::string> out;
        // directory_iterator yields entries in no fixed order and never yields "." or "..", so the
        // result is sorted to be comparable.
        for (const auto& e : std::filesystem::directory_iterator(path)) out.push_back(e.path().filename().string());
        std::sort(out.begin(), out.end());
        return out;
    }
    // symlink_status does not follow links, so a dangling symbolic link still counts as present.
    bool has(const std::string& name) const { return std::filesystem::exists(std::filesystem::symlink_status(file(name))); }

    Bytes read(const std::string& name) const {
        std::ifstream in(file(name), std::ios::binary);
        // istreambuf_iterator copies every byte, whitespace included; a file that cannot be opened
        // gives an empty vector.
        return Bytes(std::istreambuf_iterator<char>(in), {});
    }
    void write(const std::string& name, const std::string& content) const {
        std::ofstream(file(name), std::ios::binary) << content;
    }
    std::string text(const std::string& name) const {
        const Bytes b = read(name);
        return std::string(b.begin(), b.end());
    }

    // Makes the folder refuse new files; false when this process can still
    // write there (root ignores the permission bits, so the immutable flag is
    // tried as well).
    bool make_read_only() {
        set_read_only(true);
        const std::string probe = file(".probe");
        const int fd = ::open(probe.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
        // A failed exclusive create means the permission bits alone already keep new files out.
        if (fd < 0) return true;
        ::close(fd);
        ::unlink(probe.c_str());
        // The probe got in, so it was removed and the stronger immutable flag is tried with a
        // second probe.
        set_immutable(true);
        const int fd2 = ::open(probe.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
        if (fd2 < 0) return true;
        ::close(fd2);
        ::unlink(probe.c_str());
        // Neither step took effect, so the folder is made writable again before reporting failure.
        set_read_only(false);
        return false;
    }
    void set_read_only(bool on) {
        // The immutable flag is only ever cleared here; make_read_only sets it separately, and
        // only after the mode bits alone have failed.
        if (!on) set_immutable(false);
        ::chmod(path.c_str(), on ? 0555 : 0755);
    }

    std::string path;

private:
    void set_immutable(bool on) {
        const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY);
        if (fd < 0) return;
        int flags = 0;
        // The current inode flags are read and written back only when the immutable bit differs,
        // leaving every other flag as it was; a failing ioctl is ignored, so the folder simply
        // keeps its flags.
        if (::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0) {
            const bool is_on = (flags & FS_IMMUTABLE_FL) != 0;
            if (is_on != on) {
                flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
                ::ioctl(fd, FS_IOC_SETFLAGS, &flags);
            }
        }
        ::close(fd);
    }
};

}  // namespace kivro::test
