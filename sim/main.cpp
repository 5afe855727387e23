// SPDX-License-Identifier: GPL-3.0-or-later
// kivro-sim: plays the kivro on a pseudo-terminal, driven by a script.
//
//   kivro-sim [--link PATH] [--speak | --speak-to FILE.wav] [-v] [-t] [SCRIPT | -]
//
// Prints "pty: /dev/pts/N" (the path the PC opens) on its first line, then
// every text the device is asked to speak: "spricht: <text>" or
// "spricht Zahl: <n>"; with --speak it also says them aloud (--speak-to: into
// one WAV file). The device takes
// documents from the PC as its script's memory, accept and refuse commands
// say, and sends its own with send-document and send-text (the commands:
// sim/script.cpp, or kivro-sim -h). Exit code 0 when the script ran through,
// 1 when a step failed, 2 when the script or the command line is wrong or no
// pseudo-terminal could be had.
//
// Without a script file the lines of standard input run as they come. While
// it waits for the next one the device keeps the link alive as an idle device
// does, so a person can stop typing for as long as they like; at a terminal a
// wrong line or a failed step is reported and the device goes on.
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

#include "kivro_version.h"
#include "sim/chords.h"
#include "sim/device.h"
#include "sim/input_lines.h"
#include "sim/pty_link.h"
#include "sim/script.h"
#include "sim/signal_deadline_timer.h"
#include "sim/speaker.h"

namespace {

using namespace kivro::sim;

char g_link_path[4096];  // the symlink to remove when we are stopped

void remove_link() {
    if (g_link_path[0]) ::unlink(g_link_path);
}

// Prints and flushes at once. The link's deadline signal waits meanwhile: a
// write into a full pipe or a slow terminal cut short by it would lose the text.
[[gnu::format(printf, 2, 3)]] void print(std::FILE* to, const char* format, ...) {
    const HoldDeadlineSignal held;
    va_list args;
    va_start(args, format);
    std::vfprintf(to, format, args);
    va_end(args);
    std::fflush(to);
}

extern "C" void on_stop_signal(int sig) {
    remove_link();
    ::_exit(128 + sig);
}

void print_usage(const CommandTable& table, std::FILE* to) {
    std::fputs(
        "usage: kivro-sim [--link PATH] [--speak | --speak-to FILE.wav] [-v] [-t] [SCRIPT | -]\n"
        "  Plays the kivro on a pseudo-terminal; without SCRIPT the commands come from standard\n"
        "  input, one a line, and the device keeps the link alive while it waits for the next.\n"
        "  --link PATH  makes PATH a symlink to the pseudo-terminal (e.g. /tmp/kivro-com1)\n"
        "  --speak      says every text aloud with espeak-ng's German voice\n"
        "  --speak-to FILE.wav\n"
        "               says them into FILE.wav instead, one after the other\n"
        "  -v           reports every step on standard error\n"
        "  -t           reports how long every step took on standard error\n"
        "  -h, --help   shows this help\n"
        "  --version    shows the version and ends\n"
        "\nscript commands (\"fails\" before an exchange with the PC: it must fail):\n",
        to);
    for (const std::string& name : table.names())
        std::fprintf(to, "  %s\n      %s\n", table.find(name)->usage.c_str(), table.find(name)->help.c_str());
    std::fputs("\noptions of send-document and send-text (files relative to the working folder; an option with\n"
               "blanks is quoted whole; without a fault the command succeeds when the PC took every block):\n",
               to);
    for (const DocumentOptionHelp& o : document_option_help()) std::fprintf(to, "  %-22s %s\n", o.option, o.help);
    std::fputs("\nchords (chord <name>; parts joined by \"+\": thumb, blank, dotN, \"dots 3 6\", a character,\n"
               "char:<any character>, cell:<n>) and what each does on the PC:\n",
               to);
    for (const CommandChord& c : command_chords()) {
        const std::string name = std::string_view(c.name).find(' ') == std::string_view::npos
                                     ? c.name
                                     : "\"" + std::string(c.name) + "\"";
        std::fprintf(to, "  %-18s %s\n", name.c_str(), c.on_the_pc);
    }
}

// Points `path` at `target`; replaces an older symlink, never another file.
bool make_link(const std::string& path, const std::string& target) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) == 0) {
        if (!S_ISLNK(st.st_mode)) {
            print(stderr, "kivro-sim: %s exists and is not a symlink\n", path.c_str());
            return false;
        }
        ::unlink(path.c_str());
    }
    if (::symlink(target.c_str(), path.c_str()) != 0) {
        print(stderr, "kivro-sim: symlink %s: %s\n", path.c_str(), std::strerror(errno));
        return false;
    }
    std::snprintf(g_link_path, sizeof g_link_path, "%s", path.c_str());
    return true;
}

void print_spoken(const Spoken& s) {
    if (s.kind == Spoken::Kind::Number)
        print(stdout, "spricht Zahl: %d\n", s.number);
    else
        print(stdout, "spricht: %s\n", s.text.c_str());
}

int report(const RunResult& r) {
    if (r.ok) return 0;
    print(stderr, "kivro-sim: %s\n", r.message.c_str());
    return 1;
}

