// SPDX-License-Identifier: GPL-3.0-or-later
#include "transfer/package_signs.h"

#include <vector>

#include "transfer/xml_tags.h"

namespace kivro::transfer {

namespace {

bool ends_with(std::string_view s, std::string_view end) {
    return s.size() >= end.size() && s.substr(s.size() - end.size()) == end;
}

// A part name as the zip's member name: from the package's root, without
// "." and ".." steps (which never climb above the root).
std::string member_name(std::string_view target) {
    // For example "/word/../word/./document22.xml" gives "word/document22.xml", and "../a" gives
    // "a".
    std::vector<std::string_view> steps;
    while (!target.empty()) {
        const auto slash = target.find('/');
        const std::string_view step = target.substr(0, slash);
        target = slash == std::string_view::npos ? std::string_view{} : target.substr(slash + 1);
        // A leading, doubled or trailing slash yields an empty step, which is skipped.
        if (step.empty() || step == ".") continue;
        if (step == "..") {
            if (!steps.empty()) steps.pop_back();
            continue;
        }
        steps.push_back(step);
    }
    std::string name;
    for (const std::string_view step : steps) {
        if (!name.empty()) name += '/';
        name += step;
    }
    return name;
}

std::string text_of(const ZipArchive& zip, std::string_view name) {
    // When the member gives no value, the scanners below get an empty text.
    return zip.member(name, kMostPackagePartBytes).value_or(std::string{});
}

}  // namespace

std::string office_document_target(std::string_view relationships) {
    std::string target;
    // The callback returns whether nothing usable has been found yet, so the first usable
    // relationship is the one kept.
    for_each_tag(relationships, [&](const XmlTag& tag) {
        if (tag.name != "Relationship") return true;
        // Transitional and strict Office name the relationship alike at its end.
        const std::string type = tag.attribute("Type").value_or("");
        // An External target points outside the package, so it names no member.
        if (!ends_with(type, "/officeDocument") || tag.attribute("TargetMode").value_or("") == "External")
            return true;
        target = member_name(tag.attribute("Target").value_or(""));
        // A target that comes out empty is passed over and the next relationship is tried.
        return target.empty();
    });
    return target;
}

std::string epub_package_path(std::string_view container) {
    std::string path;
    for_each_tag(container, [&](const XmlTag& tag) {
        if (tag.name != "rootfile") return true;
        path = member_name(tag.attribute("full-path").value_or(""));
        return path.empty();
    });
    return path;
}

std::string manifest_package_type(std::string_view manifest) {
    std::string type;
    for_each_tag(manifest, [&](const XmlTag& tag) {
        // Only the entry for the package root, "/", counts; if it has no media-type, the result
        // stays empty and the scan still stops.
        if (tag.name != "file-entry" || tag.attribute("full-path").value_or("") != "/") return true;
        type = tag.attribute("media-type").value_or("");
        return false;
    });
    return type;
}

bool manifest_has_encryption(std::string_view manifest) {
    bool encrypted = false;
    for_each_tag(manifest, [&](const XmlTag& tag) {
        // The flag is set from each tag in turn, but the scan stops at the first encryption-data
        // tag, so the flag stays true once found.
        encrypted = tag.name == "encryption-data";
        return !encrypted;
    });
    return encrypted;
}

PackageSigns package_signs(const ZipArchive& zip) {
    PackageSigns signs;
    constexpr std::size_t kMostMimetype = 256;
    signs.mimetype = zip.member("mimetype", kMostMimetype).value_or(std::string{});
    if (zip.has("META-INF/manifest.xml")) {
        const std::string manifest = text_of(zip, "META-INF/manifest.xml");
        // The "mimetype" member takes precedence; the manifest is consulted only when that member
        // is missing or empty.
        if (signs.mimetype.empty()) signs.mimetype = manifest_package_type(manifest);
        signs.encrypted_manifest = manifest_has_encryption(manifest);
    }
    if (zip.has("_rels/.rels")) {
        const std::string part = office_document_target(text_of(zip, "_rels/.rels"));
        // The named part must exist in the zip; otherwise word/document.xml is tried below.
        if (!part.empty() && zip.has(part)) signs.word_main_part = part;
    }
    if (signs.word_main_part.empty() && zip.has("word/document.xml")) signs.word_main_part = "word/document.xml";
    if (zip.has("META-INF/container.xml")) {
        const std::string package = epub_package_path(text_of(zip, "META-INF/container.xml"));
        // A package path that is missing from the zip counts as no EPUB.
        signs.epub_package = !package.empty() && zip.has(package);
    }
    return signs;
}

}  // namespace kivro::transfer
