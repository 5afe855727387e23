// SPDX-License-Identifier: GPL-3.0-or-later
// The fault soak: the real kivrolink program against the simulated device on
// a pseudo-terminal, many receptions and copies in a row, most of them with a
// fault chosen at random (a corrupted block, a lost byte, silence after any
// block, a refusal; on the way to the PC and in the middle of a copy to the
// device). After every run it checks that no file that was there changed or
// went, that no half document stands under a final name, that a document is
// stored exactly when the device sent it whole and then byte for byte as the
// file layout says, that a copy the program reports done arrived byte for
// byte, and that the link came back.
//
//   kivro_fault_soak --program PATH [--runs N] [--series S] [--faults PERCENT] [--verbose 1]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "sim/chords.h"
#include "sim/device.h"
#include "sim/device_documents_in.h"
#include "sim/pty_link.h"
#include "sim/stream_back.h"
#include "soak_documents.h"
#include "soak_program.h"

namespace {

namespace fs = std::filesystem;
using namespace kivro;
using soak::Bytes;
using Clock = std::chrono::steady_clock;
using Folder = std::map<std::string, Bytes>;

// Reads the whole file as bytes.
Bytes read_bytes(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Names starting with "kivrolink_temp." stay out of folder snapshots, so such files present during
// a run are counted neither as lost nor as half documents.
bool is_temporary(const std::string& name) { return name.rfind("kivrolink_temp.", 0) == 0; }

// A snapshot of the folder, not recursive: file name to content.
Folder read_folder(const fs::path& dir) {
    Folder f;
    for (const auto& e : fs::directory_iterator(dir))
        if (!is_temporary(e.path().filename().string())) f[e.path().filename().string()] = read_bytes(e.path());
    return f;
}

// Defaults: 240 runs, series 1, a fault in 85 of 100 runs.
struct Options {
    std::string program;
    int runs = 240;
    unsigned series = 1;  // which series of random choices
    int fault_percent = 85;
    bool verbose = false;
};

bool parse_options(int argc, char** argv, Options& o) {
    // Arguments come as key and value pairs; an unknown key rejects the line, and std::stoi throws
    // on a value that is no number.
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string key = argv[i], value = argv[i + 1];
        if (key == "--program") o.program = value;
        else if (key == "--runs") o.runs = std::stoi(value);
        else if (key == "--series") o.series = static_cast<unsigned>(std::stoul(value));
        else if (key == "--faults") o.fault_percent = std::stoi(value);
        else if (key == "--verbose") o.verbose = value == "1";
        else return false;
    }
    // argc odd means each key has its value; a program path and at least one run are required.
    return !o.program.empty() && o.runs > 0 && argc % 2 == 1;
}

// lost counts files gone, documents sent whole but not stored as a pair, and copies reported done
// that did not arrive.
struct Tally {
    int runs = 0, receptions = 0, copies = 0;
    std::map<std::string, int> faults;
    int stored = 0, copies_done = 0;
    int lost = 0, corrupted = 0, half = 0, link_lost = 0, unexpected = 0;
    std::vector<double> recovery_ms;
    int faults_total() const {
        int n = 0;
        for (const auto& [kind, count] : faults) n += count;
        return n;
    }
};

// A document stored by an earlier run, or a plain file: what a copy of it
// must bring to the device.
struct Copyable {
    // For a plain file info is empty and stream is the file's bytes; for a received document it is
    // the stream_back form of what was sent.
    std::string file;
    Bytes stream;
    Bytes info;
};

// The device's side of the wire; with `on`, the last bytes each way are kept
// for a look when something goes wrong (--verbose 1).
class RecordingLink : public sim::DeviceLink {
public:
    // Forwards every call to inner_; reads, writes, discards and marks are recorded only when on.
    RecordingLink(sim::DeviceLink& inner, bool on) : inner_(inner), on_(on) {}
    bool read_byte(std::uint8_t& b, int timeout_ms) override {
        const bool got = inner_.read_byte(b, timeout_ms);
        // A read that timed out is recorded with its limit.
        keep(got ? "<" + std::to_string(b) : "<timeout " + std::to_string(timeout_ms));
        return got;
    }
    void write_byte(std::uint8_t b) override {
        keep(">" + std::to_string(b));
        inner_.write_byte(b);
    }
    void discard_input() override {
        keep("discard");
        inner_.discard_input();
    }
    bool has_modem_lines() const override { return inner_.has_modem_lines(); }
    void toggle_pc_cts() override { inner_.toggle_pc_cts(); }
    bool pc_rts() override { return inner_.pc_rts(); }
    bool wait_pc_rts_change(bool from, int timeout_ms) override { return inner_.wait_pc_rts_change(from, timeout_ms); }
    void sleep_ms(int ms) override { inner_.sleep_ms(ms); }
    std::int64_t now_ms() override { return inner_.now_ms(); }

