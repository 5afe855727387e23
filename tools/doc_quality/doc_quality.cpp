// SPDX-License-Identifier: GPL-3.0-or-later
// The program's own conversion path on one document, and the measures of a
// converted text against a reference (tools/doc_quality/measure.sh runs both
// over a folder).
//
//   doc_quality convert [--with pandoc|libreoffice] FILE
//                                 the text the device gets, on standard output;
//                                 exit 3 when it cannot be converted (the
//                                 spoken text and the reason on standard
//                                 output), 4 when FILE is no document; with
//                                 --with, through that converter alone
//   doc_quality office-text FILE  the words of a Word or OpenDocument file's
//                                 XML, text boxes included (a reference no
//                                 converter made); exit 4 when there are none
//   doc_quality measure TEXT REFERENCE
//                                 one line: reference_words arrived_words lines
//                                 noise grid empty_image leaders page_numbers
//                                 repeated markup lost_signs reference_kinds
//                                 arrived_kinds
#include <QCoreApplication>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>

#include "platform/qt/qt_child_runner.h"
#include "platform/qt/qt_event_pump.h"
#include "platform/sandbox/sandboxed_child_runner.h"
#include "office_text.h"
#include "text_measures.h"
#include "transfer/conversion_cache.h"

namespace {

std::string read_file(const char* path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), {});
}

int convert(const char* path, const std::string& with) {
    kivro::platform::qt::QtEventPump pump;
    kivro::platform::qt::QtChildRunner processes(pump);
    kivro::platform::sandbox::SandboxedChildRunner runner(processes);
    kivro::transfer::DocumentConverter converter(runner);
    if (with == "pandoc") converter.always_use(kivro::transfer::Converter::Pandoc);
    if (with == "libreoffice") converter.always_use(kivro::transfer::Converter::LibreOffice);
    kivro::transfer::DocumentTexts texts(converter);
    const kivro::transfer::ConversionCache::Text text = texts.text_for(path);
    if (text == nullptr) return 4;
    if (!text->ok()) {
        std::printf("%s\n", text->reason.c_str());
        return 3;
    }
    std::fwrite(text->text.data(), 1, text->text.size(), stdout);
    return 0;
}

int measure(const char* text_path, const char* reference_path) {
    const kivro::tools::Measures m = kivro::tools::measure(read_file(text_path), read_file(reference_path));
    std::printf("%ld %ld %ld %ld %ld %ld %ld %ld %ld %ld %ld %ld %ld\n", m.reference_words, m.arrived_words, m.lines,
                m.noise(), m.grid, m.empty_image, m.leaders, m.page_numbers, m.repeated, m.markup, m.lost_signs,
                m.reference_kinds, m.arrived_kinds);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "convert" && argc == 3) {
        QCoreApplication app(argc, argv);
        return convert(argv[2], {});
    }
    if (mode == "convert" && argc == 5 && std::string(argv[2]) == "--with") {
        QCoreApplication app(argc, argv);
        return convert(argv[4], argv[3]);
    }
    if (mode == "office-text" && argc == 3) {
        const std::optional<std::string> text = kivro::tools::office_text(argv[2]);
        if (!text) return 4;
        std::fwrite(text->data(), 1, text->size(), stdout);
        return 0;
    }
    if (mode == "measure" && argc == 4) return measure(argv[2], argv[3]);
    std::fprintf(stderr,
                 "usage: doc_quality convert [--with pandoc|libreoffice] FILE | doc_quality office-text FILE |\n"
                 "       doc_quality measure TEXT REFERENCE\n");
    return 2;
}
