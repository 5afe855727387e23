// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/sandbox/scratch_folder.h"

#include <errno.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <system_error>

namespace kivro::platform::sandbox {

namespace {

namespace fs = std::filesystem;

// Only characters a file URL takes as they are: LibreOffice is told its
// profile folder as one.
bool plain_path(const std::string& path) {
    // Any other byte makes the path unfit, for example "/tmp/my tmp" with its space, a '%', or a
    // UTF-8 byte. The constructor then falls back to /tmp.
    for (char c : path)
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '/' || c == '.' ||
              c == '-' || c == '_'))
            return false;
    return true;
}

// Owns one descriptor and closes it at destruction. A negative value from a failed open is held
// but never closed. It cannot be copied, so two owners can never close the same descriptor.
class Descriptor {
public:
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return fd_; }

private:
    int fd_;
};

// Makes every folder under `root` open to its owner again, so that a child
// that took the rights away cannot keep its files from being removed.
void open_up(const fs::path& root) {
    // Rights are added when an entry is visited, before increment descends into it, so a folder
    // the child closed can still be entered. The is_symlink check is needed because is_directory
    // follows links: without it, a link to an outside folder would have that folder's rights
    // changed. Folders whose permission is denied are skipped, and any other error ends the walk
    // quietly.
    std::error_code ec;
    for (fs::recursive_directory_iterator it(root, fs::directory_options::skip_permission_denied, ec), end;
         !ec && it != end; it.increment(ec)) {
        if (it->is_directory(ec) && !it->is_symlink(ec))
            fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
    }
}

}  // namespace

// mkdtemp turns the six X's into a unique name and makes the folder with mode 0700. If it fails,
// path_ stays empty, which path() reports.
ScratchFolder::ScratchFolder() {
    std::error_code ec;
    std::string folder = fs::temp_directory_path(ec).string();
    if (ec || !plain_path(folder)) folder = "/tmp";
    std::string name = folder + "/kivrolink-child-XXXXXX";
    if (::mkdtemp(name.data()) != nullptr) path_ = name;
}

// The top folder gets 0700 back first, so open_up can list it and remove_all can delete what it
// holds. Errors are ignored, since a destructor has nowhere to report them.
ScratchFolder::~ScratchFolder() {
    if (path_.empty()) return;
    std::error_code ec;
    ::chmod(path_.c_str(), 0700);
    open_up(path_);
    fs::remove_all(path_, ec);
}

// out is cleared first, so a Missing or TooLarge result never leaves earlier data in it.
ScratchFolder::Read ScratchFolder::read(const std::string& name, std::size_t most, std::string& out) const {
    out.clear();
    if (path_.empty()) return Read::Missing;
    auto folder = std::make_unique<Descriptor>(::open(path_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folder->get() < 0) return Read::Missing;
    // Step by step, refusing a link at every step.
    std::string rest = name;
    // For "out/a.txt", "out" is opened relative to the folder with O_NOFOLLOW, and "a.txt" is left
    // as the last step. An empty step (a leading "/", or "a//b"), "." and ".." are refused, so the
    // name cannot lead out of the folder.
    while (true) {
        const auto slash = rest.find('/');
        const std::string step = rest.substr(0, slash);
        if (step.empty() || step == "." || step == "..") return Read::Missing;
        if (slash == std::string::npos) break;
        auto next = std::make_unique<Descriptor>(
            ::openat(folder->get(), step.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (next->get() < 0) return Read::Missing;
        folder = std::move(next);
        rest = rest.substr(slash + 1);
    }
    // O_NONBLOCK keeps a FIFO left by the child from blocking the open; fstat then rejects
    // anything that is not a regular file.
    const Descriptor file(::openat(folder->get(), rest.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    struct stat st {};
    if (file.get() < 0 || ::fstat(file.get(), &st) != 0 || !S_ISREG(st.st_mode)) return Read::Missing;
    if (static_cast<std::uint64_t>(st.st_size) > most) return Read::TooLarge;
    out.resize(static_cast<std::size_t>(st.st_size));
    std::size_t got = 0;
    // Reading stops at the size fstat gave, so bytes added later are never read and out stays
    // within most. A file that shrank ends early at end of file, and out is cut to what came.
    while (got < out.size()) {
        const ssize_t n = ::read(file.get(), out.data() + got, out.size() - got);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        got += static_cast<std::size_t>(n);
    }
    out.resize(got);
    return Read::Ok;
}

// A name with a slash is checked as given and made absolute against the working folder. A bare
// name is looked for in each PATH folder in turn, and the first runnable regular file wins.
// Without PATH, /usr/bin:/bin is searched.
std::string program_path(const std::string& program) {
    const auto runnable = [](const fs::path& p) {
        std::error_code ec;
        return fs::is_regular_file(p, ec) && ::access(p.c_str(), X_OK) == 0;
    };
    if (program.empty()) return {};
    if (program.find('/') != std::string::npos) return runnable(program) ? fs::absolute(program).string() : "";
    const char* path = std::getenv("PATH");
    std::string folders = path != nullptr ? path : "/usr/bin:/bin";
    // at <= size lets a last empty entry be seen, as in "a:". After it, at passes the size and the
    // loop ends.
    for (std::size_t at = 0; at <= folders.size();) {
        auto colon = folders.find(':', at);
        if (colon == std::string::npos) colon = folders.size();
        const std::string folder = folders.substr(at, colon - at);
        at = colon + 1;
        // An empty entry would be the working folder: never looked in.
        if (folder.empty()) continue;
        const fs::path candidate = fs::path(folder) / program;
        if (runnable(candidate)) return fs::absolute(candidate).string();
    }
    return {};
}

}  // namespace kivro::platform::sandbox
