// SPDX-License-Identifier: GPL-3.0-or-later
// The sandbox's arguments and the runner around a stand-in for the
// processes: what bubblewrap is told, and what a child gets where bubblewrap
// is missing or refuses.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "fake_child_runner.h"
#include "platform/sandbox/bubblewrap_arguments.h"
#include "platform/sandbox/sandboxed_child_runner.h"
#include "temp_dir.h"
#include "text_files.h"

namespace kivro::platform::sandbox {
namespace {

namespace fs = std::filesystem;
using test::FakeChildRunner;

// The argument after `option` whose next one is `value`; or false.
bool has_pair(const std::vector<std::string>& a, const std::string& option, const std::string& from,
              const std::string& to) {
    // Looks for option, from and to as three consecutive arguments, the form of bubblewrap options
    // with a source and a target such as --ro-bind /usr /usr or --setenv HOME /tmp; i + 2 < size
    // keeps the last index in range.
    for (std::size_t i = 0; i + 2 < a.size(); ++i)
        if (a[i] == option && a[i + 1] == from && a[i + 2] == to) return true;
    return false;
}

// Bubblewrap's own options end at "--"; the next argument must be the program, and all that
// follows it, the program's own arguments, is returned.
std::vector<std::string> after_program(const std::vector<std::string>& a, const std::string& program) {
    const auto dash = std::find(a.begin(), a.end(), "--");
    EXPECT_NE(dash, a.end());
    EXPECT_EQ(*(dash + 1), program);
    return {dash + 2, a.end()};
}

TEST(BubblewrapArguments, OnlyTheSystemTheReadFilesAndTheScratchFolderAreThere) {
    SandboxedCall call;
    call.program = "/usr/bin/soffice";
    // {scratch} in arguments and environment values becomes /tmp, where the scratch folder appears
    // inside the sandbox.
    call.arguments = {"--convert-to", "html", "-env:UserInstallation=file://{scratch}/profile", "--outdir",
                      "{scratch}/out", "/home/anna/Briefe/brief.docx", "/home/anna/Briefe/brief.docx.bak"};
    call.env = {"LC_ALL=C.UTF-8", "PROFILE={scratch}/p"};
    // Each read file gets its own numbered folder under /input, 1 and 2 in the order listed, and
    // keeps its file name there.
    call.reads = {"/tmp/filter.lua", "/home/anna/Briefe/brief.docx"};
    // Bound read-write at /tmp, which is also what HOME is set to.
    call.scratch = "/tmp/kivrolink-child-abc";
    // An entry with a target becomes a symlink at the root (/bin pointing to usr/bin); one with an
    // empty target becomes a read-only bind of the same path (/lib).
    call.root = {{"bin", "usr/bin"}, {"lib", ""}};
    const std::vector<std::string> a = bubblewrap_arguments(call);

    for (const char* option : {"--unshare-all", "--die-with-parent", "--new-session", "--clearenv"})
        EXPECT_NE(std::find(a.begin(), a.end(), option), a.end()) << option;
    EXPECT_TRUE(has_pair(a, "--ro-bind", "/usr", "/usr"));
    EXPECT_TRUE(has_pair(a, "--symlink", "usr/bin", "/bin"));
    EXPECT_TRUE(has_pair(a, "--ro-bind", "/lib", "/lib"));
    EXPECT_TRUE(has_pair(a, "--ro-bind", "/tmp/filter.lua", "/input/1/filter.lua"));
    EXPECT_TRUE(has_pair(a, "--ro-bind", "/home/anna/Briefe/brief.docx", "/input/2/brief.docx"));
    EXPECT_TRUE(has_pair(a, "--bind", "/tmp/kivrolink-child-abc", "/tmp"));
    EXPECT_TRUE(has_pair(a, "--setenv", "HOME", "/tmp"));
    EXPECT_TRUE(has_pair(a, "--setenv", "LC_ALL", "C.UTF-8"));
    EXPECT_TRUE(has_pair(a, "--setenv", "PROFILE", "/tmp/p"));
    // Nothing else of the user's: no home, no /etc as a whole, no bind of
    // the read file's folder.
    for (const std::string& arg : a) {
        // Only bubblewrap's options before "--" are checked, since the program's arguments may
        // rightly name the .bak path.
        if (arg == "--") break;
        EXPECT_EQ(arg.find("/home/anna/Briefe/brief.docx.bak"), std::string::npos);
        EXPECT_NE(arg, "/home");
        EXPECT_NE(arg, "/etc");
        EXPECT_NE(arg, "/home/anna/Briefe");
    }
    // The read file is named by its place inside; a path that only begins
    // like it stays as it is.
    EXPECT_EQ(after_program(a, "/usr/bin/soffice"),
              (std::vector<std::string>{"--convert-to", "html", "-env:UserInstallation=file:///tmp/profile", "--outdir",
                                        "/tmp/out", "/input/2/brief.docx", "/home/anna/Briefe/brief.docx.bak"}));

    // Without a scratch folder /tmp is its own in memory; a program of the
    // user's own is bound where it is.
    SandboxedCall own = call;
    own.program = "/opt/pandoc/bin/pandoc";
    // With no scratch folder there is no read-write bind: /tmp becomes a tmpfs, and a program
    // outside the bound system folders is bound read-only at its own path.
    own.scratch.clear();
    const std::vector<std::string> b = bubblewrap_arguments(own);
    EXPECT_TRUE(has_pair(b, "--ro-bind", "/opt/pandoc/bin/pandoc", "/opt/pandoc/bin/pandoc"));
    EXPECT_NE(std::find(b.begin(), b.end(), "--tmpfs"), b.end());
    EXPECT_EQ(std::find(b.begin(), b.end(), "--bind"), b.end());
}

// FakeChildRunner records each ChildRun it gets and returns what its answer function gives; PATH
// is narrowed to the test folder plus /usr/bin and /bin, so fake-bwrap and konverter are found by
// name.
class SandboxedRunner : public ::testing::Test {
protected:
    // A child that stands in for bubblewrap, for the probe, and for the program.
    void SetUp() override {
        // The runs go to the fake runner, so these scripts need only exist and be executable for
        // the lookup on PATH to find them.
        write_program("fake-bwrap");
        write_program("konverter");
        ::setenv("PATH", (dir.path + ":/usr/bin:/bin").c_str(), 1);
    }
    void TearDown() override { ::setenv("PATH", old_path.c_str(), 1); }
    void write_program(const std::string& name) {
        dir.write(name, "#!/bin/sh\n");
        fs::permissions(dir.file(name), fs::perms::owner_all);
    }