// Runs the lines of standard input as they come.
int run_input_lines(ScriptContext& ctx, const CommandTable& table, const std::function<RunResult(const Step&)>& step) {
    // A person at a terminal gets a message for a typing error or a failed
    // step and goes on; a program feeding the device ends it, as a script does.
    const bool person = ::isatty(STDIN_FILENO) == 1;
    InputLines input(STDIN_FILENO);
    std::string line, error;
    for (int n = 1; !ctx.quit;) {
        switch (input.next(line, ctx.linked ? kKeepAliveMs : -1)) {
            case InputLines::Got::End: return 0;
            case InputLines::Got::Timeout:
                if (std::string e = keep_alive(ctx); !e.empty())
                    print(stderr, "kivro-sim: link lost: %s (reconnect waits for the PC)\n", e.c_str());
                continue;
            case InputLines::Got::Line: break;
        }
        auto s = parse_line(line, n, table, &error);
        ++n;
        if (!error.empty()) {
            print(stderr, "kivro-sim: line %d: %s\n", n - 1, error.c_str());
            if (person) continue;
            return 2;
        }
        if (!s) continue;
        const RunResult r = step(*s);
        if (!r.ok) {
            if (!person) return report(r);
            print(stderr, "kivro-sim: %s\n", r.message.c_str());
        }
    }
    return 0;
}

int run(int argc, char** argv) {
    const CommandTable table = standard_commands();
    std::string link_path, script_path;
    bool verbose = false, speak = false, times = false;
    std::string speak_to;
    // A wrong option is named in one line; the whole help is one -h away.
    const auto wrong = [](const std::string& what) {
        print(stderr, "kivro-sim: %s\nkivro-sim -h shows every option and command.\n", what.c_str());
        return 2;
    };
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--link" || a == "--speak-to") {
            if (i + 1 >= argc) return wrong(a + (a == "--link" ? " needs a path" : " needs a file name"));
            (a == "--link" ? link_path : speak_to) = argv[++i];
        } else if (a == "-v") {
            verbose = true;
        } else if (a == "-t") {
            times = true;
        } else if (a == "--speak") {
            speak = true;
        } else if (a == "-h" || a == "--help") {
            print_usage(table, stdout);
            return 0;
        } else if (a == "--version") {
            print(stdout, "kivro-sim %s\n", kivro::kProgramVersion);
            return 0;
        } else if (a == "-" || a.empty() || a[0] != '-') {
            if (!script_path.empty()) return wrong("one script only, not also " + a);
            script_path = a;
        } else {
            return wrong("unknown option " + a);
        }
    }

    // A script file is checked whole before anything runs.
    ParseResult parsed;
    const bool from_stdin = script_path.empty() || script_path == "-";
    if (!from_stdin) {
        std::ifstream in(script_path, std::ios::binary);
        if (!in) {
            std::fprintf(stderr, "kivro-sim: cannot read %s\n", script_path.c_str());
            return 2;
        }
        std::stringstream text;
        text << in.rdbuf();
        parsed = parse_script(text.str(), table);
        if (!parsed.ok()) {
            std::fprintf(stderr, "kivro-sim: %s: %s\n", script_path.c_str(), parsed.error.c_str());
            return 2;
        }
    }

    std::string error;
    auto link = PtyLink::create(&error);
    if (!link) {
        std::fprintf(stderr, "kivro-sim: no pseudo-terminal: %s\n", error.c_str());
        return 2;
    }
    if (!link_path.empty() && !make_link(link_path, link->slave_path())) return 2;
    // Both lines in one write: whoever reads the first finds the second there too.
    const std::string link_line = link_path.empty() ? "" : "link: " + link_path + "\n";
    print(stdout, "pty: %s\n%s", link->slave_path().c_str(), link_line.c_str());

    Device device(*link);
    Speaker speaker;
    if (!speak_to.empty()) {
        speaker.write_to(speak_to);
        speak = true;
    }
    // Called between the device's two acknowledgements of a speech block: the
    // second one ("finished speaking") waits until the text has been said.
    device.on_spoken = [&](const Spoken& s) {
        print_spoken(s);
        if (speak) speaker.say(s.kind == Spoken::Kind::Number ? std::to_string(s.number) : s.text);
    };
    ScriptContext ctx(device);
    ctx.on_note = [](const std::string& text) { print(stdout, "notiz: %s\n", text.c_str()); };
    ctx.replug = [&](int ms) -> std::string {
        link->unplug();
        remove_link();
        link->sleep_ms(ms);
        std::string why;
        if (!link->plug(&why)) return "no pseudo-terminal: " + why;
        if (!link_path.empty() && !make_link(link_path, link->slave_path())) return "cannot make " + link_path;
        print(stdout, "pty: %s\n", link->slave_path().c_str());
        return {};
    };
    auto step = [&](const Step& s) {
        if (verbose) print(stderr, "kivro-sim: line %d: %s\n", s.line, s.command.c_str());
        const auto t0 = std::chrono::steady_clock::now();
        RunResult r = run_step(s, table, ctx);
        if (times)
            print(stderr, "kivro-sim: %.6f s for line %d: %s\n",
                  std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count(), s.line,
                  s.command.c_str());
        return r;
    };

    if (!from_stdin) {
        for (const Step& s : parsed.steps) {
            const RunResult r = step(s);
            if (!r.ok || ctx.quit) return report(r);
        }
        return 0;
    }
    return run_input_lines(ctx, table, step);
}

}  // namespace

int main(int argc, char** argv) {
    std::signal(SIGPIPE, SIG_IGN);  // a reader that went away must not kill the device mid-block
    for (int sig : {SIGINT, SIGTERM, SIGHUP}) std::signal(sig, on_stop_signal);
    const int rc = run(argc, argv);
    remove_link();
    return rc;
}
