// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/fs/folder_reader.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstring>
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
// read once, not once per comparison. Long runs are put in order by the bytes
// of those eight (radix sort): a folder is read in no useful order, and
// comparing random neighbours was most of a big folder's read.
class EntrySorter {
public:
    using Entry = FolderSnapshot::Entry;
    using Item = FolderReader::SortItem;
    EntrySorter(const FolderSnapshot& s, std::vector<Item>& items, std::vector<Item>& spare)
        : s_(s), items_(items), spare_(spare) {}

    void sort(std::vector<Entry>& v) {
        const std::size_t n = v.size();
        if (items_.size() < n) items_.resize(n);
        if (spare_.size() < n) spare_.resize(n);
        for (std::size_t i = 0; i < n; ++i) items_[i] = {chunk(v[i], 0), v[i]};
        sort_items(items_.data(), n, 0);
        for (std::size_t i = 0; i < n; ++i) v[i] = items_[i].entry;
    }

private:
    // Below this many items a comparison sort is quicker than passes over bytes.
    static constexpr std::size_t kRadixFrom = 256;

    // Eight bytes of the key from `depth` on as one number, first byte
    // highest; zeros past its end (a name holds no zero byte, so a shorter
    // key sorts first).
    std::uint64_t chunk(const Entry& e, std::size_t depth) const {
        const std::string_view key = s_.key(e);
        if (depth >= key.size()) return 0;
        const char* p = key.data() + depth;
        const std::size_t n = key.size() - depth;
        if (n >= 8) {
            std::uint64_t v;
            std::memcpy(&v, p, 8);
            return std::endian::native == std::endian::little ? __builtin_bswap64(v) : v;
        }
        std::uint64_t v = 0;
        for (std::size_t k = 0; k < n; ++k)
            v |= static_cast<std::uint64_t>(static_cast<unsigned char>(p[k])) << (56 - 8 * k);
        return v;
    }

