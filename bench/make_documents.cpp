// SPDX-License-Identifier: GPL-3.0-or-later
// Long German documents for bench/convert_documents.sh: a Markdown source of
// N pages (pandoc makes the .docx from it) and a PDF of N pages with a text
// layer, each page about 3 KB of text.
//
//   make_documents --pages N --markdown FILE --pdf FILE
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "document_fixtures.h"

namespace {

const char* const kSentences[] = {
    "Der kivro liest den Brief vor, Zeile für Zeile, mit Umlauten wie ä, ö und ü.",
    "Größere Dokumente gehen in Blöcken zu 64 Bytes über die Leitung.",
    "Sie sagte: „Das Gerät spricht jede Überschrift“ – und sie hatte recht.",
    "Die Rechnung über 12 € ist beglichen; der Rest folgt im März.",
    "Straßen, Maße und Grüße behalten ihr ß auf dem Weg zum Gerät.",
};

std::string sentence(int k) { return kSentences[k % 5]; }

}  // namespace

int main(int argc, char** argv) {
    int pages = 300;
    std::string markdown, pdf;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string opt = argv[i];
        if (opt == "--pages") pages = std::atoi(argv[i + 1]);
        else if (opt == "--markdown") markdown = argv[i + 1];
        else if (opt == "--pdf") pdf = argv[i + 1];
    }
    if (pages <= 0 || (markdown.empty() && pdf.empty())) {
        std::fprintf(stderr, "usage: make_documents --pages N --markdown FILE --pdf FILE\n");
        return 2;
    }
    if (!markdown.empty()) {
        std::ofstream md(markdown);
        int k = 0;
        for (int p = 1; p <= pages; ++p) {
            md << "# Kapitel " << p << "\n\n";
            for (int para = 0; para < 6; ++para) {
                for (int s = 0; s < 6; ++s) md << sentence(k++) << ' ';
                md << "\n\n";
            }
            md << "- erster Punkt auf Seite " << p << "\n- zweiter Punkt mit Übermaß\n\n";
            if (p % 10 == 0) md << "| Ware | Preis |\n|------|-------|\n| Tee | 3 € |\n| Öl | 7 € |\n\n";
            // A page break that Word keeps.
            md << "```{=openxml}\n<w:p><w:r><w:br w:type=\"page\"/></w:r></w:p>\n```\n\n";
        }
    }
    if (!pdf.empty()) {
        std::vector<std::vector<std::string>> all;
        int k = 0;
        for (int p = 1; p <= pages; ++p) {
            std::vector<std::string> lines{"Kapitel " + std::to_string(p), ""};
            while (lines.size() < 50) lines.push_back(sentence(k++));
            all.push_back(lines);
        }
        std::ofstream(pdf, std::ios::binary) << kivro::test::pdf_of_pages(all);
    }
    return 0;
}
