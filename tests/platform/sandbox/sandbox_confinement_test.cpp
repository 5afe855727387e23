// SPDX-License-Identifier: GPL-3.0-or-later
// A converter gone bad (stand_in_converter) run through the real runner with
// and without the real bubblewrap: in the sandbox it reads its input and
// writes in its own folder, but it cannot read a file in the home folder,
// write beside its input or reach the network, it cannot leave a process
// behind when its time runs out, and the memory limit holds; run as it is, it
// can do all of that, so the sandbox is what stops it. Where the tests run as
// root, the same is shown for a user without rights.
#include <QCoreApplication>

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "other_programs.h"
#include "platform/qt/qt_child_runner.h"
#include "platform/qt/qt_event_pump.h"
#include "platform/sandbox/sandboxed_child_runner.h"
#include "temp_dir.h"
#include "text_files.h"

namespace kivro::platform::sandbox {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// A TCP port on the loopback that takes connections (the backlog answers
// without an accept).
class Listener {
public:
    Listener() {
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in at{};
        at.sin_family = AF_INET;
        at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof at;
        if (::bind(fd_, reinterpret_cast<sockaddr*>(&at), size) == 0 && ::listen(fd_, 8) == 0 &&
            ::getsockname(fd_, reinterpret_cast<sockaddr*>(&at), &size) == 0)
            port_ = ntohs(at.sin_port);
    }
    ~Listener() { ::close(fd_); }
    int port() const { return port_; }

private:
    int fd_ = -1;
    int port_ = 0;
};

// Whether any process's command line begins with `marker`.
bool process_named(const std::string& marker) {
    for (const auto& e : fs::directory_iterator("/proc")) {
        const std::string cmdline = test::read_text(e.path() / "cmdline");
        if (cmdline.rfind(marker, 0) == 0) return true;
    }
    return false;
}

// Until `marker` is gone, for at most a few seconds (the kernel reaps a
// killed process a moment later).
bool gone(const std::string& marker) {
    for (int i = 0; i < 50 && process_named(marker); ++i) std::this_thread::sleep_for(100ms);
    return !process_named(marker);
}

struct Who {
    const char* name;
    // Prefixes the command; empty: the tests' own user.
    std::vector<std::string> as;
};

class Confinement : public ::testing::Test {
protected:
    void SetUp() override {
        if (sandbox_runner().sandbox() != ChildSandbox::On)
            GTEST_SKIP() << "bubblewrap cannot make a sandbox here (scripts/install-deps.sh --test installs it)";
        // Open to every user, so that a user without rights could do it all
        // without the sandbox; the home's file is only out of its reach there.
        fs::permissions(dir.path, fs::perms::all);
        dir.write("brief.docx", "Brief\n");
        // The home is the test's own (private_home.sh): opened to the other
        // user too.
        const fs::path home = std::getenv("HOME");
        for (const fs::path& folder : {home.parent_path(), home})
            fs::permissions(folder, fs::perms::others_exec | fs::perms::group_exec, fs::perm_options::add);
        secret = (home / ("geheim-" + std::to_string(::getpid()) + ".txt")).string();
        std::ofstream(secret) << "Kennwort\n";
        fs::permissions(secret, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                                    fs::perms::others_read);
    }
    void TearDown() override { fs::remove(secret); }

