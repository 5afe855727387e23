// SPDX-License-Identifier: GPL-3.0-or-later
// The kivro-sim script language: the commands, their checks and what they do.
// Each command's usage and help stand in its row of standard_commands(), and
// the options of the two send commands in document_option_help(); kivro-sim
// -h prints both.
#include "sim/script.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "charset/cp1252.h"
#include "sim/chords.h"
#include "sim/codes.h"
#include "sim/device_documents_out.h"

namespace kivro::sim {

namespace {

constexpr std::int64_t kMaxMs = 3'600'000;  // one hour: longer waits are typing errors
constexpr int kDefaultConnectMs = 30000;
// The highest byte index inside a block: the largest index that fault drop or corrupt accepts.
constexpr std::uint8_t kLastByteOfBlock = kDataBlock - 1;

using Args = std::vector<std::string>;

// The usage up to its first blank; a usage without a blank is its own name. For example, "connect
// [timeout_ms]" gives "connect".
std::string name_of(const std::string& usage) { return usage.substr(0, usage.find(' ')); }

// Between `required` and maxima.size() numbers, the i-th from 0 to maxima[i].
std::function<std::string(const Args&)> numbers(std::vector<std::int64_t> maxima, std::size_t required) {
    // The check counts the words first, then tests each against its own maximum. For example,
    // numbers({255, 255, 255}, 1) accepts one to three numbers of at most 255, and numbers({}, 0)
    // accepts only no arguments.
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
    // The parse is dereferenced unchecked. It relies on the command's check having accepted word i
    // with a maximum no larger than kMaxMs, and it gives fallback when an optional argument is
    // absent.
    return i < a.size() ? *parse_number(a[i], kMaxMs) : fallback;
}

std::string connect(ScriptContext& ctx, int timeout_ms) {
    Device& d = ctx.device;
    DeviceLink& l = d.link();
    // Whatever the PC sent while nobody listened belongs to attempts long over.
    l.discard_input();
    const std::int64_t deadline = l.now_ms() + timeout_ms;
    // Each failed accept_connection() is retried with only the time still left. Once that reaches
    // 0, the error names the whole timeout the caller gave.
    for (;;) {
        const std::int64_t left = deadline - l.now_ms();
        if (left <= 0) return "no connection from the PC within " + std::to_string(timeout_ms) + " ms";
        // A failed attempt (we came in halfway through one of the PC's) is
        // followed by the PC's next one.
        if (d.accept_connection(static_cast<int>(left))) {
            ctx.linked = true;
            return {};
        }
    }
}

// A key command is three stages: the block goes out, the PC acknowledges it, and the device serves
// the PC until its ready block, allowing up to 40000 ms. The first stage that fails names the
// error.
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

// The spoken items are consumed in order: each call moves next_spoken one on, so every expect step
// uses up exactly one item. On failure, out is left as it was.
std::string take_spoken(ScriptContext& ctx, const Spoken*& out) {
    const auto& spoken = ctx.device.spoken;
    if (ctx.next_spoken >= spoken.size()) return "nothing more was spoken";
    out = &spoken[ctx.next_spoken++];
    return {};
}

// Only clear stands alone. drop and corrupt take one byte index up to kLastByteOfBlock, and
// handshake takes one answer up to 255; numbers({max}, 1) on the rest means exactly one number.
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
        // clear resets every fault at once. Each other form sets only its own field and leaves
        // faults already set in place.
        f = Faults{};
    } else {
        // This relies on check_fault having accepted a[1].
        const int v = static_cast<int>(*parse_number(a[1], 255));
        if (what == "drop") f.drop_byte = v;
        if (what == "corrupt") f.corrupt_byte = v;
        if (what == "handshake") f.handshake_answer = v;
    }
    return {};
}


// --- documents ---------------------------------------------------------------

constexpr std::int64_t kMaxInt32 = 0x7FFFFFFF;
// 255 * 8 = 2040: b4 is one byte that counts units of 8 bytes.
constexpr std::size_t kMaxInfoBytes = 255 * 8;  // what b4 can announce alone

