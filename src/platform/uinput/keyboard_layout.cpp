// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/uinput/keyboard_layout.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <vector>

// The program's own environment, handed unchanged to the spawned command.
extern char** environ;

namespace kivro::platform::uinput {
namespace {

// The result is a view into s, so it lives only as long as the text it came from. A string of
// blanks alone gives an empty view.
std::string_view trim(std::string_view s) {
    const auto first = s.find_first_not_of(" \t\r\n");
    if (first == std::string_view::npos) return {};
    const auto last = s.find_last_not_of(" \t\r\n");
    return s.substr(first, last - first + 1);
}

// Removes one pair of matching quotes after trimming: 'de' gives de, while a value opening with
// one kind of quote and closing with the other stays as it is.
std::string_view unquote(std::string_view s) {
    s = trim(s);
    if (s.size() >= 2 && (s.front() == '"' || s.front() == '\'') && s.back() == s.front()) s = s.substr(1, s.size() - 2);
    return s;
}

// "de,us" gives "de". With no comma, find returns npos and substr takes the whole text.
std::string first_of_list(std::string_view list) { return std::string(trim(list.substr(0, list.find(',')))); }

// A final newline adds no empty line. A "\r" stays on the line until trim removes it.
std::vector<std::string_view> lines_of(std::string_view text) {
    std::vector<std::string_view> lines;
    while (!text.empty()) {
        const auto end = text.find('\n');
        lines.push_back(text.substr(0, end));
        if (end == std::string_view::npos) break;
        text.remove_prefix(end + 1);
    }
    return lines;
}

// An empty layout means nothing was found, so each parser returns no layout rather than an empty
// one.
std::optional<XkbLayout> named(std::string layout, std::string variant) {
    if (layout.empty()) return std::nullopt;
    return XkbLayout{std::move(layout), std::move(variant)};
}

// A file that cannot be opened reads as empty text, which every parser turns into no layout.
std::string read_file(const std::string& path) {
    std::ifstream in(path);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// A program's standard output; empty when it cannot run or takes longer than
// two seconds (it is then ended).
std::string output_of(const std::vector<std::string>& argv) {
    // O_CLOEXEC keeps both pipe ends out of the child, except the copy dup2 puts on its standard
    // output. Standard error goes to /dev/null. The write end is closed here at once, so read
    // returns 0 as soon as the child has ended.
    int pipe_fds[2];
    if (::pipe2(pipe_fds, O_CLOEXEC) != 0) return {};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipe_fds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    pid_t pid = -1;
    const int rc = ::posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipe_fds[1]);
    std::string out;
    if (rc == 0) {
        pollfd p{pipe_fds[0], POLLIN, 0};
        char buf[4096];
        // Each poll waits up to 2000 ms for more, so two silent seconds at any point end the
        // reading. The child is then killed before waitpid, so waitpid cannot hang on it.
        while (::poll(&p, 1, 2000) > 0) {
            const ssize_t n = ::read(pipe_fds[0], buf, sizeof buf);
            if (n <= 0) break;
            out.append(buf, static_cast<std::size_t>(n));
        }
        ::kill(pid, SIGKILL);  // gone already unless it hung
        ::waitpid(pid, nullptr, 0);
    }
    ::close(pipe_fds[0]);
    return out;
}

// Only whole entries match: "GNOME" is found in "ubuntu:GNOME" but not in "GNOME-Classic".
bool contains(std::string_view desktops, std::string_view name) {
    // A colon-separated list, e.g. "ubuntu:GNOME".
    while (!desktops.empty()) {
        const auto end = desktops.find(':');
        if (desktops.substr(0, end) == name) return true;
        if (end == std::string_view::npos) break;
        desktops.remove_prefix(end + 1);
    }
    return false;
}

}  // namespace

// The first xkb pair wins. For [('ibus', 'mozc'), ('xkb', 'de+nodeadkeys')], the ibus pair is
// skipped and the result is layout de with variant nodeadkeys. Each pair runs from a '(' to the
// next ')', and a '(' that is never closed ends the scan.
std::optional<XkbLayout> layout_from_gnome_sources(std::string_view text) {
    // Each source is a pair ('xkb', 'layout+variant'); other kinds ('ibus'
    // input methods) have no layout of their own and are passed over.
    std::size_t pos = 0;
    while ((pos = text.find('(', pos)) != std::string_view::npos) {
        const auto close = text.find(')', pos);
        if (close == std::string_view::npos) break;
        const std::string_view pair = text.substr(pos + 1, close - pos - 1);
        pos = close;
        const auto comma = pair.find(',');
        if (comma == std::string_view::npos || unquote(pair.substr(0, comma)) != "xkb") continue;
        const std::string_view id = unquote(pair.substr(comma + 1));
        const auto plus = id.find('+');
        if (plus == std::string_view::npos) return named(std::string(id), "");
        return named(std::string(id.substr(0, plus)), std::string(id.substr(plus + 1)));
    }
    return std::nullopt;
}

// Keys count only inside the [Layout] section, and any other section header ends it. A later
// repeat of a key overwrites an earlier one. For example, LayoutList=de,us with
// VariantList=nodeadkeys and Use=true gives de with nodeadkeys.
std::optional<XkbLayout> layout_from_kxkbrc(std::string_view text) {
    bool in_layout = false;
    bool used = false;
    std::string layouts, variants;
    for (std::string_view line : lines_of(text)) {
        line = trim(line);
        if (line.starts_with('[')) {
            in_layout = line == "[Layout]";
            continue;
        }
        if (!in_layout) continue;
        const auto eq = line.find('=');
        if (eq == std::string_view::npos) continue;
        const std::string_view key = trim(line.substr(0, eq));
        const std::string_view value = trim(line.substr(eq + 1));
        if (key == "LayoutList") layouts = first_of_list(value);
        if (key == "VariantList") variants = first_of_list(value);
        if (key == "Use") used = value == "true";
    }
    // Without Use=true KDE leaves the layout to the system.
    if (!used) return std::nullopt;
    return named(layouts, variants);
}

// Reads lines such as Option "XkbLayout" "de,us". After Option, the name must start with a quote.
// The text after the name's closing quote is unquoted and cut to its first entry, and lines
// starting with '#' are skipped.
std::optional<XkbLayout> layout_from_xorg_conf(std::string_view text) {
    std::string layout, variant;
    for (std::string_view line : lines_of(text)) {
        line = trim(line);
        if (line.starts_with('#') || !line.starts_with("Option")) continue;
        line = trim(line.substr(6));
        const auto name_end = line.find('"', 1);
        if (!line.starts_with('"') || name_end == std::string_view::npos) continue;
        const std::string_view option = line.substr(1, name_end - 1);
        const std::string value = first_of_list(unquote(line.substr(name_end + 1)));
        if (option == "XkbLayout") layout = value;
        if (option == "XkbVariant") variant = value;
    }
    return named(layout, variant);
}

// Reads KEY=value lines: XKBLAYOUT="de" together with XKBVARIANT="" gives de with no variant. The
// last of a repeated key wins.
std::optional<XkbLayout> layout_from_default_keyboard(std::string_view text) {
    std::string layout, variant;
    for (std::string_view line : lines_of(text)) {
        line = trim(line);
        const auto eq = line.find('=');
        if (line.starts_with('#') || eq == std::string_view::npos) continue;
        const std::string_view key = trim(line.substr(0, eq));
        const std::string value = first_of_list(unquote(line.substr(eq + 1)));
        if (key == "XKBLAYOUT") layout = value;
        if (key == "XKBVARIANT") variant = value;
    }
    return named(layout, variant);
}

// An empty XDG_CONFIG_HOME counts as unset and falls back to $HOME/.config; with neither set,
// config_home stays empty and KDE is not asked. gnome_sources is a function, so gsettings runs
// only when find_layout reaches GNOME.
LayoutPlaces LayoutPlaces::of_this_session() {
    LayoutPlaces p;
    if (const char* d = std::getenv("XDG_CURRENT_DESKTOP")) p.desktop = d;
    if (const char* c = std::getenv("XDG_CONFIG_HOME"); c && *c)
        p.config_home = c;
    else if (const char* h = std::getenv("HOME"))
        p.config_home = std::string(h) + "/.config";
    p.gnome_sources = [] { return output_of({"gsettings", "get", "org.gnome.desktop.input-sources", "sources"}); };
    return p;
}

// Layout de with variant nodeadkeys from GNOME gives "Tastaturbelegung de(nodeadkeys) aus GNOME";
// an empty variant or source leaves its part out.
std::string layout_text(const XkbLayout& layout, const std::string& source) {
    return "Tastaturbelegung " + layout.layout + (layout.variant.empty() ? "" : "(" + layout.variant + ")") +
           (source.empty() ? "" : " aus " + source);
}

// The first source that names a layout wins: the settings' own layout first; then GNOME and KDE,
// but only when XDG_CURRENT_DESKTOP lists them; then the two system files under system_root; and
// last us with no variant. The second value says which source it was.
FoundLayout find_layout(const LayoutPlaces& places, const XkbLayout& from_settings) {
    if (!from_settings.layout.empty()) return {from_settings, "INI"};
    if (contains(places.desktop, "GNOME") && places.gnome_sources)
        if (auto l = layout_from_gnome_sources(places.gnome_sources())) return {*l, "GNOME"};
    if (contains(places.desktop, "KDE") && !places.config_home.empty())
        if (auto l = layout_from_kxkbrc(read_file(places.config_home + "/kxkbrc"))) return {*l, "KDE"};
    // One slash comes before etc whether system_root ends in one or not: "/" gives "/etc", "/x"
    // gives "/x/etc", and an empty root gives "/etc".
    const std::string etc = places.system_root + (places.system_root.ends_with('/') ? "" : "/") + "etc";
    if (auto l = layout_from_xorg_conf(read_file(etc + "/X11/xorg.conf.d/00-keyboard.conf"))) return {*l, "localed"};
    if (auto l = layout_from_default_keyboard(read_file(etc + "/default/keyboard"))) return {*l, "/etc/default/keyboard"};
    return {{"us", ""}, "Vorgabe"};
}

}  // namespace kivro::platform::uinput
