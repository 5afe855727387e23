// SPDX-License-Identifier: GPL-3.0-or-later
// The real converters (pandoc, pdftotext) on documents made at test time.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <string>

#include "document_fixtures.h"
#include "platform/qt/qt_child_runner.h"
#include "platform/qt/qt_event_pump.h"
#include "temp_dir.h"
#include "transfer/conversion_cache.h"

namespace kivro::transfer {
namespace {

using namespace std::chrono_literals;

class Converters : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        documents_ = new test::TempDir;
        ASSERT_TRUE(test::write_german_documents(documents_->path));
        ASSERT_TRUE(test::write_hostile_documents(documents_->path));
    }
    static void TearDownTestSuite() {
        delete documents_;
        documents_ = nullptr;
    }
    std::string file(const std::string& name) const { return documents_->file(name); }

    static test::TempDir* documents_;
    platform::qt::QtEventPump pump_;
    platform::qt::QtChildRunner runner_{pump_};
};
test::TempDir* Converters::documents_ = nullptr;

// A PATH for one test.
class PathFor {
public:
    explicit PathFor(const std::string& path) : old_(::getenv("PATH")) { ::setenv("PATH", path.c_str(), 1); }
    ~PathFor() { ::setenv("PATH", old_.c_str(), 1); }

private:
    std::string old_;
};

TEST_F(Converters, EveryFormOfTheGermanSourceArrivesAsItsText) {
    DocumentConverter converter(runner_);
    DocumentTexts texts(converter);
    for (const char* name : {"brief.docx", "brief.odt", "brief.epub", "brief.html", "brief.md", "brief.rtf", "brief.pdf"}) {
        const ConversionCache::Text t = texts.text_for(file(name));
        ASSERT_NE(t, nullptr) << name;
        ASSERT_TRUE(t->ok()) << name << ": " << t->reason;
        for (const std::string& line : test::kGermanLines)
            EXPECT_NE(t->text.find(line), std::string::npos) << name << " lacks \"" << line << "\" in:\n" << t->text;
        // Lines end as on the PC: CR LF, and never a lone LF.
        EXPECT_EQ(t->text.find("\n"), t->text.find("\r\n") + 1) << name;
        for (std::size_t at = t->text.find('\n'); at != std::string::npos; at = t->text.find('\n', at + 1))
            EXPECT_EQ(t->text[at - 1], '\r') << name << " at " << at;
    }
    EXPECT_EQ(texts.conversions(), 7);
}

TEST_F(Converters, RtfAsWordWritesItKeepsEveryCharacterAfterAnEscape) {
    const struct {
        const char* rtf;
        const char* text;
    } cases[] = {
        {"f\\u252?r", "für"},
        {"\\u8222?Hallo\\u8220?", "„Hallo“"},
        {"a \\u8211? b", "a – b"},
        {"\\u8364?Euro", "€Euro"},
        {"5 \\u8364? im", "5 € im"},
        {"gr\\'fc\\'dfe", "grüße"},
        {"\\uc2 f\\u252??r", "für"},
    };
    test::TempDir dir;
    DocumentConverter converter(runner_);
    for (const auto& c : cases) {
        dir.write("x.rtf", std::string("{\\rtf1\\ansi\\ansicpg1252\\uc1 ") + c.rtf + "\\par}");
        const ConvertedText t = converter.convert(dir.file("x.rtf"), DocumentFormat::Rtf);
        ASSERT_TRUE(t.ok()) << t.reason;
        EXPECT_EQ(t.text, std::string(c.text) + "\r\n") << c.rtf;
    }
}

TEST_F(Converters, HostileAndBrokenDocumentsCostOnlyTheirOwnConversion) {
    const struct {
        const char* name;
        ConversionFailure failure;
        const char* reason_part;
    } cases[] = {
        {"bombe.docx", ConversionFailure::Impossible, "pandoc"},
        {"abgeschnitten.pdf", ConversionFailure::Impossible, "PDF beschädigt"},
        {"verschluesselt.pdf", ConversionFailure::Protected, "Kennwort"},
        {"gescannt.pdf", ConversionFailure::NoText, "ohne Textebene"},
        {"leer.docx", ConversionFailure::NoText, "leer"},
    };
    DocumentConverter converter(runner_);
    DocumentTexts texts(converter);
    for (const auto& c : cases) {
        const auto start = std::chrono::steady_clock::now();
        const ConversionCache::Text t = texts.text_for(file(c.name));
        ASSERT_NE(t, nullptr) << c.name;
        EXPECT_EQ(t->failure, c.failure) << c.name << ": " << t->reason;
        EXPECT_NE(t->reason.find(c.reason_part), std::string::npos) << t->reason;
        EXPECT_LT(std::chrono::steady_clock::now() - start, 60s) << c.name;
    }
}

TEST_F(Converters, AConverterPastItsLimitOrMissingIsReportedByName) {
    test::TempDir bin;
    bin.write("pandoc", "#!/bin/sh\nsleep 30\n");
    std::filesystem::permissions(bin.file("pandoc"), std::filesystem::perms::owner_all);
    platform::ChildLimits limits;
    limits.time = 1s;
    DocumentConverter converter(runner_, limits);
    {
        PathFor path(bin.path + ":/usr/bin:/bin");
        const auto start = std::chrono::steady_clock::now();
        const ConvertedText t = converter.convert(file("brief.docx"), DocumentFormat::Docx);
        EXPECT_LT(std::chrono::steady_clock::now() - start, 10s);
        EXPECT_EQ(t.failure, ConversionFailure::Impossible);
        EXPECT_EQ(t.reason, "Umwandlung nicht möglich: pandoc nach 1 s abgebrochen");
    }
    {
        // Neither converter anywhere.
        PathFor path(bin.path + "/leer");
        const ConvertedText docx = converter.convert(file("brief.docx"), DocumentFormat::Docx);
        EXPECT_EQ(docx.reason, "Umwandlung nicht möglich: pandoc ist nicht installiert (Paket pandoc)");
        const ConvertedText pdf = converter.convert(file("brief.pdf"), DocumentFormat::Pdf);
        EXPECT_EQ(pdf.reason, "Umwandlung nicht möglich: pdftotext ist nicht installiert (Paket poppler-utils)");
    }
}

}  // namespace
}  // namespace kivro::transfer