// The key=value options after the fixed arguments of send-document and send-text.
struct DocOptions {
    // The transparent comparator lets has() and number() look up a string_view without building a
    // string.
    std::map<std::string, std::string, std::less<>> values;
    std::vector<MarkerAt> markers;
    std::optional<char> eol;

    bool has(std::string_view key) const { return values.find(key) != values.end(); }
    // Both the lookup and the parse are dereferenced. Call it only for keys that are present and
    // whose values read_doc_options checked against a maximum no larger than kMaxInt32.
    std::int64_t number(std::string_view key) const { return *parse_number(values.find(key)->second, kMaxInt32); }
};

// The numeric options and their largest values; info, eol and marker are apart.
const std::map<std::string, std::int64_t, std::less<>>& numeric_options() {
    // The table is built once, on first use, and shared by the check and by apply_doc_options.
    static const std::map<std::string, std::int64_t, std::less<>> m{
        {"b4", 255},       {"b5", 255},           {"length", kMaxInt32},
        {"last-type", 255}, {"corrupt", kMaxInt32}, {"drop", kMaxInt32}, {"silent-after", kMaxInt32},
        {"silent-after-info", kMaxInt32}, {"refusal-ms", kMaxMs}};
    return m;
}

}  // namespace

const std::vector<DocumentOptionHelp>& document_option_help() {
    // The table is built once; it is kept by hand in step with read_doc_options and
    // numeric_options().
    static const std::vector<DocumentOptionHelp> help{
        {"info=<file>", "information data (a multiple of 8 bytes, at most 2040); b4 is its size / 8"},
        {"b4=<n> b5=<n>", "the header's information size fields as announced, whatever the data"},
        {"length=<n>", "the announced text length (else the stream's length)"},
        {"last-type=<t>", "type of the last text block (not 3)"},
        {"corrupt=<k>", "text block k (from 0) arrives with a bad checksum: the command succeeds when the PC took "
                        "the k blocks before it and refused that one"},
        {"drop=<k>", "text block k loses a byte on the way: the same as corrupt for the command"},
        {"silent-after=<k>", "the device falls silent after k text blocks; succeeds when the PC took them"},
        {"silent-after-info=<k>", "the same after k information blocks"},
        {"refusal-ms=<ms>", "after the last block, listen this long for a refusal reply, which fails the command"},
        {"eol=<c>", "send-text only: every character c of the text is a device line end (CR)"},
        {"marker=<before>:<code>", "send-text only: a marker (code 2 to 255) before the text's byte number <before> "
                                   "(from 0, in Windows-1252 bytes); any number of them"},
    };
    return help;
}