    void mark(const std::string& what) { keep("== " + what); }
    void dump() const {
        for (const auto& line : lines_) std::fprintf(stderr, "  %s\n", line.c_str());
    }

private:
    // Entries carry inner_'s clock; past 4000 the oldest 1000 go, so between 3001 and 4000 stay.
    void keep(std::string what) {
        if (!on_) return;
        lines_.push_back(std::to_string(inner_.now_ms()) + " " + what);
        if (lines_.size() > 4000) lines_.erase(lines_.begin(), lines_.begin() + 1000);
    }
    sim::DeviceLink& inner_;
    bool on_;
    std::vector<std::string> lines_;
};

class Soak {
public:
    // Members start in declaration order: rng_ is seeded with the series, so one series repeats
    // the same choices, and wire_ comes before device_, which is built on it.
    Soak(const Options& o, sim::PtyLink& pty, const fs::path& folder)
        : opt_(o), rng_(o.series), wire_(pty, o.verbose), device_(wire_), folder_(folder) {
        device_.sw_hs = true;
        // Installed on the device so copies made to it end up in documents_.documents.
        documents_.install(device_);
    }

    // Clears any fault left on the device and stale input, then retries accept_connection until
    // the deadline, each try with the time still left and at least 1 ms.
    bool connect(int timeout_ms) {
        device_.faults = sim::Faults{};
        device_.link().discard_input();
        const auto end = Clock::now() + std::chrono::milliseconds(timeout_ms);
        while (Clock::now() < end) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count();
            if (device_.accept_connection(static_cast<int>(std::max<std::int64_t>(left, 1)))) return true;
        }
        return false;
    }

    // A key command the program answers: the link stands.
    bool answered() { return sim::press(device_, "thumb+V"); }

    // Content drawn from 37 characters; a size of 0 gives an empty file.
    void add_plain_file(const std::string& name, std::size_t size) {
        Bytes content(size);
        for (auto& b : content) b = static_cast<std::uint8_t>("abcdefghijklmnopqrstuvwxyz 0123456789"[rng_() % 37]);
        std::ofstream(folder_ / name, std::ios::binary)
            .write(reinterpret_cast<const char*>(content.data()), static_cast<std::streamsize>(content.size()));
        copyable_.push_back({name, content, {}});
    }

    // One run; false when the link did not come back.
    bool run(int number) {
        ++tally_.runs;
        const Folder before = read_folder(folder_);
        // rng_() % 100 is 0 to 99, so with 85 a run has a fault in 85 of 100 cases.
        const bool fault = static_cast<int>(rng_() % 100) < opt_.fault_percent;
        bool exchange_ok;
        std::string new_document;
        // Receptions and copies are chosen with even odds.
        if (rng_() % 2 == 0) {
            ++tally_.receptions;
            new_document = "s" + std::to_string(number);
            exchange_ok = reception(new_document, fault);
        } else {
            ++tally_.copies;
            exchange_ok = copy(fault);
        }
        // Recovery time runs from the end of the exchange until the link stands again, and is kept
        // only for runs with a fault.
        const auto t0 = Clock::now();
        if (!restore_link(exchange_ok)) {
            ++tally_.link_lost;
            return false;
        }
        if (fault)
            tally_.recovery_ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
        // Judged only after the link stands again, so the program is done with the exchange's
        // files.
        judge_folder(before, read_folder(folder_), new_document);
        return true;
    }

    const Tally& tally() const { return tally_; }

