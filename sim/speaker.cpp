// SPDX-License-Identifier: GPL-3.0-or-later
#include "sim/speaker.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

#include "sim/signal_deadline_timer.h"

extern char** environ;

namespace kivro::sim {

namespace {

constexpr std::size_t kWavHeader = 44;  // espeak-ng's: RIFF, a 16-byte fmt chunk, then data

// Joins the four bytes from `at` onward as a little-endian number, so bytes 10 00 00 00 give 16;
// the caller must make sure `at + 3` lies inside `b`.
std::uint32_t le32(const std::string& b, std::size_t at) {
    return static_cast<std::uint32_t>(static_cast<unsigned char>(b[at])) |
           static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + 1])) << 8 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + 2])) << 16 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + 3])) << 24;
}

// Writes `v` low byte first at offset `at` and leaves the put position just after it, so a later
// write elsewhere must seek again.
void put_le32(std::fstream& f, std::streamoff at, std::uint32_t v) {
    const char b[4] = {static_cast<char>(v), static_cast<char>(v >> 8), static_cast<char>(v >> 16),
                       static_cast<char>(v >> 24)};
    f.seekp(at);
    f.write(b, 4);
}

// Reads from offset 0 with pread, so the offset the child left behind after writing its stderr
// does not matter; stops at the end or at the first error and keeps what it got.
std::string read_fd(int fd) {
    std::string text;
    char buffer[4096];
    ssize_t n;
    off_t at = 0;
    while ((n = ::pread(fd, buffer, sizeof buffer, at)) > 0) {
        text.append(buffer, static_cast<std::size_t>(n));
        at += n;
    }
    return text;
}

// Drops trailing newlines and blanks, then keeps what follows the last newline: "a\nb\n" gives
// "b".
std::string last_line(std::string text) {
    while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
    const auto nl = text.rfind('\n');
    return nl == std::string::npos ? text : text.substr(nl + 1);
}

}  // namespace

// Returns -1 with `complaint` set to the spawn error, else the child's exit code, or 128 when it
// did not exit normally; `complaint` then holds the child's stderr, or stays empty when no memfd
// could be made.
int Speaker::run_espeak(const std::string& text, const std::string& wav, std::string& complaint) {
    std::vector<std::string> args{"espeak-ng", "-v", voice_};
    if (!wav.empty()) args.insert(args.end(), {"-w", wav});
    args.insert(args.end(), {"--", text});
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    // What the sound system says is kept, not shown: it would bury the
    // device's texts, and once is enough to know there is no sound.
    const int err = ::memfd_create("espeak-ng-stderr", MFD_CLOEXEC);
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    // Both stdin and stdout go to /dev/null, so espeak-ng neither reads the terminal nor mixes its
    // output into the program's stdout.
    posix_spawn_file_actions_addopen(&fa, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&fa, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    if (err >= 0)
        posix_spawn_file_actions_adddup2(&fa, err, STDERR_FILENO);
    else
        posix_spawn_file_actions_addopen(&fa, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    const int r = ::posix_spawnp(&pid, "espeak-ng", &fa, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&fa);
    if (r != 0) {
        if (err >= 0) ::close(err);
        complaint = std::strerror(r);
        return -1;
    }
    int status = 0;
    // The deadline signal has no SA_RESTART and may cut waitpid short, so the wait is tried again
    // until the child is reaped.
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (err >= 0) {
        complaint = read_fd(err);
        ::close(err);
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128;
}

// After this, `working_` stays false and say() returns at once, so the message is shown only once.
void Speaker::give_up(const std::string& why, const char* hint) {
    const HoldDeadlineSignal held;  // a cut write to a full pipe would lose the message
    std::fprintf(stderr, "kivro-sim: %s; the texts are only shown%s\n", why.c_str(), hint);
    std::fflush(stderr);
    working_ = false;
}

void Speaker::say(const std::string& text) {
    if (!working_ || text.empty()) return;
    std::string complaint;
    if (!wav_file_.empty()) {
        const std::string part = wav_file_ + ".part";
        const int rc = run_espeak(text, part, complaint);
        if (rc < 0) return give_up("cannot start espeak-ng (" + complaint + ")");
        const bool ok = rc == 0 && append_recording(part);
        ::unlink(part.c_str());
        if (!ok) give_up("cannot write the spoken texts into " + wav_file_);
        return;
    }
    const int rc = run_espeak(text, "", complaint);
    if (rc < 0) return give_up("cannot start espeak-ng (" + complaint + ")");
    // espeak-ng ends with 0 even when the sound system found no device; it
    // only complains.
    if (complaint.find("ALSA lib") != std::string::npos || complaint.find("audio") != std::string::npos)
        return give_up("no sound device found (espeak-ng: " + last_line(complaint) + ")",
                       " (--speak-to FILE.wav writes them into a file)");
    if (rc != 0) give_up("espeak-ng could not speak (voice " + voice_ + ": " + last_line(complaint) + ")");
}

// Checks the fixed header fields and takes the data length from bytes 40 to 43, clipped to what
// the file holds: a length of 1000 in a 544-byte file gives 500 bytes.
bool Speaker::append_recording(const std::string& part) {
    std::ifstream in(part, std::ios::binary);
    const std::string wav((std::istreambuf_iterator<char>(in)), {});
    if (wav.size() < kWavHeader || wav.compare(0, 4, "RIFF") != 0 || wav.compare(8, 4, "WAVE") != 0 ||
        wav.compare(36, 4, "data") != 0)
        return false;
    const std::string data = wav.substr(kWavHeader, std::min<std::size_t>(le32(wav, 40), wav.size() - kWavHeader));
    // A zero count means nothing has been written yet; a first text with no sound leaves it at
    // zero, so the next text writes the header again.
    if (wav_data_bytes_ == 0) {
        // The first text: its header stands for the whole recording.
        std::ofstream out(wav_file_, std::ios::binary | std::ios::trunc);
        out.write(wav.data(), kWavHeader);
        out.write(data.data(), static_cast<std::streamsize>(data.size()));
        wav_data_bytes_ = static_cast<std::uint32_t>(data.size());
        return static_cast<bool>(out);
    }
    // Opened without truncating, so the texts already recorded stay.
    std::fstream out(wav_file_, std::ios::binary | std::ios::in | std::ios::out);
    out.seekp(0, std::ios::end);
    out.write(data.data(), static_cast<std::streamsize>(data.size()));
    wav_data_bytes_ += static_cast<std::uint32_t>(data.size());
    // The RIFF size counts everything after its first 8 bytes: 1000 data bytes give 1036.
    put_le32(out, 4, wav_data_bytes_ + kWavHeader - 8);
    put_le32(out, 40, wav_data_bytes_);
    return static_cast<bool>(out);
}

}  // namespace kivro::sim
