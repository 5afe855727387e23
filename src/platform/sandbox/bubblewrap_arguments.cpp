// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/sandbox/bubblewrap_arguments.h"

#include <algorithm>

#include "platform/child_process.h"

namespace kivro::platform::sandbox {

namespace {

// What programs load from /etc: the loader's cache, the alternatives' links,
// fonts (LibreOffice lays out pages even without a screen), LibreOffice's own
// settings, the time zone. Missing ones are left out.
const char* const kSystemFiles[] = {
    "/etc/ld.so.cache", "/etc/ld.so.conf", "/etc/ld.so.conf.d", "/etc/alternatives", "/etc/fonts",
    "/etc/libreoffice", "/etc/localtime",  "/etc/timezone",     "/var/cache/fontconfig",
};

// Returns the text after the last '/', or the whole path when there is none: "/a/b.txt" gives
// "b.txt".
std::string base_name(const std::string& path) {
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// True only for paths starting with "/usr/"; "/usr" alone is false.
bool under_usr(const std::string& path) { return path.rfind("/usr/", 0) == 0; }

}  // namespace

// Each read file gets its own folder, numbered from 1, so two files with the same name do not
// collide: file 0 "/home/x/a.txt" becomes "/input/1/a.txt".
std::string inside_path(std::size_t k, const std::string& path) {
    return "/input/" + std::to_string(k + 1) + "/" + base_name(path);
}

// Replaces every occurrence of kScratchFolder, scanning left to right and never rescanning
// inserted text. When find returns npos, substr appends the rest of the text and the loop returns.
std::string with_scratch(std::string_view text, std::string_view folder) {
    std::string out;
    for (std::size_t at = 0;;) {
        const auto found = text.find(kScratchFolder, at);
        out.append(text.substr(at, found - at));
        if (found == std::string_view::npos) return out;
        out.append(folder);
        at = found + kScratchFolder.size();
    }
}

// Bubblewrap applies its options in the order given, so all binds come before the final read-only
// remount of "/".
std::vector<std::string> bubblewrap_arguments(const SandboxedCall& call) {
    std::vector<std::string> a{"--unshare-all", "--die-with-parent", "--new-session", "--ro-bind", "/usr", "/usr"};
    for (const RootEntry& e : call.root) {
        // An entry without a link binds the host's top-level folder of that name read-only; an
        // entry with a link becomes a symlink instead.
        if (e.link.empty()) a.insert(a.end(), {"--ro-bind", "/" + e.name, "/" + e.name});
        else a.insert(a.end(), {"--symlink", e.link, "/" + e.name});
    }
    // The "-try" form skips files the host does not have.
    for (const char* file : kSystemFiles) a.insert(a.end(), {"--ro-bind-try", file, file});
    a.insert(a.end(), {"--proc", "/proc", "--dev", "/dev"});
    // Without a scratch folder the program gets an empty tmpfs; with one, the host folder is bound
    // writable.
    if (call.scratch.empty()) a.insert(a.end(), {"--tmpfs", std::string(kInsideScratch)});
    else a.insert(a.end(), {"--bind", call.scratch, std::string(kInsideScratch)});
    // A program of the user's own, outside the system, is there too.
    if (!under_usr(call.program)) a.insert(a.end(), {"--ro-bind", call.program, call.program});
    for (std::size_t k = 0; k < call.reads.size(); ++k)
        a.insert(a.end(), {"--ro-bind", call.reads[k], inside_path(k, call.reads[k])});
    // The root that bubblewrap made, with the folders for the files read.
    a.insert(a.end(), {"--remount-ro", "/"});

    const std::string scratch(kInsideScratch);
    a.insert(a.end(), {"--clearenv", "--setenv", "PATH", "/usr/bin:/bin", "--setenv", "HOME", scratch, "--setenv",
                       "TMPDIR", scratch});
    for (const std::string& entry : call.env) {
        const auto eq = entry.find('=');
        // Entries without '=', or with an empty name, are skipped.
        if (eq == std::string::npos || eq == 0) continue;
        a.insert(a.end(), {"--setenv", entry.substr(0, eq), with_scratch(entry.substr(eq + 1), scratch)});
    }
    a.insert(a.end(), {"--chdir", scratch, "--", call.program});
    // An argument equal to a read file becomes that file's inside path, using the first match. Any
    // other argument has the scratch folder substituted into it.
    for (const std::string& arg : call.arguments) {
        const auto read = std::find(call.reads.begin(), call.reads.end(), arg);
        a.push_back(read != call.reads.end() ? inside_path(static_cast<std::size_t>(read - call.reads.begin()), arg)
                                             : with_scratch(arg, scratch));
    }
    return a;
}

}  // namespace kivro::platform::sandbox