    // After an exchange that went wrong on the device's side the program
    // finds the link dead after its time limit and connects anew; after one
    // that went through (a fault the program reported, or none) the next key
    // command must be answered at once.
    bool restore_link(bool exchange_ok) {
        // After a good exchange one answered key command is enough; otherwise, or when it goes
        // unanswered, up to three connections of 30 s each are tried.
        note(exchange_ok ? "the link should stand" : "waiting for the PC to connect anew");
        if (exchange_ok && answered()) return true;
        for (int attempt = 0; attempt < 3; ++attempt) {
            const bool connected = connect(30000);
            if (connected && answered()) return true;
            std::fprintf(stderr, "run %d: %s\n", tally_.runs,
                         connected ? "connected, but the next key command went unanswered" : "no connection in 30 s");
            wire_.dump();
        }
        return false;
    }

private:
    bool reception(const std::string& name, bool fault) {
        const soak::SoakDocument doc = soak::random_document(name, rng_);
        sim::OutgoingDocument out = doc.outgoing();
        // Blocks of 64 bytes, rounded up: 130 bytes give 3 text blocks; an empty text still has
        // one, while the info may have none.
        const int text_blocks = std::max<int>(1, static_cast<int>((doc.stream.bytes.size() + 63) / 64));
        const int info_blocks = static_cast<int>((doc.info.size() + 63) / 64);
        if (fault) {
            static const char* const kinds[] = {"corrupt", "drop", "silent"};
            const std::string kind = kinds[rng_() % 3];
            ++tally_.faults["reception " + kind];
            note("reception " + name + ", fault " + kind);
            if (kind == "corrupt") out.corrupt_text_block = static_cast<int>(rng_() % text_blocks);
            if (kind == "drop") out.drop_text_block = static_cast<int>(rng_() % text_blocks);
            if (kind == "silent") {
                // Counted over info blocks, then text blocks: with 2 info and 3 text blocks, 0 and
                // 1 fall silent after info blocks, 2 to 4 after text blocks 0 to 2.
                const int after = static_cast<int>(rng_() % (info_blocks + text_blocks));
                if (after < info_blocks) out.silent_after_info_blocks = after;
                else out.silent_after_text_blocks = after - info_blocks;
            }
        }
        if (!fault) note("reception " + name);
        const sim::DocumentSendResult r = sim::send_document(device_, out);
        // Without a fault the reception must complete.
        if (!fault && !r.complete) unexpected("a reception without a fault");
        expected_.clear();
        // Only a complete, unrefused reception expects the new pair of files and becomes something
        // a later run can copy.
        if (r.complete && !r.refused) {
            expected_[name + ".kvr"] = soak::expected_text_file(doc);
            expected_[name + ".kvi"] = soak::expected_info_file(doc);
            copyable_.push_back({name + ".kvr", sim::stream_back(doc.stream.bytes, false, true), doc.info});
        }
        return r.complete;
    }

