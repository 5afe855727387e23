// SPDX-License-Identifier: GPL-3.0-or-later
#include "transfer/document_converter.h"

#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>

#include "charset/plain_forms.h"
#include "phrases/phrases.h"
#include "transfer/html_noscript.h"
#include "transfer/libreoffice_run.h"
#include "transfer/page_furniture.h"
#include "transfer/rtf_fallbacks.h"

namespace kivro::transfer {

namespace {

using platform::ChildEnd;
using platform::ChildResult;

// Pandoc's runtime takes its text encoding from the locale; the program may
// run in the C locale.
const std::vector<std::string> kUtf8Locale{"LC_ALL=C.UTF-8"};

std::string_view pandoc_reader(DocumentFormat format) {
    switch (format) {
        case DocumentFormat::Docx: return "docx";
        case DocumentFormat::Odt: return "odt";
        case DocumentFormat::Epub: return "epub";
        case DocumentFormat::Html: return "html";
        case DocumentFormat::Rtf: return "rtf";
        case DocumentFormat::Markdown: return "markdown";
        default: return {};
    }
}

ConvertedText failed(ConversionFailure failure, std::string detail) {
    ConvertedText t;
    t.failure = failure;
    t.reason = std::string(spoken_failure(failure)) + ": " + detail;
    return t;
}

std::string first_line(std::string_view text) {
    const auto start = text.find_first_not_of(" \t\r\n");
    if (start == std::string_view::npos) return {};
    text = text.substr(start);
    std::string line(text.substr(0, text.find_first_of("\r\n")));
    if (line.size() > 120) line = line.substr(0, 117) + "...";
    return line;
}

bool mentions(std::string_view text, std::string_view word) { return text.find(word) != std::string_view::npos; }

std::string mib(std::uint64_t bytes) { return std::to_string(bytes >> 20) + " MiB"; }

// Why a converter's run gave no text, when it was not the document's fault.
ConvertedText run_failure(std::string_view program, const ChildResult& r, const platform::ChildLimits& limits) {
    const std::string name(program == "soffice" ? "LibreOffice" : program);
    switch (r.end) {
        case ChildEnd::NotStarted:
            return failed(ConversionFailure::Impossible,
                          name + " ist nicht installiert (Paket " + std::string(package_of(program)) + ")");
        case ChildEnd::TimedOut:
            return failed(ConversionFailure::Impossible,
                          name + " nach " + std::to_string(limits.time.count() / 1000) + " s abgebrochen");
        case ChildEnd::TooMuchOutput:
            return failed(ConversionFailure::Impossible, "Text von " + name + " größer als " + mib(limits.output_bytes));
        case ChildEnd::Stopped: return failed(ConversionFailure::Impossible, name + " abgebrochen");
        case ChildEnd::Crashed: {
            std::string why = name + " abgestürzt (Signal " + std::to_string(r.signal) + ")";
            if (mentions(r.errors, "memory") || mentions(r.errors, "Heap") || mentions(r.errors, "heap"))
                why = name + " hat die Speichergrenze von " + mib(limits.memory_bytes) + " erreicht";
            return failed(ConversionFailure::Impossible, why);
        }
        case ChildEnd::Exited: break;
    }
    std::string why = name + " meldet Fehler " + std::to_string(r.exit_code);
    const std::string line = first_line(r.errors);
    if (!line.empty()) why += ": " + line;
    return failed(ConversionFailure::Impossible, why);
}

bool zip_holds(const std::filesystem::path& path, std::string_view member) {
    const std::optional<ZipArchive> zip = ZipArchive::open(path);
    return zip && zip->has(member);
}

bool has_text(std::string_view text) { return text.find_first_not_of(" \t\r\n\f\v") != std::string_view::npos; }

ConvertedText text_of(std::string_view converted) {
    ConvertedText t;
    t.text = plain_text_for_device(converted);
    if (!has_text(t.text)) return failed(ConversionFailure::NoText, "Dokument ist leer");
    return t;
}

// Copies one well-formed UTF-8 character at s[i] (returns its length), or 0
// when an ill-formed part begins there.
std::size_t utf8_length_at(std::string_view s, std::size_t i) {
    const auto b = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
    const unsigned char c = b(i);
    if (c < 0x80) return 1;
    std::size_t n = 0;
    unsigned char lo = 0x80, hi = 0xBF;
    if (c >= 0xC2 && c <= 0xDF) n = 2;
    else if (c >= 0xE0 && c <= 0xEF) {
        n = 3;
        if (c == 0xE0) lo = 0xA0;
        if (c == 0xED) hi = 0x9F;
    } else if (c >= 0xF0 && c <= 0xF4) {
        n = 4;
        if (c == 0xF0) lo = 0x90;
        if (c == 0xF4) hi = 0x8F;
    } else {
        return 0;
    }
    if (i + n > s.size()) return 0;
    if (b(i + 1) < lo || b(i + 1) > hi) return 0;
    for (std::size_t k = 2; k < n; ++k)
        if (b(i + k) < 0x80 || b(i + k) > 0xBF) return 0;
    return n;
}

}  // namespace

std::string_view spoken_failure(ConversionFailure failure) {
    switch (failure) {
        case ConversionFailure::Protected: return phrases::kFileProtected;
        case ConversionFailure::NoText: return phrases::kFileHasNoText;
        case ConversionFailure::Impossible: return phrases::kConversionImpossible;
        case ConversionFailure::None: break;
    }
    return {};
}

std::string_view package_of(std::string_view program) {
    if (program == "pdftotext" || program == "pdfinfo") return "poppler-utils";
    // Writer alone, without the desktop's libraries.
    if (program == "soffice") return "libreoffice-writer-nogui";
    return program;
}

std::string plain_text_for_device(std::string_view in) {
    std::string out;
    out.reserve(in.size() + in.size() / 32);
    std::size_t i = 0;
    while (i < in.size()) {
        const char c = in[i];
        if (c == '\0') {
            ++i;
        } else if (c == '\r') {
            // CR LF and a lone CR are one line end.
            out += "\r\n";
            i += (i + 1 < in.size() && in[i + 1] == '\n') ? 2 : 1;
        } else if (c == '\n') {
            out += "\r\n";
            ++i;
        } else if (c == '\f') {
            // A page ends: the next one begins a paragraph.
            if (!out.empty() && out.back() != '\n') out += "\r\n";
            out += "\r\n";
            ++i;
        } else if (const std::size_t n = utf8_length_at(in, i); n > 0) {
            out.append(in.substr(i, n));
            i += n;
        } else {
            out += '?';
            ++i;
            while (i < in.size() && (static_cast<unsigned char>(in[i]) & 0xC0) == 0x80) ++i;
        }
    }
    out = charset::in_plain_forms(out);
    // No empty lines or blanks at the end: the device would keep them.
    while (!out.empty() && (out.back() == '\r' || out.back() == '\n' || out.back() == ' ' || out.back() == '\t'))
        out.pop_back();
    if (!out.empty()) out += "\r\n";
    return out;
}

DocumentConverter::DocumentConverter(platform::ChildRunner& runner, platform::ChildLimits limits)
    : runner_(runner), limits_(limits) {}

ChildResult DocumentConverter::run(std::vector<std::string> argv, std::string input,
                                   const std::function<bool()>& while_waiting, platform::ChildAccess access) {
    platform::ChildRun child;
    child.access = std::move(access);
    child.argv = std::move(argv);
    child.env = kUtf8Locale;
    child.input = std::move(input);
    child.limits = limits_;
    child.while_waiting = while_waiting;
    ChildResult r = runner_.run(child);
    last_end_ = r.end;
    return r;
}

ConvertedText DocumentConverter::convert(const std::filesystem::path& path, DocumentFormat format,
                                         const std::function<bool()>& while_waiting) {
    switch (format) {
        case DocumentFormat::None: return failed(ConversionFailure::Impossible, "kein Dokument");
        case DocumentFormat::EncryptedOffice:
            return failed(ConversionFailure::Protected, "Word-Dokument mit Kennwort verschlüsselt");
        case DocumentFormat::EncryptedOpenDocument:
            return failed(ConversionFailure::Protected, "OpenDocument-Datei mit Kennwort verschlüsselt");
        case DocumentFormat::BrokenZip:
            return failed(ConversionFailure::Impossible, "Zip-Archiv unvollständig oder beschädigt");
        case DocumentFormat::OtherZip:
            return failed(ConversionFailure::Impossible,
                          "Zip-Archiv ohne Textdokument (weder Word noch OpenDocument-Text noch E-Book)");
        default: break;
    }
    last_end_ = ChildEnd::Exited;
    ConverterPlan plan = converters_for(format, holds_text_boxes(path, format));
    if (only_ != Converter::None) {
        const bool readable = only_ == plan.first || only_ == plan.instead ||
                              (only_ == Converter::LibreOffice && converters_for(format, true).first == only_);
        plan = {readable ? only_ : Converter::None, Converter::None};
    }
    ConvertedText t = convert_with(plan.first, path, format, while_waiting);
    // What LibreOffice could not read, or where it is missing, pandoc reads
    // all but the text boxes of; a conversion the user broke off ends here.
    if (plan.instead != Converter::None && t.failure == ConversionFailure::Impossible && last_end_ != ChildEnd::Stopped)
        return convert_with(plan.instead, path, format, while_waiting);
    return t;
}

ConvertedText DocumentConverter::convert_with(Converter converter, const std::filesystem::path& path,
                                              DocumentFormat format, const std::function<bool()>& while_waiting) {
    switch (converter) {
        case Converter::Pandoc: return with_pandoc(path, format, while_waiting);
        case Converter::Pdftotext: return with_pdftotext(path, while_waiting);
        case Converter::LibreOffice: return with_libreoffice(path, while_waiting);
        case Converter::None: break;
    }
    return failed(ConversionFailure::Impossible, "kein Programm liest dieses Format");
}

ChildResult DocumentConverter::run_pandoc(std::string_view reader, std::string document, std::string input,
                                          const std::function<bool()>& while_waiting) {
    std::vector<std::string> argv{"pandoc", "--sandbox", "-f", std::string(reader), "-t", "plain", "--wrap=none"};
    platform::ChildAccess access;
    if (const std::string& filter = filter_.path(); !filter.empty()) {
        argv.emplace_back("--lua-filter");
        argv.push_back(filter);
        access.reads.push_back(filter);
    }
    if (!document.empty()) {
        argv.push_back(document);
        access.reads.push_back(std::move(document));
    }
    return run(std::move(argv), std::move(input), while_waiting, std::move(access));
}

ConvertedText DocumentConverter::with_pandoc(const std::filesystem::path& path, DocumentFormat format,
                                             const std::function<bool()>& while_waiting) {
    if (format == DocumentFormat::Epub && zip_holds(path, "META-INF/rights.xml"))
        return failed(ConversionFailure::Protected, "E-Book mit Kopierschutz (DRM)");
    std::string input, document;
    if (format == DocumentFormat::Rtf || format == DocumentFormat::Html) {
        const bool rtf = format == DocumentFormat::Rtf;
        std::error_code ec;
        const std::uintmax_t size = std::filesystem::file_size(path, ec);
        if (ec) return failed(ConversionFailure::Impossible, "Datei kann nicht gelesen werden");
        if (size > kMostRtfBytes)
            return failed(ConversionFailure::Impossible,
                          std::string(rtf ? "RTF" : "HTML") + "-Datei größer als " + mib(kMostRtfBytes));
        std::ifstream in(path, std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(in)), {});
        if (!in.good() && !in.eof()) return failed(ConversionFailure::Impossible, "Datei kann nicht gelesen werden");
        // pandoc reads these from its standard input, after our step.
        input = rtf ? rtf_for_pandoc(bytes) : html_without_noscript(bytes);
    } else {
        // An absolute path never reads as an option.
        document = std::filesystem::absolute(path).string();
    }
    const ChildResult r = run_pandoc(pandoc_reader(format), std::move(document), std::move(input), while_waiting);
    if (r.end != ChildEnd::Exited || r.exit_code != 0) {
        if (format == DocumentFormat::Epub && zip_holds(path, "META-INF/encryption.xml"))
            return failed(ConversionFailure::Protected, "E-Book verschlüsselt");
        return run_failure("pandoc", r, limits_);
    }
    return text_of(r.output);
}

