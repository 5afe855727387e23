// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/fs/folder_reader.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <ctime>

#include "platform/fs/fs_names.h"

namespace kivro::platform::fs {

namespace {

// A folder changed within this time before it was read may change again
// without its time stamp moving (coarse clocks, file systems that keep
// seconds): such a read is not reused.
constexpr std::int64_t kSettleNs = 2'000'000'000;

std::int64_t ns(const timespec& t) { return static_cast<std::int64_t>(t.tv_sec) * 1'000'000'000 + t.tv_nsec; }

std::int64_t now_ns() {
    timespec t{};
    ::clock_gettime(CLOCK_REALTIME, &t);
    return ns(t);
}

bool same_folder(const FolderSnapshot& s, const struct stat& st) {
    return s.dev == st.st_dev && s.ino == st.st_ino && s.mtime_ns == ns(st.st_mtim) && s.ctime_ns == ns(st.st_ctim);
}

// List order: keys compared byte by byte, equal keys by their names. Names in
// one folder often share long beginnings ("Brief_0001", "Brief_0002"), so
// the keys are sorted on eight bytes at a time held beside each entry, and
// only runs that agree on them look at the next eight: a shared beginning is
// read once, not once per comparison.
class EntrySorter {
public:
    using Entry = FolderSnapshot::Entry;
    explicit EntrySorter(const FolderSnapshot& s) : s_(s) {}

    void sort(std::vector<Entry>& v) {
        std::vector<Item> items(v.size());
        for (std::size_t i = 0; i < v.size(); ++i) items[i] = {chunk(v[i], 0), static_cast<std::uint32_t>(i)};
        sort_items(items.data(), items.size(), 0, v);
        std::vector<Entry> sorted(v.size());
        for (std::size_t i = 0; i < v.size(); ++i) sorted[i] = v[items[i].entry];
        v.swap(sorted);
    }

private:
    struct Item {
        std::uint64_t chunk;  // eight key bytes from the current depth on
        std::uint32_t entry;
    };

    // Eight bytes of the key from `depth` on as one number, first byte
    // highest; zeros past its end (a name holds no zero byte, so a shorter
    // key sorts first).
    std::uint64_t chunk(const Entry& e, std::size_t depth) const {
        std::uint64_t v = 0;
        const std::size_t n = depth < e.key_len ? std::min<std::size_t>(8, e.key_len - depth) : 0;
        const char* p = s_.keys.data() + e.key_at + depth;
        for (std::size_t k = 0; k < n; ++k)
            v |= static_cast<std::uint64_t>(static_cast<unsigned char>(p[k])) << (56 - 8 * k);
        return v;
    }

    void insertion_sort(Item* a, std::size_t n, std::size_t depth, const std::vector<Entry>& v) const {
        auto rest = [&](const Item& it) {
            const Entry& e = v[it.entry];
            return s_.key(e).substr(std::min<std::size_t>(depth, e.key_len));
        };
        auto before = [&](const Item& p, const Item& q) {
            const auto kp = rest(p), kq = rest(q);
            return kp != kq ? kp < kq : s_.name(v[p.entry]) < s_.name(v[q.entry]);
        };
        for (std::size_t i = 1; i < n; ++i) {
            const Item x = a[i];
            std::size_t j = i;
            while (j > 0 && before(x, a[j - 1])) {
                a[j] = a[j - 1];
                --j;
            }
            a[j] = x;
        }
    }

    void sort_by_name(Item* a, std::size_t n, const std::vector<Entry>& v) const {
        std::sort(a, a + n, [&](const Item& p, const Item& q) { return s_.name(v[p.entry]) < s_.name(v[q.entry]); });
    }

    // The items' chunks are those at `depth`; the keys agree before it. Sorted
    // by chunk; each run of equal chunks then by the next eight bytes, until
    // the keys end (equal keys: names differing only in case, by name).
    void sort_items(Item* a, std::size_t n, std::size_t depth, const std::vector<Entry>& v) const {
        for (;;) {
            if (n < 2) return;
            if (n < 12) {
                insertion_sort(a, n, depth, v);
                return;
            }
            const auto [lo, hi] = std::minmax_element(a, a + n, [](const Item& p, const Item& q) { return p.chunk < q.chunk; });
            if (lo->chunk != hi->chunk) break;
            // One run: a shared beginning. Go on with the next eight bytes.
            if ((lo->chunk & 0xFF) == 0) {
                sort_by_name(a, n, v);
                return;
            }
            depth += 8;
            for (std::size_t k = 0; k < n; ++k) a[k].chunk = chunk(v[a[k].entry], depth);
        }
        std::sort(a, a + n, [](const Item& p, const Item& q) { return p.chunk < q.chunk; });
        for (std::size_t i = 0; i < n;) {
            std::size_t j = i + 1;
            while (j < n && a[j].chunk == a[i].chunk) ++j;
            if (j - i > 1) {
                if ((a[i].chunk & 0xFF) == 0) {
                    sort_by_name(a + i, j - i, v);
                } else {
                    for (std::size_t k = i; k < j; ++k) a[k].chunk = chunk(v[a[k].entry], depth + 8);
                    sort_items(a + i, j - i, depth + 8, v);
                }
            }
            i = j;
        }
    }

    const FolderSnapshot& s_;
};

}  // namespace

FolderReader& FolderReader::shared() {
    static FolderReader reader;
    return reader;
}

std::shared_ptr<const FolderSnapshot> FolderReader::read(const std::string& folder, bool again) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return nullptr;
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        ::close(fd);
        return nullptr;
    }
    if (!again && last_ && last_->settled && last_->path == folder && same_folder(*last_, st)) {
        ::close(fd);
        return last_;
    }
    const std::int64_t started = now_ns();
    DIR* dir = ::fdopendir(fd);
    if (!dir) {
        ::close(fd);
        return nullptr;
    }
    auto snap = std::make_shared<FolderSnapshot>();
    snap->path = folder;
    snap->dev = st.st_dev;
    snap->ino = st.st_ino;
    snap->mtime_ns = ns(st.st_mtim);
    snap->ctime_ns = ns(st.st_ctim);
    snap->settled = started - snap->mtime_ns > kSettleNs;

    std::string key;
    for (;;) {
        errno = 0;
        const dirent* e = ::readdir(dir);
        if (!e) break;
        const std::string_view name(e->d_name);
        if (is_hidden(name)) continue;  // also "." and ".."
        bool file = e->d_type == DT_REG;
        bool sub = e->d_type == DT_DIR;
        if (e->d_type == DT_LNK || e->d_type == DT_UNKNOWN) {
            // Only links and file systems without types cost a look.
            struct stat target {};
            if (::fstatat(::dirfd(dir), e->d_name, &target, 0) != 0) continue;
            file = S_ISREG(target.st_mode);
            sub = S_ISDIR(target.st_mode);
        }
        if (!file && !sub) continue;
        key.clear();
        fold_name_append(key, name);
        FolderSnapshot::Entry entry{static_cast<std::uint32_t>(snap->names.size()),
                                    static_cast<std::uint32_t>(snap->keys.size()),
                                    static_cast<std::uint32_t>(name.size()), static_cast<std::uint32_t>(key.size())};
        snap->names.append(name);
        snap->keys.append(key);
        (file ? snap->files : snap->folders).push_back(entry);
    }
    const bool complete = errno == 0;
    ::closedir(dir);
    if (!complete) return nullptr;
    EntrySorter sorter(*snap);
    sorter.sort(snap->files);
    sorter.sort(snap->folders);
    last_ = snap;
    return snap;
}

}  // namespace kivro::platform::fs
