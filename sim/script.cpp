#include "sim/script.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <stdexcept>

#include "sim/chords.h"

namespace kivro::sim {

namespace {

constexpr std::int64_t kMaxMs = 3'600'000;  // one hour: longer waits are typing errors
constexpr int kDefaultConnectMs = 30000;
constexpr int kKeepAliveMs = 1000;
constexpr std::uint8_t kLastByteOfBlock = 67;

using Args = std::vector<std::string>;

std::string name_of(const std::string& usage) { return usage.substr(0, usage.find(' ')); }

// Between `required` and maxima.size() numbers, the i-th from 0 to maxima[i].
std::function<std::string(const Args&)> numbers(std::vector<std::int64_t> maxima, std::size_t required) {
    return [maxima, required](const Args& a) -> std::string {
        if (a.size() < required) return "too few arguments";
        if (a.size() > maxima.size()) return "too many arguments";
        for (std::size_t i = 0; i < a.size(); ++i)
            if (!parse_number(a[i], maxima[i]))
                return "\"" + a[i] + "\" is not a number from 0 to " + std::to_string(maxima[i]);
        return {};
    };
}

std::int64_t num(const Args& a, std::size_t i, std::int64_t fallback) {
    return i < a.size() ? *parse_number(a[i], kMaxMs) : fallback;
}

std::string connect(ScriptContext& ctx, int timeout_ms) {
    Device& d = ctx.device;
    DeviceLink& l = d.link();
    // Whatever the PC sent while nobody listened belongs to attempts long over.
    l.discard_input();
    const std::int64_t deadline = l.now_ms() + timeout_ms;
    for (;;) {
        const std::int64_t left = deadline - l.now_ms();
        if (left <= 0) return "no connection from the PC within " + std::to_string(timeout_ms) + " ms";
        // A failed attempt (we came in halfway through one of the PC's) is
        // followed by the PC's next one.
        if (d.accept_connection(static_cast<int>(left))) return {};
    }
}

std::string key(ScriptContext& ctx, std::uint8_t code, std::uint8_t flags, std::uint8_t extra) {
    Device& d = ctx.device;
    if (!d.send_block(Device::key_block(code, flags, extra))) return "the PC did not take the key-command block";
    if (!d.expect_ack(d.byte_timeout_ms)) return "the PC did not acknowledge the key command";
    if (!d.serve_until_ready(40000)) return "the PC did not finish the command with the ready block";
    return {};
}

std::string describe(const Spoken& s) {
    return s.kind == Spoken::Kind::Number ? "the number " + std::to_string(s.number) : "\"" + s.text + "\"";
}

std::string take_spoken(ScriptContext& ctx, const Spoken*& out) {
    const auto& spoken = ctx.device.spoken;
    if (ctx.next_spoken >= spoken.size()) return "nothing more was spoken";
    out = &spoken[ctx.next_spoken++];
    return {};
}

std::string check_fault(const Args& a) {
    if (a.empty()) return "which fault?";
    const std::string& what = a[0];
    if (what == "clear") return a.size() == 1 ? std::string() : "too many arguments";
    const Args rest(a.begin() + 1, a.end());
    if (what == "drop" || what == "corrupt") return numbers({kLastByteOfBlock}, 1)(rest);
    if (what == "handshake") return numbers({255}, 1)(rest);
    return "unknown fault \"" + what + "\"";
}

std::string run_fault(ScriptContext& ctx, const Args& a) {
    Faults& f = ctx.device.faults;
    const std::string& what = a[0];
    if (what == "clear") {
        f = Faults{};
    } else {
        const int v = static_cast<int>(*parse_number(a[1], 255));
        if (what == "drop") f.drop_byte = v;
        if (what == "corrupt") f.corrupt_byte = v;
        if (what == "handshake") f.handshake_answer = v;
    }
    return {};
}

}  // namespace

std::optional<std::int64_t> parse_number(std::string_view w, std::int64_t max) {
    int base = 10;
    if (w.size() > 2 && w[0] == '0' && (w[1] == 'x' || w[1] == 'X')) {
        base = 16;
        w.remove_prefix(2);
    }
    // Digits only: no sign, no blanks.
    if (w.empty() || !std::isxdigit(static_cast<unsigned char>(w[0]))) return std::nullopt;
    std::int64_t v = 0;
    const auto [end, ec] = std::from_chars(w.data(), w.data() + w.size(), v, base);
    if (w.empty() || ec != std::errc{} || end != w.data() + w.size() || v < 0 || v > max) return std::nullopt;
    return v;
}

void CommandTable::add(Command c) {
    std::string name = name_of(c.usage);
    commands_[std::move(name)] = std::move(c);
}

const Command* CommandTable::find(std::string_view name) const {
    auto it = commands_.find(name);
    return it == commands_.end() ? nullptr : &it->second;
}

std::vector<std::string> CommandTable::names() const {
    std::vector<std::string> out;
    for (const auto& [name, c] : commands_) out.push_back(name);
    return out;
}

CommandTable standard_commands() {
    CommandTable t;
    auto none = numbers({}, 0);

    auto connect_cmd = [](const std::string& usage, bool fresh) {
        return Command{usage, numbers({kMaxMs}, 0),
                       [fresh](ScriptContext& ctx, const Args& a) {
                           if (fresh) ctx.device.faults = Faults{};
                           return connect(ctx, static_cast<int>(num(a, 0, kDefaultConnectMs)));
                       },
                       true};
    };
    t.add(connect_cmd("connect [timeout_ms]", false));
    // After a lost link: forget pending faults and wait for the PC's next handshake.
    t.add(connect_cmd("reconnect [timeout_ms]", true));
    t.add(connect_cmd("repeat-connect [timeout_ms]", true));

    t.add({"key <code> [flags] [extra]", numbers({255, 255, 255}, 1),
           [](ScriptContext& ctx, const Args& a) {
               return key(ctx, static_cast<std::uint8_t>(num(a, 0, 0)), static_cast<std::uint8_t>(num(a, 1, 0)),
                          static_cast<std::uint8_t>(num(a, 2, 0)));
           },
           true});

    // A chord by name, e.g. thumb+k, dot6, "dots 3 6" (quoted: it has blanks), k, none.
    t.add({"chord <name>",
           [](const Args& a) -> std::string {
               if (a.size() != 1) return "give one chord name (in double quotes when it has blanks)";
               try {
                   parse_chord(a[0]);
               } catch (const std::invalid_argument& e) {
                   return e.what();
               }
               return {};
           },
           [](ScriptContext& ctx, const Args& a) {
               const Chord c = parse_chord(a[0]);
               return key(ctx, c.code, c.flags, c.extra);
           },
           true});

    t.add({"idle <ms>", numbers({kMaxMs}, 1),
           [](ScriptContext& ctx, const Args& a) -> std::string {
               DeviceLink& l = ctx.device.link();
               std::int64_t left = num(a, 0, 0);
               // A ready block about every second keeps the PC from giving the link up.
               for (; left >= kKeepAliveMs; left -= kKeepAliveMs) {
                   l.sleep_ms(kKeepAliveMs);
                   if (!ctx.device.send_ready()) return "the PC did not acknowledge the ready block";
               }
               if (left > 0) l.sleep_ms(static_cast<int>(left));
               return {};
           },
           true});

    t.add({"ready", none,
           [](ScriptContext& ctx, const Args&) -> std::string {
               return ctx.device.send_ready() ? "" : "the PC did not acknowledge the ready block";
           },
           true});

    t.add({"longwait", none,
           [](ScriptContext& ctx, const Args&) -> std::string {
               return ctx.device.send_long_wait() ? "" : "the PC did not acknowledge the long-wait block";
           },
           true});

    t.add({"silent <ms>", numbers({kMaxMs}, 1),
           [](ScriptContext& ctx, const Args& a) -> std::string {
               ctx.device.link().sleep_ms(static_cast<int>(num(a, 0, 0)));
               return {};
           }});

    t.add({"expect \"<text>\"",
           [](const Args& a) -> std::string { return a.size() == 1 ? "" : "give one text in double quotes"; },
           [](ScriptContext& ctx, const Args& a) -> std::string {
               const Spoken* s = nullptr;
               if (auto e = take_spoken(ctx, s); !e.empty()) return e + " (expected \"" + a[0] + "\")";
               if (s->kind != Spoken::Kind::Text || s->text != a[0])
                   return "the device was to speak \"" + a[0] + "\", but got " + describe(*s);
               return {};
           }});

    t.add({"expect-number <n>", numbers({0x7FFFFFFF}, 1),
           [](ScriptContext& ctx, const Args& a) -> std::string {
               const Spoken* s = nullptr;
               if (auto e = take_spoken(ctx, s); !e.empty()) return e + " (expected the number " + a[0] + ")";
               const std::int64_t want = *parse_number(a[0], 0x7FFFFFFF);
               if (s->kind != Spoken::Kind::Number || s->number != want)
                   return "the device was to speak the number " + std::to_string(want) + ", but got " + describe(*s);
               return {};
           }});

    t.add({"fault drop|corrupt <byte index> | fault handshake <answer> | fault clear", check_fault, run_fault});

    t.add({"speech-ms <ms>", numbers({kMaxMs}, 1),
           [](ScriptContext& ctx, const Args& a) -> std::string {
               ctx.device.speech_ms = static_cast<int>(num(a, 0, 0));
               return {};
           }});

    t.add({"quit", none, [](ScriptContext& ctx, const Args&) -> std::string {
               ctx.quit = true;
               return {};
           }});
    return t;
}

std::vector<std::string> split_line(std::string_view line, std::string* error) {
    std::vector<std::string> words;
    std::size_t i = 0;
    auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r'; };
    while (i < line.size()) {
        if (blank(line[i])) {
            ++i;
            continue;
        }
        if (line[i] == '#') break;
        std::string w;
        if (line[i] == '"') {
            ++i;
            bool closed = false;
            while (i < line.size()) {
                char c = line[i++];
                if (c == '"') {
                    closed = true;
                    break;
                }
                if (c == '\\') {
                    if (i == line.size() || (line[i] != '"' && line[i] != '\\')) {
                        *error = "only \\\" and \\\\ may follow a backslash";
                        return {};
                    }
                    c = line[i++];
                }
                w.push_back(c);
            }
            if (!closed) {
                *error = "text without closing quote";
                return {};
            }
            if (i < line.size() && !blank(line[i]) && line[i] != '#') {
                *error = "blank expected after the closing quote";
                return {};
            }
        } else {
            while (i < line.size() && !blank(line[i]) && line[i] != '#') {
                if (line[i] == '"') {
                    *error = "quote inside a word";
                    return {};
                }
                w.push_back(line[i++]);
            }
        }
        words.push_back(std::move(w));
    }
    return words;
}

std::optional<Step> parse_line(std::string_view line, int line_number, const CommandTable& table,
                               std::string* error) {
    error->clear();
    std::vector<std::string> words = split_line(line, error);
    if (!error->empty() || words.empty()) return std::nullopt;
    Step s;
    s.line = line_number;
    std::size_t first = 0;
    if (words[0] == "fails") {
        s.must_fail = true;
        first = 1;
        if (words.size() == 1) {
            *error = "fails: which command?";
            return std::nullopt;
        }
    }
    s.command = words[first];
    const Command* c = table.find(s.command);
    if (!c) {
        *error = "unknown command \"" + s.command + "\"";
        return std::nullopt;
    }
    if (s.must_fail && !c->may_fail) {
        *error = "fails: " + s.command + " cannot fail";
        return std::nullopt;
    }
    s.args.assign(words.begin() + static_cast<std::ptrdiff_t>(first) + 1, words.end());
    if (std::string why = c->check(s.args); !why.empty()) {
        *error = s.command + ": " + why + " (" + c->usage + ")";
        return std::nullopt;
    }
    return s;
}

ParseResult parse_script(std::string_view text, const CommandTable& table) {
    ParseResult r;
    int line_number = 0;
    while (!text.empty() || line_number == 0) {
        const std::size_t nl = text.find('\n');
        const std::string_view line = text.substr(0, nl);
        text = nl == std::string_view::npos ? std::string_view{} : text.substr(nl + 1);
        ++line_number;
        std::string error;
        if (auto s = parse_line(line, line_number, table, &error)) r.steps.push_back(std::move(*s));
        if (!error.empty()) {
            r.steps.clear();
            r.error = "line " + std::to_string(line_number) + ": " + error;
            return r;
        }
    }
    return r;
}

RunResult run_step(const Step& step, const CommandTable& table, ScriptContext& ctx) {
    RunResult r;
    const Command* c = table.find(step.command);
    std::string what = c ? c->run(ctx, step.args) : "unknown command";
    if (step.must_fail) what = what.empty() ? "succeeded, but was to fail" : std::string();
    if (!what.empty()) {
        r.ok = false;
        r.line = step.line;
        r.message = "line " + std::to_string(step.line) + ": " + step.command + ": " + what;
    }
    return r;
}

RunResult run_script(const std::vector<Step>& steps, const CommandTable& table, ScriptContext& ctx) {
    for (const Step& s : steps) {
        RunResult r = run_step(s, table, ctx);
        if (!r.ok || ctx.quit) return r;
    }
    return {};
}

}  // namespace kivro::sim
