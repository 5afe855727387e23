// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/posix/rename_noreplace.h"

#include <fcntl.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <functional>

#include "temp_dir.h"

namespace kivro::test {
namespace {

using platform::posix::RenameResult;
using Fn = std::function<RenameResult(int, const std::string&, int, const std::string&, int*)>;

// The system call and both fallbacks must behave alike.
struct Variant {
    // Passed to SCOPED_TRACE so that a failing check names the implementation it came from.
    const char* name;
    Fn fn;
};
// Each entry wraps one implementation behind the same signature, so a single test body checks all
// three; the last argument receives an errno-style code.
const Variant kVariants[] = {
    {"renameat2", [](int a, const std::string& f, int b, const std::string& t, int* e) {
         return platform::posix::rename_noreplace(a, f, b, t, e);
     }},
    {"link", [](int a, const std::string& f, int b, const std::string& t, int* e) {
         return platform::posix::rename_noreplace_by_link(a, f, b, t, e);
     }},
    {"placeholder", [](int a, const std::string& f, int b, const std::string& t, int* e) {
         return platform::posix::rename_noreplace_by_placeholder(a, f, b, t, e);
     }},
};

TEST(RenameNoReplace, NeverReplacesAndReportsClearly) {
    for (const auto& v : kVariants) {
        SCOPED_TRACE(v.name);
        TempDir dir;
        const int fd = ::open(dir.path.c_str(), O_RDONLY | O_DIRECTORY);
        ASSERT_GE(fd, 0);
        dir.write("temp", "new");
        dir.write("taken", "old");
        // Starting at -1 makes every check prove that the call wrote err, including the 0 on
        // success.
        int err = -1;

        // The same directory descriptor on both sides, so both names are resolved relative to one
        // folder.
        EXPECT_EQ(v.fn(fd, "temp", fd, "taken", &err), RenameResult::TargetExists);
        EXPECT_EQ(err, EEXIST);
        EXPECT_EQ(dir.text("taken"), "old");
        EXPECT_EQ(dir.text("temp"), "new");

        EXPECT_EQ(v.fn(fd, "temp", fd, "free", &err), RenameResult::Done);
        EXPECT_EQ(err, 0);
        EXPECT_EQ(dir.text("free"), "new");
        EXPECT_FALSE(dir.has("temp"));

        // A missing source is Failed with ENOENT, distinct from TargetExists, and must not create
        // the target.
        EXPECT_EQ(v.fn(fd, "missing", fd, "other", &err), RenameResult::Failed);
        EXPECT_EQ(err, ENOENT);
        EXPECT_FALSE(dir.has("other"));
        // Exactly these two names remain, so no fallback leaves a temporary link or placeholder
        // behind.
        EXPECT_EQ(dir.names(), (std::vector<std::string>{"free", "taken"}));
        ::close(fd);
    }
}

TEST(RenameNoReplace, PathFormResolvesAgainstTheCurrentFolder) {
    TempDir dir;
    dir.write("a", "1");
    dir.write("b", "2");
    // This form takes whole paths instead of a directory descriptor and a name, and gives the same
    // results.
    EXPECT_EQ(platform::posix::rename_noreplace(dir.file("a"), dir.file("b")), RenameResult::TargetExists);
    EXPECT_EQ(platform::posix::rename_noreplace(dir.file("a"), dir.file("c")), RenameResult::Done);
    EXPECT_EQ(dir.text("b"), "2");
    EXPECT_EQ(dir.text("c"), "1");
}

}  // namespace
}  // namespace kivro::test