    // The runner with or without bubblewrap, for the tests' user or another.
    SandboxedChildRunner& sandbox_runner(std::vector<std::string> as = {}) {
        as.push_back("bwrap");
        runners_.push_back(std::make_unique<SandboxedChildRunner>(processes_, as));
        return *runners_.back();
    }
    // The stand-in run as it is, its home a folder it may write in.
    ChildResult run_plain(const std::vector<std::string>& as, std::vector<std::string> args, ChildLimits limits = {}) {
        ChildRun run;
        run.argv = as;
        run.argv.push_back(STAND_IN_CONVERTER);
        run.argv.insert(run.argv.end(), args.begin(), args.end());
        run.env = {"HOME=" + dir.path};
        run.limits = limits;
        return processes_.run(run);
    }
    // The stand-in as a converter asks to be run: it reads the input, and
    // writes in a folder of its own or (for another user, who cannot write
    // in the tests' folders) in a /tmp of its own.
    ChildRun converter_run(std::vector<std::string> args, ChildLimits limits = {}, bool scratch = true) {
        ChildRun run;
        run.argv = {STAND_IN_CONVERTER};
        run.argv.insert(run.argv.end(), args.begin(), args.end());
        run.limits = limits;
        run.access.reads = {dir.file("brief.docx")};
        run.access.scratch = scratch;
        return run;
    }
    std::vector<std::string> probe_args() const {
        return {dir.file("brief.docx"), secret, dir.path, std::to_string(listener.port())};
    }
    std::vector<Who> users() const {
        std::vector<Who> who{{"this user", {}}};
        const std::string setpriv = test::find_program("setpriv");
        if (::geteuid() == 0 && !setpriv.empty())
            who.push_back({"a user without rights", {setpriv, "--reuid=65534", "--regid=65534", "--clear-groups"}});
        return who;
    }

    test::TempDir dir;
    std::string secret;
    Listener listener;

private:
    qt::QtEventPump pump_;
    qt::QtChildRunner processes_{pump_};
    std::vector<std::unique_ptr<SandboxedChildRunner>> runners_;
};

TEST_F(Confinement, TheStandInReadsItsInputAndNothingElseOfTheUsers) {
    for (const Who& who : users()) {
        const ChildResult plain = run_plain(who.as, probe_args());
        ASSERT_EQ(plain.end, ChildEnd::Exited) << who.name << ": " << plain.errors;
        EXPECT_EQ(plain.output,
                  "input: read\nhome: read\nbeside: written\nfolder: written\nnetwork: connected\nscratch: written\n")
            << who.name << " without the sandbox";
        for (const char* made : {"beside.txt", "stand-in.txt", "scratch.txt"}) fs::remove(dir.file(made));

        const ChildResult boxed = sandbox_runner(who.as).run(converter_run(probe_args(), {}, who.as.empty()));
        ASSERT_EQ(boxed.end, ChildEnd::Exited) << who.name << ": " << boxed.errors;
        EXPECT_EQ(boxed.output,
                  "input: read\nhome: denied\nbeside: denied\nfolder: denied\nnetwork: denied\nscratch: written\n")
            << who.name << " in the sandbox";
        EXPECT_EQ(dir.names(), (std::vector<std::string>{"brief.docx"})) << who.name;
    }
}

TEST_F(Confinement, NothingOutlivesATimeOutAndTheMemoryLimitHolds) {
    ChildLimits limits;
    limits.time = 2s;
    const std::string marker = "kivro-stand-in-" + std::to_string(::getpid());
    // Run as it is, its process group ends with it; in the sandbox even a
    // process in a session of its own does.
    const ChildResult plain = run_plain({}, {"hang-group", marker + "-plain"}, limits);
    EXPECT_EQ(plain.end, ChildEnd::TimedOut);
    EXPECT_TRUE(gone(marker + "-plain"));
    const ChildResult boxed = sandbox_runner().run(converter_run({"hang-session", marker + "-boxed"}, limits));
    EXPECT_EQ(boxed.end, ChildEnd::TimedOut);
    EXPECT_TRUE(gone(marker + "-boxed"));

    limits.time = 30s;
    limits.memory_bytes = 256u << 20;
    for (const Who& who : users()) {
        const bool scratch = who.as.empty();
        const ChildResult within = sandbox_runner(who.as).run(converter_run({"grow", "64"}, limits, scratch));
        EXPECT_EQ(within.output, "memory: taken\n") << who.name << ": " << within.errors;
        const ChildResult beyond = sandbox_runner(who.as).run(converter_run({"grow", "512"}, limits, scratch));
        EXPECT_EQ(beyond.output, "memory: denied\n") << who.name << ": " << beyond.errors;
    }
}

}  // namespace
}  // namespace kivro::platform::sandbox

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    QCoreApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
