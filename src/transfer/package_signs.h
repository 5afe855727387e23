// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What a zip says about the document it holds, read the way each format
// defines it: a Word document names its main part in the package's
// relationships (_rels/.rels; Word Online calls it word/document22.xml), an
// EPUB its package document in META-INF/container.xml, an OpenDocument file
// its kind in the member "mimetype" (or in its manifest) and its encryption
// in the manifest. None of these needs the first member to be a particular
// one.
#include <string>
#include <string_view>

#include "transfer/zip_archive.h"

namespace kivro::transfer {

struct PackageSigns {
    // The member "mimetype", else the media type the manifest gives the
    // package as a whole; empty when neither says.
    std::string mimetype;
    // The Word document's main part when the package has one that is there:
    // the target of the officeDocument relationship, else word/document.xml.
    std::string word_main_part;
    // META-INF/container.xml names a package document that is there.
    bool epub_package = false;
    // The OpenDocument manifest holds encryption data: a password protects
    // the file.
    bool encrypted_manifest = false;
};

PackageSigns package_signs(const ZipArchive& zip);

// The target of the officeDocument relationship in a package's
// relationships, as a member name ("/word/document22.xml" gives
// "word/document22.xml"); empty when there is none.
std::string office_document_target(std::string_view relationships);
// The full path of the first package document (OPF) that
// META-INF/container.xml names; empty when there is none.
std::string epub_package_path(std::string_view container);
// The media type an OpenDocument manifest gives the package ("/").
std::string manifest_package_type(std::string_view manifest);
// Whether the manifest holds encryption data for any member.
bool manifest_has_encryption(std::string_view manifest);

// Small members read whole: a part of the package's bookkeeping is never
// larger.
inline constexpr std::size_t kMostPackagePartBytes = 1u << 20;

}  // namespace kivro::transfer