namespace {

// Reads the options from a[from] on. text_length: the Windows-1252 length of
// send-text's text (markers and eol are allowed only then).
std::string read_doc_options(const Args& a, std::size_t from, std::optional<std::size_t> text_length,
                             DocOptions& out) {
    for (std::size_t i = from; i < a.size(); ++i) {
        const std::string& w = a[i];
        const auto eq = w.find('=');
        // A word such as "=5", with an empty name, is refused like a word without '='.
        if (eq == std::string::npos || eq == 0) return "\"" + w + "\" is no option of the form name=value";
        const std::string key = w.substr(0, eq);
        const std::string value = w.substr(eq + 1);
        // Markers exist only for send-text. For send-document, "marker" falls through to "unknown
        // option". before may equal the text's length, placing a marker after the last byte.
        // Without a colon the code is absent and the option is refused. For example, "marker=5:7"
        // puts code 7 before byte 5.
        if (text_length && key == "marker") {
            const auto colon = value.find(':');
            const auto before = parse_number(value.substr(0, colon), static_cast<std::int64_t>(*text_length));
            const auto code =
                colon == std::string::npos ? std::nullopt : parse_number(value.substr(colon + 1), 255);
            if (!before || !code || *code < 2)
                return "marker=" + value + ": give <before>:<code>, before from 0 to " +
                       std::to_string(*text_length) + " (the text's length), code from 2 to 255";
            // Markers are gathered in a list, not in values, so they may repeat and escape the
            // "given twice" test.
            out.markers.push_back({static_cast<std::size_t>(*before), static_cast<std::uint8_t>(*code)});
            continue;
        }
        // eol is held in out.eol rather than in values, hence its own duplicate test.
        if (out.has(key) || (key == "eol" && out.eol)) return "option " + key + " given twice";
        if (text_length && key == "eol") {
            // Only one character from '!' to '~' is allowed, so a blank, a control character or a
            // multi-byte character is refused.
            if (value.size() != 1 || value[0] <= ' ' || value[0] > '~')
                return "eol=" + value + ": give one printable ASCII character";
            out.eol = value[0];
            continue;
        }
        // Only the file name is checked now; the file is read by apply_doc_options when the
        // command runs.
        if (key == "info") {
            if (value.empty()) return "info=: which file?";
        } else if (auto n = numeric_options().find(key); n != numeric_options().end()) {
            const auto v = parse_number(value, n->second);
            if (!v) return key + "=" + value + ": not a number from 0 to " + std::to_string(n->second);
            // last-type=3 is refused because type 3 announces that more text blocks follow.
            if (key == "last-type" && *v == 3) return "last-type=3: type 3 announces more text blocks";
        } else {
            return "unknown option \"" + key + "\"";
        }
        // The raw text is kept; number() parses it again when the options are applied.
        out.values.emplace(key, value);
    }
    // The bools add up as 0 or 1 each, so two of these fault options together are refused.
    const int faults = out.has("corrupt") + out.has("drop") + out.has("silent-after") + out.has("silent-after-info");
    if (faults > 1) return "give at most one of corrupt, drop, silent-after, silent-after-info";
    return {};
}

std::string check_send_document(const Args& a) {
    if (a.empty()) return "which file of device bytes?";
    DocOptions o;
    // The options are read only to check them; run_send_document reads them again.
    return read_doc_options(a, 1, std::nullopt, o);
}

// The text as Windows-1252 and back: unchanged when it holds only characters
// the device can get.
bool fits_cp1252(const std::string& utf8) { return charset::cp1252_to_utf8(charset::utf8_to_cp1252(utf8)) == utf8; }

std::string check_send_text(const Args& a) {
    if (a.empty()) return "which text?";
    if (!fits_cp1252(a[0])) return "the text holds characters that Windows-1252 lacks";
    DocOptions o;
    // The length is counted in Windows-1252 bytes, so marker positions are byte numbers of the
    // converted text.
    return read_doc_options(a, 1, charset::utf8_to_cp1252(a[0]).size(), o);
}

// Reading to the end sets failbit and eofbit, so only badbit marks a failed read; a file that
// cannot be opened fails at once.
bool read_whole_file(const std::string& path, Bytes& out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

bool write_whole_file(const std::filesystem::path& path, const Bytes& bytes) {
    // trunc replaces an existing file. close() runs before the test, so an error while flushing
    // also counts as a failure.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    out.close();
    return static_cast<bool>(out);
}

// Fills in what the options ask for; empty, or what went wrong.
std::string apply_doc_options(const DocOptions& o, OutgoingDocument& doc) {
    if (auto it = o.values.find("info"); it != o.values.end()) {
        if (!read_whole_file(it->second, doc.info)) return "cannot read the information data " + it->second;
        // Without b4=, b4 is derived from the data size. For example, 24 bytes give b4 = 3, while
        // 20 bytes or more than 2040 bytes are refused. With b4=, the data size is not checked.
        if (!o.has("b4")) {
            if (doc.info.size() % 8 != 0 || doc.info.size() > kMaxInfoBytes)
                return "information data of " + std::to_string(doc.info.size()) +
                       " bytes: without b4= it must be a multiple of 8 bytes, at most " +
                       std::to_string(kMaxInfoBytes);
            doc.b4 = static_cast<std::uint8_t>(doc.info.size() / 8);
        }
    }
    // This line follows the info block, so an explicit b4= wins over the size-derived value.
    if (o.has("b4")) doc.b4 = static_cast<std::uint8_t>(o.number("b4"));
    if (o.has("b5")) doc.b5 = static_cast<std::uint8_t>(o.number("b5"));
    if (o.has("length")) doc.announced = static_cast<std::int32_t>(o.number("length"));
    if (o.has("last-type")) doc.last_type = static_cast<std::uint8_t>(o.number("last-type"));
    if (o.has("corrupt")) doc.corrupt_text_block = static_cast<int>(o.number("corrupt"));
    if (o.has("drop")) doc.drop_text_block = static_cast<int>(o.number("drop"));
    if (o.has("silent-after")) doc.silent_after_text_blocks = static_cast<int>(o.number("silent-after"));
    if (o.has("silent-after-info")) doc.silent_after_info_blocks = static_cast<int>(o.number("silent-after-info"));
    if (o.has("refusal-ms")) doc.final_reply_ms = static_cast<int>(o.number("refusal-ms"));
    return {};
}

// Whether the PC's part went as the options say.
std::string judge_sending(const DocumentSendResult& r, const DocOptions& o) {
    // The opening block comes first, then the PC's reply to it, and only then how far the blocks
    // went.
    if (!r.opened) return "the PC did not acknowledge the opening block";
    if (!r.ready)
        return r.refused ? "the PC refused the document"
                         : "the PC answered the opening block with neither the ready nor the refusal reply";
    const std::string taken = "the PC took " + std::to_string(r.info_blocks) + " information and " +
                              std::to_string(r.text_blocks) + " text blocks";
    // A planned stop succeeds only when the transfer ended after exactly k blocks. A complete
    // document means the fault never struck, because block k did not exist. For example, with
    // corrupt=2 the command succeeds when the PC took text blocks 0 and 1 and refused block 2, so
    // text_blocks == 2.
    auto planned_stop = [&](const char* key, int blocks_done, const char* what) -> std::string {
        const auto k = o.number(key);
        if (r.complete) return std::string("the document went whole: it has no ") + what + " block " + std::to_string(k);
        if (blocks_done != k) return taken + ", not " + std::to_string(k);
        return {};
    };
    if (o.has("corrupt")) return planned_stop("corrupt", r.text_blocks, "text");
    if (o.has("drop")) return planned_stop("drop", r.text_blocks, "text");
    if (o.has("silent-after")) return planned_stop("silent-after", r.text_blocks, "text");
    if (o.has("silent-after-info")) return planned_stop("silent-after-info", r.info_blocks, "information");
    // Without a planned fault, the document must go whole and must not be refused after its last
    // block.
    if (!r.complete) return taken + ", then stopped acknowledging";
    if (r.refused_at_end) return "the PC refused the document after its last block";
    return {};
}

std::string send(ScriptContext& ctx, OutgoingDocument doc, const DocOptions& o) {
    // The options are applied before anything is sent, so an unreadable info file fails the
    // command without any traffic.
    if (std::string e = apply_doc_options(o, doc); !e.empty()) return e;
    return judge_sending(send_document(ctx.device, doc), o);
}

std::string run_send_document(ScriptContext& ctx, const Args& a) {
    DocOptions o;
    // The result is not checked here because the same arguments passed check_send_document when
    // the script was parsed.
    read_doc_options(a, 1, std::nullopt, o);
    OutgoingDocument doc;
    doc.text = stream_from_file(a[0]);
    if (!doc.text) return "cannot read the device bytes " + a[0];
    return send(ctx, std::move(doc), o);
}

std::string run_send_text(ScriptContext& ctx, const Args& a) {
    DocOptions o;
    read_doc_options(a, 1, charset::utf8_to_cp1252(a[0]).size(), o);
    std::string text = a[0];
    // eol is always a printable ASCII character, so replacing it with CR keeps the Windows-1252
    // length that the markers were checked against.
    if (o.eol) std::replace(text.begin(), text.end(), *o.eol, '\r');
    OutgoingDocument doc;
    doc.text = stream_from_bytes(device_stream_from_text(text, o.markers).bytes);
    return send(ctx, std::move(doc), o);
}

std::string run_save_received(ScriptContext& ctx, const Args& a) {
    namespace fs = std::filesystem;
    const fs::path folder = a[0];
    std::error_code ec;
    // An existing folder is no error for create_directories.
    fs::create_directories(folder, ec);
    if (ec) return "cannot create " + a[0] + ": " + ec.message();
    const auto& docs = ctx.documents_in.documents;
    // Each document k gives the files k+1 with .stream, .opening and .info. The first write that
    // fails ends the command, and files already written stay.
    for (std::size_t k = 0; k < docs.size(); ++k) {
        const std::string base = std::to_string(k + 1);
        for (const auto& [ext, bytes] : {std::pair<const char*, const Bytes*>{".stream", &docs[k].stream},
                                         {".opening", &docs[k].opening},
                                         {".info", &docs[k].info}}) {
            const fs::path p = folder / (base + ext);
            if (!write_whole_file(p, *bytes)) return "cannot write " + p.string();
        }
    }
    return {};
}

std::string run_expect_received(ScriptContext& ctx, const Args& a) {
    const DocumentsIn& in = ctx.documents_in;
    const auto want = static_cast<std::size_t>(*parse_number(a[0], kMaxInt32));
    // The count is compared first; completeness and blocks out of place are looked at only when
    // the count matches.
    if (in.documents.size() != want)
        return "the device took " + std::to_string(in.documents.size()) + " documents, not " + std::to_string(want) +
               " (and refused " + std::to_string(in.refusals) + ")";
    for (std::size_t k = 0; k < in.documents.size(); ++k)
        if (!in.documents[k].complete)
            return "document " + std::to_string(k + 1) + " is incomplete: its last text block never came";
    if (in.unexpected > 0) return std::to_string(in.unexpected) + " blocks came where the device did not expect them";
    return {};
}

}  // namespace

std::string keep_alive(ScriptContext& ctx) {
    // A ready block the PC does not acknowledge marks the link as lost.
    if (ctx.device.send_ready()) return {};
    ctx.linked = false;
    return "the PC did not acknowledge the ready block";
}

std::optional<std::int64_t> parse_number(std::string_view w, std::int64_t max) {
    int base = 10;
    // The 0x prefix counts only when something follows it. "0x" alone is read as decimal and fails
    // at the 'x', while "0x1F" gives 31.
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
    // A command added under a name already present replaces the earlier one.
    std::string name = name_of(c.usage);
    commands_[std::move(name)] = std::move(c);
}

const Command* CommandTable::find(std::string_view name) const {
    auto it = commands_.find(name);
    // The pointer points into the table and stays valid only while the table lives and no add()
    // replaces that entry.
    return it == commands_.end() ? nullptr : &it->second;
}

std::vector<std::string> CommandTable::names() const {
    std::vector<std::string> out;
    for (const auto& [name, c] : commands_) out.push_back(name);
    return out;
}

CommandTable standard_commands() {
    CommandTable t;
    // Every command that takes no arguments shares this check.
    auto none = numbers({}, 0);

    auto connect_cmd = [](const std::string& usage, const std::string& help, bool fresh) {
        // The same check and run serve three names. fresh clears every device fault before waiting
        // for the PC's handshake, and the timeout defaults to kDefaultConnectMs.
        return Command{usage, help, numbers({kMaxMs}, 0),
                       [fresh](ScriptContext& ctx, const Args& a) {
                           if (fresh) ctx.device.faults = Faults{};
                           return connect(ctx, static_cast<int>(num(a, 0, kDefaultConnectMs)));
                       },
                       true};
    };
    t.add(connect_cmd("connect [timeout_ms]",
                      "waits for the PC's connection handshake (the handshake mode is learned from the PC, unless set)",
                      false));
    // After a lost link: forget pending faults and wait for the PC's next handshake.
    t.add(connect_cmd("reconnect [timeout_ms]", "clears the faults and waits for the PC's next handshake", true));
    t.add(connect_cmd("repeat-connect [timeout_ms]", "the same as reconnect", true));

    t.add({"key <code> [flags] [extra]",
           "presses a key command given by its bytes: cell, flags (16 thumb, 1 blank), extra",
           numbers({255, 255, 255}, 1),
           [](ScriptContext& ctx, const Args& a) {
               // Only the code is required; flags and extra default to 0.
               return key(ctx, static_cast<std::uint8_t>(num(a, 0, 0)), static_cast<std::uint8_t>(num(a, 1, 0)),
                          static_cast<std::uint8_t>(num(a, 2, 0)));
           },
           true});

    // A chord by name, e.g. thumb+k, dot6, "dots 3 6" (quoted: it has blanks), k, none.
    t.add({"chord <name>", "presses a chord (below) and serves the PC until the command is done",
           [](const Args& a) -> std::string {
               // parse_chord throws std::invalid_argument on a bad name, and its message becomes
               // the check's error. The run step parses the name again, relying on this check.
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

    t.add({"idle <ms>", "waits, keeping the link alive with a ready block every second", numbers({kMaxMs}, 1),
           [](ScriptContext& ctx, const Args& a) -> std::string {
               DeviceLink& l = ctx.device.link();
               std::int64_t left = num(a, 0, 0);
               // A ready block about every second keeps the PC from giving the link up.
               for (; left >= kKeepAliveMs; left -= kKeepAliveMs) {
                   l.sleep_ms(kKeepAliveMs);
                   if (std::string e = keep_alive(ctx); !e.empty()) return e;
               }
               if (left > 0) l.sleep_ms(static_cast<int>(left));
               return {};
           },
           true});

    t.add({"ready", "sends a ready block", none,
           [](ScriptContext& ctx, const Args&) -> std::string {
               return ctx.device.send_ready() ? "" : "the PC did not acknowledge the ready block";
           },
           true});

    t.add({"longwait", "sends a long-wait block", none,
           [](ScriptContext& ctx, const Args&) -> std::string {
               return ctx.device.send_long_wait() ? "" : "the PC did not acknowledge the long-wait block";
           },
           true});

    t.add({"handshake software|hardware|pc",
           "sets the device's handshake; an offer of the other is answered with the device's own (pc: take the PC's)",
           [](const Args& a) -> std::string {
               return a.size() == 1 && (a[0] == "software" || a[0] == "hardware" || a[0] == "pc")
                          ? ""
                          : "give software, hardware or pc";
           },
           [](ScriptContext& ctx, const Args& a) -> std::string {
               // pc clears the setting, so the device takes the handshake the PC offers; the other
               // two fix the device's own.
               if (a[0] == "pc")
                   ctx.device.set_sw_hs.reset();
               else
                   ctx.device.set_sw_hs = a[0] == "software";
               return {};
           }});

    t.add({"replug <ms>",
           "the cable comes out for that long: the pseudo-terminal closes, a new one opens at the same --link path",
           numbers({kMaxMs}, 1), [](ScriptContext& ctx, const Args& a) -> std::string {
               // ctx.replug is empty for a link that cannot be unplugged. Otherwise the link is
               // marked lost before the wait, and replug's message is the result.
               if (!ctx.replug) return "this wire cannot be unplugged";
               ctx.linked = false;
               ctx.device.last_was_send = false;
               return ctx.replug(static_cast<int>(num(a, 0, 0)));
           }});

    t.add({"silent <ms>", "says nothing for that long (the PC gives the link up after about 4 s)", numbers({kMaxMs}, 1),
           [](ScriptContext& ctx, const Args& a) -> std::string {
               ctx.device.link().sleep_ms(static_cast<int>(num(a, 0, 0)));
               return {};
           }});

    t.add({"expect \"<text>\"", "the next spoken text must be exactly this",
           [](const Args& a) -> std::string { return a.size() == 1 ? "" : "give one text in double quotes"; },
           [](ScriptContext& ctx, const Args& a) -> std::string {
               const Spoken* s = nullptr;
               if (auto e = take_spoken(ctx, s); !e.empty()) return e + " (expected \"" + a[0] + "\")";
               // The comparison is exact and also requires a text item, so a spoken number never
               // matches.
               if (s->kind != Spoken::Kind::Text || s->text != a[0])
                   return "the device was to speak \"" + a[0] + "\", but got " + describe(*s);
               return {};
           }});

    t.add({"expect-number <n>", "the next spoken item must be this number", numbers({0x7FFFFFFF}, 1),
           [](ScriptContext& ctx, const Args& a) -> std::string {
               const Spoken* s = nullptr;
               if (auto e = take_spoken(ctx, s); !e.empty()) return e + " (expected the number " + a[0] + ")";
               // The PC's number must be a number item equal to want; a text that reads like the
               // number does not match.
               const std::int64_t want = *parse_number(a[0], 0x7FFFFFFF);
               if (s->kind != Spoken::Kind::Number || s->number != want)
                   return "the device was to speak the number " + std::to_string(want) + ", but got " + describe(*s);
               return {};
           }});

    t.add({"fault drop|corrupt <byte index> | fault handshake <answer> | fault clear",
           "drops or inverts byte i of the next block sent; a wrong handshake answer; no more faults", check_fault,
           run_fault});

    t.add({"speech-ms <ms>", "how long the device takes to speak each text", numbers({kMaxMs}, 1),
           [](ScriptContext& ctx, const Args& a) -> std::string {
               ctx.device.speech_ms = static_cast<int>(num(a, 0, 0));
               return {};
           }});

    // Documents.
    t.add({"memory <g> <o> <v>",
           "the memory report in bytes: free normal memory, fixed memory usable now, fixed memory a reorganisation "
           "adds; a document is taken while its announced length fits the memory of its mode, and uses it up",
           numbers({kMaxInt32, kMaxInt32, kMaxInt32}, 3), [](ScriptContext& ctx, const Args& a) -> std::string {
               DocumentsIn& in = ctx.documents_in;
               // The three values are stored as given; the document code uses them when it decides
               // whether to take a document.
               in.free_normal = static_cast<std::int32_t>(*parse_number(a[0], kMaxInt32));
               in.free_fixed = static_cast<std::int32_t>(*parse_number(a[1], kMaxInt32));
               in.reorganise_adds = static_cast<std::int32_t>(*parse_number(a[2], kMaxInt32));
               return {};
           }});
    t.add({"accept", "takes documents from the PC, as its memory allows", none,
           [](ScriptContext& ctx, const Args&) -> std::string {
               ctx.documents_in.refuse_all = false;
               return {};
           }});
    t.add({"refuse", "refuses every document from the PC", none, [](ScriptContext& ctx, const Args&) -> std::string {
               ctx.documents_in.refuse_all = true;
               return {};
           }});
    t.add({"reorganise-ms <ms>", "how long a reorganisation of the fixed memory takes", numbers({kMaxMs}, 1),
           [](ScriptContext& ctx, const Args& a) -> std::string {
               ctx.documents_in.reorganise_ms = static_cast<int>(num(a, 0, 0));
               return {};
           }});
    t.add(
        {"send-document <file> [info=<file>] [length=<n>] [b4=<n>] [b5=<n>] [last-type=<t>] [corrupt=<k>] "
         "[drop=<k>] [silent-after=<k>] [silent-after-info=<k>] [refusal-ms=<ms>]",
         "sends a document whose device byte stream is the file's content", check_send_document, run_send_document,
         true});
    t.add({"send-text \"<text>\" [eol=<c>] [marker=<before>:<code>]... [the options of send-document]",
           "sends a text as a document", check_send_text, run_send_text, true});
    t.add({"save-received <folder>",
           "writes the documents the device took into a folder (made when missing), numbered from 1: <n>.stream "
           "(device bytes, cut to the announced length), <n>.opening (bytes 0 to 65 of the opening block), <n>.info",
           [](const Args& a) -> std::string {
               if (a.size() != 1) return "give one folder";
               return a[0].empty() ? "the folder has no name" : "";
           },
           run_save_received});
    t.add({"expect-received <n>",
           "the device has taken exactly n documents, each one whole, and no block came out of place",
           numbers({kMaxInt32}, 1), run_expect_received});
    t.add({"expect-refusals <n>", "the device has refused exactly n documents", numbers({kMaxInt32}, 1),
           [](ScriptContext& ctx, const Args& a) -> std::string {
               const auto want = *parse_number(a[0], kMaxInt32);
               if (ctx.documents_in.refusals == want) return {};
               return "the device refused " + std::to_string(ctx.documents_in.refusals) + " documents, not " +
                      std::to_string(want);
           }});

    t.add({"note \"<text>\"", "prints the text as \"notiz: <text>\" (a demo's narration)",
           [](const Args& a) -> std::string { return a.size() == 1 ? "" : "give one text in double quotes"; },
           [](ScriptContext& ctx, const Args& a) -> std::string {
               if (ctx.on_note) ctx.on_note(a[0]);
               return {};
           }});

    t.add({"copy-fault corrupt|drop|silent <block>",
           "in the next document from the PC, the ack for block k (0 the opening block) goes out with a "
           "byte inverted or left out, or the device falls silent in its place (until reconnect or fault clear)",
           [](const Args& a) -> std::string {
               // Exactly two words are required: the fault, then a block number up to kMaxInt32,
               // which the run step dereferences unchecked.
               if (a.size() != 2) return "give the fault and the block number";
               if (a[0] != "corrupt" && a[0] != "drop" && a[0] != "silent") return "unknown fault \"" + a[0] + "\"";
               return parse_number(a[1], kMaxInt32) ? "" : "block " + a[1] + ": not a number";
           },
           [](ScriptContext& ctx, const Args& a) -> std::string {
               using F = DocumentsIn::CopyFault;
               DocumentsIn& in = ctx.documents_in;
               // Only corrupt and drop are tested, because the check allows silent as the only
               // other word.
               in.copy_fault = a[0] == "corrupt" ? F::CorruptAck : a[0] == "drop" ? F::DropAck : F::Silent;
               in.copy_fault_block = static_cast<int>(*parse_number(a[1], kMaxInt32));
               return {};
           }});

    t.add({"quit", "ends the device", none, [](ScriptContext& ctx, const Args&) -> std::string {
               // run_script stops after this step.
               ctx.quit = true;
               return {};
           }});
    return t;
}

std::string command_help(std::string_view name) {
    // The table is built on the first call and kept for later ones.
    static const CommandTable table = standard_commands();
    const Command* c = table.find(name);
    return c ? c->help : std::string();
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
            // After a closing quote, only a blank, '#' or the line's end may follow; "ab"c is
            // refused here.
            if (i < line.size() && !blank(line[i]) && line[i] != '#') {
                *error = "blank expected after the closing quote";
                return {};
            }
        } else {
            while (i < line.size() && !blank(line[i]) && line[i] != '#') {
                // A quote that does not start a word is an error, as in ab"c.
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
    // Nothing, with an empty error, means a blank or comment-only line that the caller skips.
    if (!error->empty() || words.empty()) return std::nullopt;
    Step s;
    s.line = line_number;
    std::size_t first = 0;
    // The word fails marks a step that must go wrong; the command follows it.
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
    // fails is accepted only before a command whose may_fail is set.
    if (s.must_fail && !c->may_fail) {
        *error = "fails: " + s.command + " cannot fail";
        return std::nullopt;
    }
    s.args.assign(words.begin() + static_cast<std::ptrdiff_t>(first) + 1, words.end());
    // The check runs at parse time, which is why the run functions may dereference parse results
    // unchecked.
    if (std::string why = c->check(s.args); !why.empty()) {
        *error = s.command + ": " + why + " (" + c->usage + ")";
        return std::nullopt;
    }
    return s;
}

ParseResult parse_script(std::string_view text, const CommandTable& table) {
    ParseResult r;
    int line_number = 0;
    // The line_number test lets empty text still pass through one empty line. A final newline adds
    // no extra line, because the loop ends once text is empty.
    while (!text.empty() || line_number == 0) {
        const std::size_t nl = text.find('\n');
        const std::string_view line = text.substr(0, nl);
        text = nl == std::string_view::npos ? std::string_view{} : text.substr(nl + 1);
        ++line_number;
        std::string error;
        if (auto s = parse_line(line, line_number, table, &error)) r.steps.push_back(std::move(*s));
        if (!error.empty()) {
            // A script with any bad line yields no steps at all, only the first error.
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
    // A command missing from the table can come only from steps parsed with a different table.
    std::string what = c ? c->run(ctx, step.args) : "unknown command";
    // An exchange that failed, on purpose or not, leaves the PC without its device.
    if (step.must_fail || (!what.empty() && c && c->may_fail)) ctx.linked = false;
    // fails turns the result around: success becomes the error, and any failure becomes success.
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
        // The step's result is returned on quit as well, so a quit ends the script as a success.
        if (!r.ok || ctx.quit) return r;
    }
    return {};
}

}  // namespace kivro::sim