ConvertedText DocumentConverter::with_libreoffice(const std::filesystem::path& path,
                                                  const std::function<bool()>& while_waiting) {
    const platform::ChildRun office = libreoffice_html_run(std::filesystem::absolute(path).string());
    const ChildResult r = run(office.argv, {}, while_waiting, office.access);
    if (r.end != ChildEnd::Exited || r.exit_code != 0) return run_failure("soffice", r, limits_);
    if (r.output.empty()) {
        const std::string complaint = libreoffice_complaint(r.errors);
        return failed(ConversionFailure::Impossible,
                      "LibreOffice kann die Datei nicht lesen" + (complaint.empty() ? "" : " (" + complaint + ")"));
    }
    const ChildResult html = run_pandoc("html", {}, libreoffice_html_for_pandoc(r.output), while_waiting);
    if (html.end != ChildEnd::Exited || html.exit_code != 0) return run_failure("pandoc", html, limits_);
    return text_of(html.output);
}

ConvertedText DocumentConverter::with_pdftotext(const std::filesystem::path& path,
                                                const std::function<bool()>& while_waiting) {
    const std::string pdf = std::filesystem::absolute(path).string();
    platform::ChildAccess access;
    access.reads = {pdf};
    const ChildResult r = run({"pdftotext", "-enc", "UTF-8", "-eol", "unix", pdf, "-"}, {}, while_waiting, access);
    if (r.end == ChildEnd::Exited && r.exit_code != 0 && mentions(r.errors, "Incorrect password"))
        return failed(ConversionFailure::Protected, "PDF mit Kennwort verschlüsselt");
    if (r.end == ChildEnd::Exited && r.exit_code == 3)
        return failed(ConversionFailure::Protected, "PDF verbietet das Kopieren von Text");
    if (r.end == ChildEnd::Exited && r.exit_code == 1)
        return failed(ConversionFailure::Impossible, "PDF beschädigt oder nicht lesbar (pdftotext: " + first_line(r.errors) + ")");
    if (r.end != ChildEnd::Exited || r.exit_code != 0) return run_failure("pdftotext", r, limits_);
    ConvertedText t;
    t.text = plain_text_for_device(pdf_text_without_furniture(r.output));
    if (!has_text(t.text)) return failed(ConversionFailure::NoText, "PDF ohne Textebene (gescannte Seiten?)");
    return t;
}

}  // namespace kivro::transfer
