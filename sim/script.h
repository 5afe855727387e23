// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The simulator's script language: one command a line, words separated by
// blanks, texts in double quotes (\" and \\ inside), "#" starts a comment.
// A line may start with "fails": the command must then fail (to play a device
// that breaks the link on purpose). Every command is a row of a CommandTable,
// so more commands can be added without touching the parser.
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "sim/device.h"
#include "sim/device_documents_in.h"

namespace kivro::sim {

struct Step {
    int line = 0;
    std::string command;
    std::vector<std::string> args;  // quotes removed, escapes resolved
    bool must_fail = false;
};

// What a command works on while the script runs.
struct ScriptContext {
    explicit ScriptContext(Device& d) : device(d) { documents_in.install(d); }
    // The device keeps a handler pointing at documents_in.
    ScriptContext(const ScriptContext&) = delete;
    ScriptContext& operator=(const ScriptContext&) = delete;
    Device& device;
    // The device's side of documents from the PC: its memory report, whether it
    // takes documents, and every document it took.
    DocumentsIn documents_in;
    // The first spoken text (index into device.spoken) that no expect has taken yet.
    std::size_t next_spoken = 0;
    bool quit = false;
    // The connection handshake went through and no exchange has failed since.
    bool linked = false;
    // Where the note command's texts go (a demo's narration); nowhere if unset.
    std::function<void(const std::string&)> on_note;
    // Takes the device's cable out for `ms` milliseconds and puts it back in;
    // empty, or what went wrong. Unset where the wire cannot come and go.
    std::function<std::string(int ms)> replug;
};

// How often an idle device sends its ready block, so that the PC keeps the link.
inline constexpr int kKeepAliveMs = 1000;
// One ready block as an idle device sends it; empty, or what went wrong (the
// link then counts as lost).
std::string keep_alive(ScriptContext& ctx);

struct Command {
    // "key <code> [flags] [extra]": shown in error messages and by kivro-sim -h.
    std::string usage;
    // What it does, in one line (kivro-sim -h).
    std::string help;
    // Checks the arguments when the script is read: empty when they are fine,
    // else what is wrong.
    std::function<std::string(const std::vector<std::string>&)> check;
    // Runs the command: empty on success, else what went wrong.
    std::function<std::string(ScriptContext&, const std::vector<std::string>&)> run;
    // Whether "fails" may stand before it (exchanges with the PC only).
    bool may_fail = false;
};

class CommandTable {
public:
    // Adds (or replaces) a command; its name is the first word of `usage`.
    void add(Command c);
    const Command* find(std::string_view name) const;
    std::vector<std::string> names() const;

private:
    std::map<std::string, Command, std::less<>> commands_;
};

// Every command of the script language, each with its usage and help.
CommandTable standard_commands();
// The help of a command of the standard table; empty for a name it does not know.
std::string command_help(std::string_view name);
// The options of send-document and send-text, each with what it does (kivro-sim -h).
struct DocumentOptionHelp {
    const char* option;
    const char* help;
};
const std::vector<DocumentOptionHelp>& document_option_help();

// Splits one line into words; nothing for a blank or comment line. On a
// malformed line (unterminated text, a quote inside a word) *error says why.
std::vector<std::string> split_line(std::string_view line, std::string* error);

struct ParseResult {
    std::vector<Step> steps;
    std::string error;  // "line N: ..."; empty when the whole script is fine
    bool ok() const { return error.empty(); }
};

// Reads a line; nothing for a blank or comment line. `error` is set (without
// line number) when the line is not a valid command of the table.
std::optional<Step> parse_line(std::string_view line, int line_number, const CommandTable& table,
                               std::string* error);
ParseResult parse_script(std::string_view text, const CommandTable& table);

struct RunResult {
    bool ok = true;
    int line = 0;          // of the failed step
    std::string message;   // "line N: <command>: <what went wrong>"
};

// Runs one step; ok false when it did not do what the script asked.
RunResult run_step(const Step& step, const CommandTable& table, ScriptContext& ctx);
// Runs the steps in order up to the first failure or quit.
RunResult run_script(const std::vector<Step>& steps, const CommandTable& table, ScriptContext& ctx);

// Helpers for commands: a whole number from 0 to max, decimal or 0x-hex.
std::optional<std::int64_t> parse_number(std::string_view word, std::int64_t max);

}  // namespace kivro::sim