    bool copy(bool fault) {
        expected_.clear();
        // Never empty, since main adds four plain files before the first run.
        const Copyable& c = copyable_[rng_() % copyable_.size()];
        static const char* const kinds[] = {"corrupt", "drop", "silent", "refusal"};
        const std::string kind = fault ? kinds[rng_() % 4] : "";
        note("copy " + c.file + (fault ? ", fault " + kind : std::string()));
        // The device user types the file's name as the mask and applies it,
        // so the list holds this one file, then copies it and says yes.
        for (const char ch : c.file)
            if (!sim::press(device_, std::string("char:") + ch)) return unexpected("typing the mask");
        // "thumb" applies the typed mask and "thumb+k" gives the copy command; "thumb+j" below
        // answers yes.
        if (!sim::press(device_, "thumb") || !sim::press(device_, "thumb+k")) return unexpected("the copy command");
        // One block, plus the info and stream blocks of 64 bytes each; the empty plain file gives
        // 1.
        const int blocks = 1 + static_cast<int>((c.info.size() + 63) / 64) + static_cast<int>((c.stream.size() + 63) / 64);
        if (fault) {
            ++tally_.faults["copy " + kind];
            using F = sim::DocumentsIn::CopyFault;
            // The fault hits one block chosen among them; a refusal turns that off and refuses the
            // whole copy instead.
            documents_.copy_fault = kind == "corrupt" ? F::CorruptAck : kind == "drop" ? F::DropAck : F::Silent;
            documents_.copy_fault_block = static_cast<int>(rng_() % blocks);
            if (kind == "refusal") {
                documents_.copy_fault = F::None;
                documents_.refuse_all = true;
            }
        }
        const std::size_t taken = documents_.documents.size();
        const std::size_t heard = device_.spoken.size();
        // The fault settings are reset after the copy so a later run starts without them.
        const bool ok = sim::press(device_, "thumb+j");
        documents_.refuse_all = false;
        documents_.copy_fault = sim::DocumentsIn::CopyFault::None;

        std::vector<std::string> said;
        // Only what the device said during this copy is looked at.
        for (std::size_t i = heard; i < device_.spoken.size(); ++i) said.push_back(device_.spoken[i].text);
        auto was_said = [&](const char* t) { return std::find(said.begin(), said.end(), t) != said.end(); };
        // Done means the device announced reception and did not say the file stays marked.
        const bool reported_done = ok && was_said("Menü Dateiverwaltung empfangen") && !was_said("bleibt markiert");
        // A document counts as received only when the list grew during this copy.
        const sim::ReceivedDocument* got =
            documents_.documents.size() > taken ? &documents_.documents.back() : nullptr;
        const bool arrived = got != nullptr && got->complete;
        // A copy that arrived complete must match byte for byte, whether reported done or not.
        if (arrived && (got->stream != c.stream || got->info != c.info)) {
            ++tally_.corrupted;
            std::fprintf(stderr, "copy of %s arrived changed\n", c.file.c_str());
        }
        if (reported_done) {
            ++tally_.copies_done;
            if (!arrived) {
                ++tally_.lost;
                std::fprintf(stderr, "copy of %s reported done, but did not arrive\n", c.file.c_str());
            }
        } else if (!fault) {
            unexpected("a copy without a fault");
        }
        // When the yes press failed, restore_link waits for the program to connect anew.
        return ok;
    }

    void note(const std::string& what) {
        wire_.mark(what);
        if (opt_.verbose) std::fprintf(stderr, "run %d: %s\n", tally_.runs, what.c_str());
    }

    // A step before the fault failed: the link did not stand as it should.
    bool unexpected(const char* what) {
        // Returns false so callers can return its result at once.
        ++tally_.unexpected;
        std::fprintf(stderr, "run %d: %s failed before any fault\n", tally_.runs, what);
        wire_.dump();
        return false;
    }

    // Files that were there must stay unchanged, each new file must be an expected one with the
    // expected content, and an expected document must appear as its pair.
    void judge_folder(const Folder& before, const Folder& after, const std::string& document) {
        for (const auto& [name, content] : before) {
            const auto it = after.find(name);
            if (it == after.end()) {
                ++tally_.lost;
                std::fprintf(stderr, "%s went away\n", name.c_str());
            } else if (it->second != content) {
                ++tally_.corrupted;
                std::fprintf(stderr, "%s changed\n", name.c_str());
            }
        }
        int fresh = 0;
        for (const auto& [name, content] : after) {
            if (before.count(name)) continue;
            ++fresh;
            const auto want = expected_.find(name);
            if (want == expected_.end()) {
                ++tally_.half;
                std::fprintf(stderr, "%s appeared, but no document was sent whole\n", name.c_str());
            } else if (want->second != content) {
                ++tally_.corrupted;
                std::fprintf(stderr, "%s was stored wrong\n", name.c_str());
            }
        }
        if (!expected_.empty()) {
            // Exactly two new files, the .kvr and .kvi of this run's document.
            if (fresh == 2 && after.count(document + ".kvr") && after.count(document + ".kvi")) {
                ++tally_.stored;
            } else {
                ++tally_.lost;
                std::fprintf(stderr, "%s was sent whole, but is not stored as a pair\n", document.c_str());
            }
        }
    }

    Options opt_;
    std::mt19937 rng_;
    RecordingLink wire_;
    sim::Device device_;
    sim::DocumentsIn documents_;
    fs::path folder_;
    std::vector<Copyable> copyable_;
    // Cleared at the start of each exchange and filled only by a complete reception.
    std::map<std::string, Bytes> expected_;  // new files the last run must have made
    Tally tally_;
};