    // Saved when the fixture is built, before SetUp changes PATH, so TearDown can put it back.
    std::string old_path = ::getenv("PATH");
    test::TempDir dir;
    FakeChildRunner processes;
};

TEST_F(SandboxedRunner, WithoutBubblewrapChildrenRunAsTheyAreInAFolderOfTheirOwn) {
    // No program of that name is on PATH, so the runner reports NotInstalled and starts children
    // without a sandbox.
    SandboxedChildRunner runner(processes, {"kein-bwrap"});
    EXPECT_EQ(runner.sandbox(), ChildSandbox::NotInstalled);

    ChildRun run;
    run.argv = {"konverter", "{scratch}/out", dir.file("brief.docx")};
    run.env = {"LC_ALL=C.UTF-8"};
    run.access.reads = {dir.file("brief.docx")};
    run.access.scratch = true;
    run.access.output_file = "out/brief.html";
    std::string scratch;
    processes.answer = [&](const ChildRun& r) {
        // The fake child gets the scratch folder by cutting the four characters "/out" from its
        // second argument, then writes the output file there as a converter would.
        scratch = r.argv[1].substr(0, r.argv[1].size() - 4);
        fs::create_directories(r.argv[1]);
        std::ofstream(r.argv[1] + "/brief.html") << "<p>Text</p>";
        return FakeChildRunner::exited(0, "convert brief.docx -> brief.html\n");
    };
    const ChildResult r = runner.run(run);
    ASSERT_EQ(processes.runs.size(), 1u);
    const ChildRun& started = processes.runs.back();
    // konverter resolves to its full path in the test folder, and {scratch} becomes the real
    // folder, since without a sandbox there is no /tmp to map it to.
    EXPECT_EQ(started.argv, (std::vector<std::string>{dir.file("konverter"), scratch + "/out", dir.file("brief.docx")}));
    // HOME and TMPDIR both point into the scratch folder, so a child that writes to either stays
    // inside it.
    for (const std::string& entry : {std::string("LC_ALL=C.UTF-8"), "HOME=" + scratch, "TMPDIR=" + scratch})
        EXPECT_NE(std::find(started.env.begin(), started.env.end(), entry), started.env.end()) << entry;
    EXPECT_EQ(scratch.rfind(fs::temp_directory_path().string() + "/kivrolink-child-", 0), 0u) << scratch;
    // The output is the file's, and the folder is gone afterwards.
    EXPECT_EQ(r.end, ChildEnd::Exited);
    // With output_file set, the result's output is that file's content, not the line the child
    // wrote to standard output.
    EXPECT_EQ(r.output, "<p>Text</p>");
    EXPECT_FALSE(fs::exists(scratch));

    // A program that is nowhere is not started at all.
    run.argv.front() = "fehlt";
    // "fehlt" is not on PATH, so the run ends as NotStarted without reaching the fake runner, and
    // runs stays at one.
    EXPECT_EQ(runner.run(run).end, ChildEnd::NotStarted);
    EXPECT_EQ(processes.runs.size(), 1u);
}

TEST_F(SandboxedRunner, TheOutputFileIsReadOnlyWhereItIsAndWithinTheLimit) {
    dir.write("geheim.txt", "Kennwort");
    const struct {
        const char* what;
        std::function<void(const fs::path& out)> child;
        ChildEnd end;
        const char* output;
    } cases[] = {
        {"a file", [](const fs::path& out) { std::ofstream(out / "brief.html") << "Text"; }, ChildEnd::Exited, "Text"},
        {"none", [](const fs::path&) {}, ChildEnd::Exited, ""},
        {"a link to a file of the user's",
         [&](const fs::path& out) { fs::create_symlink(dir.file("geheim.txt"), out / "brief.html"); }, ChildEnd::Exited,
         ""},
        {"its folder a link",
         [&](const fs::path& out) {
             // Replaces the out folder with a link to the test folder and puts a copy of the
             // secret there as brief.html, so a runner that followed the folder link would return
             // the secret.
             fs::remove(out);
             fs::create_directory_symlink(dir.path, out);
             fs::copy_file(dir.file("geheim.txt"), dir.file("brief.html"), fs::copy_options::overwrite_existing);
         },
         ChildEnd::Exited, ""},
        {"too large", [](const fs::path& out) { std::ofstream(out / "brief.html") << std::string(2000, 'x'); },
         ChildEnd::TooMuchOutput, ""},
    };
    SandboxedChildRunner runner(processes, {"kein-bwrap"});
    for (const auto& c : cases) {
        ChildRun run;
        run.argv = {"konverter", "{scratch}"};
        // The "too large" case writes 2000 bytes, twice this limit, and must end as TooMuchOutput
        // with nothing returned.
        run.limits.output_bytes = 1000;
        run.access.scratch = true;
        run.access.output_file = "out/brief.html";
        // Captures c by reference and is replaced for each case before its run.
        processes.answer = [&](const ChildRun& r) {
            fs::create_directory(fs::path(r.argv[1]) / "out");
            c.child(fs::path(r.argv[1]) / "out");
            // This standard output must never stand in for a missing or rejected file: those cases
            // expect an empty output.
            return FakeChildRunner::exited(0, "auf der Standardausgabe");
        };
        const ChildResult r = runner.run(run);
        EXPECT_EQ(r.end, c.end) << c.what;
        EXPECT_EQ(r.output, c.output) << c.what;
    }
    // None of the cases may change the user's file through a link.
    EXPECT_EQ(test::read_text(dir.file("geheim.txt")), "Kennwort");
}

TEST_F(SandboxedRunner, ASandboxThatCannotBeMadeIsTriedOnceAndSaid) {
    SandboxedChildRunner runner(processes, {"fake-bwrap"});
    processes.answer = [](const ChildRun&) {
        return FakeChildRunner::exited(1, "", "bwrap: No permissions to create new namespace\n");
    };
    // The probe runs bubblewrap once around /usr/bin/true; the answer set above makes it fail with
    // a namespace error, which gives CannotRun.
    EXPECT_EQ(runner.sandbox(), ChildSandbox::CannotRun);
    ASSERT_EQ(processes.runs.size(), 1u);
    EXPECT_EQ(processes.runs[0].argv.front(), dir.file("fake-bwrap"));
    EXPECT_EQ(processes.runs[0].argv.back(), "/usr/bin/true");

    processes.answer = {};
    ChildRun run;
    run.argv = {"konverter", "x"};
    // The failed probe is not repeated: two more runs add just two records, three in all, and the
    // last starts konverter directly.
    runner.run(run);
    runner.run(run);
    EXPECT_EQ(runner.sandbox(), ChildSandbox::CannotRun);
    ASSERT_EQ(processes.runs.size(), 3u);
    EXPECT_EQ(processes.runs[2].argv, (std::vector<std::string>{dir.file("konverter"), "x"}));

    // Where it can, each child runs through bubblewrap.
    FakeChildRunner sandboxed;
    // A fresh fake with its default answer lets the probe succeed, so runs[0] is the probe and
    // runs[1] the child, started through fake-bwrap with konverter after "--".
    SandboxedChildRunner working(sandboxed, {"fake-bwrap"});
    EXPECT_EQ(working.sandbox(), ChildSandbox::On);
    working.run(run);
    ASSERT_EQ(sandboxed.runs.size(), 2u);
    EXPECT_EQ(sandboxed.runs[1].argv.front(), dir.file("fake-bwrap"));
    EXPECT_EQ(after_program(sandboxed.runs[1].argv, dir.file("konverter")), (std::vector<std::string>{"x"}));
}

}  // namespace
}  // namespace kivro::platform::sandbox