    void insertion_sort(Item* a, std::size_t n, std::size_t depth) const {
        auto rest = [&](const Item& it) {
            const std::string_view key = s_.key(it.entry);
            return key.substr(std::min(depth, key.size()));
        };
        auto before = [&](const Item& p, const Item& q) {
            const auto kp = rest(p), kq = rest(q);
            return kp != kq ? kp < kq : s_.name(p.entry) < s_.name(q.entry);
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

    void sort_by_name(Item* a, std::size_t n) const {
        std::sort(a, a + n, [&](const Item& p, const Item& q) { return s_.name(p.entry) < s_.name(q.entry); });
    }

    // By chunk, a byte at a time from the lowest; a byte all items share
    // takes no pass.
    void radix_sort(Item* a, std::size_t n) {
        std::uint32_t counts[8][256] = {};
        for (std::size_t i = 0; i < n; ++i)
            for (unsigned b = 0; b < 8; ++b) ++counts[b][(a[i].chunk >> (8 * b)) & 0xFF];
        Item* from = a;
        Item* to = spare_.data();
        for (unsigned b = 0; b < 8; ++b) {
            const unsigned shift = 8 * b;
            std::uint32_t* count = counts[b];
            if (count[(from[0].chunk >> shift) & 0xFF] == n) continue;
            std::uint32_t at = 0;
            for (unsigned d = 0; d < 256; ++d) {
                const std::uint32_t c = count[d];
                count[d] = at;
                at += c;
            }
            for (std::size_t i = 0; i < n; ++i) to[count[(from[i].chunk >> shift) & 0xFF]++] = from[i];
            std::swap(from, to);
        }
        if (from != a) std::copy(from, from + n, a);
    }

    // The items' chunks are those at `depth`; the keys agree before it. Sorted
    // by chunk; each run of equal chunks then by the next eight bytes, until
    // the keys end (equal keys: names differing only in case, by name).
    void sort_items(Item* a, std::size_t n, std::size_t depth) {
        for (;;) {
            if (n < 2) return;
            if (n < 12) {
                insertion_sort(a, n, depth);
                return;
            }
            const auto [lo, hi] = std::minmax_element(a, a + n, [](const Item& p, const Item& q) { return p.chunk < q.chunk; });
            if (lo->chunk != hi->chunk) break;
            // One run: a shared beginning. Go on with the next eight bytes.
            if ((lo->chunk & 0xFF) == 0) {
                sort_by_name(a, n);
                return;
            }
            depth += 8;
            for (std::size_t k = 0; k < n; ++k) a[k].chunk = chunk(a[k].entry, depth);
        }
        if (n >= kRadixFrom)
            radix_sort(a, n);
        else
            std::sort(a, a + n, [](const Item& p, const Item& q) { return p.chunk < q.chunk; });
        for (std::size_t i = 0; i < n;) {
            std::size_t j = i + 1;
            while (j < n && a[j].chunk == a[i].chunk) ++j;
            if (j - i > 1) {
                if ((a[i].chunk & 0xFF) == 0) {
                    sort_by_name(a + i, j - i);
                } else {
                    for (std::size_t k = i; k < j; ++k) a[k].chunk = chunk(a[k].entry, depth + 8);
                    sort_items(a + i, j - i, depth + 8);
                }
            }
            i = j;
        }
    }

    const FolderSnapshot& s_;
    std::vector<Item>& items_;
    std::vector<Item>& spare_;  // the radix sort's second buffer
};

// Whether the name's key differs from it: a capital or any byte beyond ASCII.
bool needs_folding(std::string_view name) {
    for (const char c : name)
        if ((c >= 'A' && c <= 'Z') || static_cast<unsigned char>(c) >= 0x80) return true;
    return false;
}

}  // namespace

FolderReader& FolderReader::shared() {
    static FolderReader reader;
    return reader;
}

std::shared_ptr<FolderSnapshot> FolderReader::blank_snapshot() {
    // Two kept: the newest and the one the lists held before it.
    constexpr std::size_t kKept = 2;
    for (auto it = made_.begin(); it != made_.end(); ++it) {
        if (it->use_count() != 1) continue;
        std::shared_ptr<FolderSnapshot> snap = std::move(*it);
        made_.erase(it);
        snap->files.clear();
        snap->folders.clear();
        snap->text.clear();
        return snap;
    }
    if (made_.size() >= kKept) made_.erase(made_.begin());
    return std::make_shared<FolderSnapshot>();
}

std::shared_ptr<const FolderSnapshot> FolderReader::read(const std::string& folder, bool again) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return nullptr;
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        ::close(fd);
        return nullptr;
    }
    if (!again && !made_.empty()) {
        const FolderSnapshot& last = *made_.back();
        if (last.settled && last.path == folder && same_folder(last, st)) {
            ::close(fd);
            return made_.back();
        }
    }
    const std::int64_t started = now_ns();
    DIR* dir = ::fdopendir(fd);
    if (!dir) {
        ::close(fd);
        return nullptr;
    }
    std::shared_ptr<FolderSnapshot> snap = blank_snapshot();
    snap->path = folder;
    snap->dev = st.st_dev;
    snap->ino = st.st_ino;
    snap->mtime_ns = ns(st.st_mtim);
    snap->ctime_ns = ns(st.st_ctim);
    snap->settled = started - snap->mtime_ns > kSettleNs;

    // Room for all entries at once: a folder's size is about what its entries
    // take on the disk, at least twelve bytes each, a little more than their
    // names (only what is filled takes memory).
    const auto size = static_cast<std::size_t>(std::clamp<off_t>(st.st_size, 4096, 64 << 20));
    snap->text.reserve(size);
    snap->files.reserve(size / 12);
    std::string& text = snap->text;
    for (;;) {
        errno = 0;
        const dirent* e = ::readdir(dir);
        if (!e) break;
        const std::string_view name(e->d_name);  // at most 255 bytes
        if (is_hidden(name)) continue;           // also "." and ".."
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
        FolderSnapshot::Entry entry{static_cast<std::uint32_t>(text.size()), static_cast<std::uint16_t>(name.size()), 0};
        text.append(name);
        if (needs_folding(name)) {
            const std::size_t key_at = text.size();
            fold_name_append(text, name);
            if (std::string_view(text).substr(key_at) == name)
                text.resize(key_at);  // "ü" is its own key
            else
                entry.key_len = static_cast<std::uint16_t>(text.size() - key_at);
        }
        (file ? snap->files : snap->folders).push_back(entry);
    }
    const bool complete = errno == 0;
    ::closedir(dir);
    if (!complete) return nullptr;
    EntrySorter sorter(*snap, items_, spare_);
    sorter.sort(snap->files);
    sorter.sort(snap->folders);
    made_.push_back(snap);
    return snap;
}

}  // namespace kivro::platform::fs