// The upper middle for an even count: of 4 sorted values, the third.
double median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    Options o;
    if (!parse_options(argc, argv, o)) {
        std::fprintf(stderr, "usage: %s --program PATH [--runs N] [--series S] [--faults PERCENT] [--verbose 1]\n", argv[0]);
        return 2;
    }
    // mkdtemp replaces the XXXXXX in place, in the string's writable buffer.
    std::string templ = (fs::temp_directory_path() / "kivro-soak-XXXXXX").string();
    if (::mkdtemp(templ.data()) == nullptr) return 2;
    const fs::path work = templ, folder = work / "documents";
    fs::create_directories(folder);

    std::string error;
    auto pty = sim::PtyLink::create(&error);
    if (!pty) {
        std::fprintf(stderr, "no pseudo-terminal: %s\n", error.c_str());
        return 2;
    }
    Soak soak(o, *pty, folder);
    // Plain files of 0, 127, 224 and 321 bytes (30 + 97 k for k from 1).
    for (int k = 0; k < 4; ++k) soak.add_plain_file("plain" + std::to_string(k) + ".txt", k == 0 ? 0 : 30 + 97 * k);
    // Given the program path, the work folder, the documents folder and the pseudo-terminal's
    // slave path.
    soak::Program program(o.program, work, folder, pty->slave_path());
    // The first connection is awaited as after a failed exchange.
    if (!soak.restore_link(false)) {
        std::fprintf(stderr, "kivrolink did not connect; its output is in %s\n", work.c_str());
        return 1;
    }
    // Memory and open files before and after the runs are printed to show any growth.
    const std::int64_t rss_before = program.rss_kib();
    const int files_before = program.open_files();

    bool link_back = true;
    for (int r = 1; r <= o.runs && link_back; ++r) {
        // The runs stop at the first one where the link did not come back or the program is no
        // longer running.
        link_back = soak.run(r) && program.running();
        if (r % 20 == 0) std::fprintf(stderr, "%d runs\n", r);
    }
    const Tally& t = soak.tally();
    const std::int64_t rss_after = program.rss_kib();
    const int files_after = program.open_files();
    const int exit_code = program.quit();

    std::printf("runs: %d (%d receptions, %d copies), series %u\n", t.runs, t.receptions, t.copies, o.series);
    std::printf("faults: %d (", t.faults_total());
    const char* sep = "";
    for (const auto& [kind, count] : t.faults) {
        std::printf("%s%s %d", sep, kind.c_str(), count);
        sep = ", ";
    }
    std::printf(")\n");
    std::printf("documents stored: %d, copies reported done: %d\n", t.stored, t.copies_done);
    std::printf("files lost: %d\n", t.lost);
    std::printf("corrupted: %d\n", t.corrupted);
    std::printf("half documents under a final name: %d\n", t.half);
    std::printf("exchanges that failed without a fault: %d\n", t.unexpected);
    std::printf("link back after every fault: %s (%zu faults, %d runs without the link back)\n",
                link_back && t.link_lost == 0 ? "yes" : "NO", t.recovery_ms.size(), t.link_lost);
    std::printf("link recovery: median %.0f ms, max %.0f ms\n", median(t.recovery_ms),
                t.recovery_ms.empty() ? 0.0 : *std::max_element(t.recovery_ms.begin(), t.recovery_ms.end()));
    std::printf("kivrolink RSS: %lld KiB before, %lld KiB after; open file descriptors: %d before, %d after\n",
                static_cast<long long>(rss_before), static_cast<long long>(rss_after), files_before, files_after);
    std::printf("kivrolink ended with exit code %d\n", exit_code);
    // Recovery times are only printed; they do not decide the outcome.
    const bool good =
        link_back && t.lost == 0 && t.corrupted == 0 && t.half == 0 && t.unexpected == 0 && exit_code == 0;
    // The work folder is removed only when everything held, so a failed soak keeps it with the
    // program's output.
    if (good) fs::remove_all(work);
    else std::fprintf(stderr, "kept for a look: %s\n", work.c_str());
    return good ? 0 : 1;
}
