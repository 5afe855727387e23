// SPDX-License-Identifier: GPL-3.0-or-later
#include "transfer/naming.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "charset/ansi_convert.h"
#include "charset/cp1252.h"
#include "platform/posix/posix_file_system.h"
#include "temp_dir.h"

namespace kivro::test {
namespace {

// A first text block from a UTF-8 text, in the device code.
Bytes block_of(const std::string& utf8) {
    // One 64-byte text block. The UTF-8 text goes to Windows-1252 and then byte by byte to the
    // device code; text past 64 bytes is cut, and the unused tail stays 0, which naming skips.
    Bytes b(64, 0);
    const std::string cp = charset::utf8_to_cp1252(utf8);
    for (std::size_t k = 0; k < cp.size() && k < b.size(); ++k)
        b[k] = charset::ansi_to_device(static_cast<std::uint8_t>(cp[k]));
    return b;
}

TEST(Naming, NameFromFirstBlock) {
    struct Case {
        const char* what;
        Bytes block;
        std::int32_t announced;
        std::string name;  // UTF-8
    };
    const std::string forty(40, 'x');
    // Worked example for the last case: the first 30 bytes of "Wieder 1 hallo welt eins zwei drei"
    // end in the blank after "zwei", and dropping it leaves 29 characters.
    const std::vector<Case> cases{
        {"leading blanks, colon and slash left out", block_of("  1. Brief: Hans/Maria\rzweite Zeile"), 100, "1. Brief HansMaria"},
        {"begins with CR", block_of("\rText"), 100, "kivro"},
        {"empty text", Bytes(64, 0), 0, "kivro"},
        {"at most 30 bytes", block_of(forty), 40, std::string(30, 'x')},
        {"at most the announced length", block_of("Brief an Anna"), 5, "Brief"},
        {"VT and FF end the name too", block_of("Notiz\vweiter"), 100, "Notiz"},
        {"quotes, apostrophe, backslash and bar left out", block_of("\"Zitat\" it's a\\b|c"), 100, "Zitat its abc"},
        {"path tricks cannot leave the folder", block_of("../../etc/passwd"), 100, "etcpasswd"},
        {"dots inside stay, slashes go", block_of("x/../../y"), 100, "x....y"},
        {"only dots give the default name", block_of(".."), 100, "kivro"},
        {"device letters become Windows-1252, then UTF-8", block_of("Brief an Müller"), 100, "Brief an Müller"},
        {"a non-ASCII start is skipped", block_of("Äpfel"), 100, "pfel"},
        {"markers' zero bytes are skipped", Bytes{'A', 0, 'B', 'C', 0x0D}, 100, "ABC"},
        {"a control code between words is a blank", Bytes{'A', 0x07, 'B'}, 100, "A B"},
        {"a tab is a blank", block_of("Brief\tan Anna"), 100, "Brief an Anna"},
        {"a line feed is a blank", block_of("Brief\nAnna\r"), 100, "Brief Anna"},
        {"DEL and escape are blanks", Bytes{'x', 0x7F, 'y', 0x1B, 'z'}, 100, "x y z"},
        {"leading tabs are skipped like blanks", block_of("\t\tNotiz"), 100, "Notiz"},
        {"no blank at the end", block_of("Notiz \t \rmehr"), 100, "Notiz"},
        {"a .kvr inside loses its dot, so the text goes back as a document",
         block_of("a.kvr b.KVR c..kvr d.kv"), 100, "akvr bKVR ckvr d.kv"},
        {"a name cut at 30 ends in no blank", block_of("Wieder 1 hallo welt eins zwei drei"), 100,
         "Wieder 1 hallo welt eins zwei"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The name comes back in the device's code and is turned into UTF-8 only here, for
        // comparison with the expected name.
        const std::string name = transfer::name_from_text(c.block, c.announced);
        EXPECT_EQ(transfer::file_name_utf8(name, ""), c.name);
    }
}

TEST(Naming, SuffixKeepsAtMost25Characters) {
    EXPECT_EQ(transfer::add_name_suffix("kivro", 0), "kivro_0");
    // A base of 30 characters is cut to 25 before the suffix is added, so "_12" makes 28
    // characters in all.
    EXPECT_EQ(transfer::add_name_suffix(std::string(30, 'x'), 12), std::string(25, 'x') + "_12");
    EXPECT_EQ(transfer::add_name_suffix("a", 32767), "a_32767");
    // Cut at a blank, the base loses it.
    EXPECT_EQ(transfer::add_name_suffix("Wieder 1 hallo welt eins zwei", 0), "Wieder 1 hallo welt eins_0");
}

TEST(Naming, FileExistsCountsEveryKindOfEntry) {
    TempDir dir;
    platform::posix::PosixFileSystem fs;
    // The test stops here if the folder cannot be opened, before *opened is read.
    const auto opened = fs.open_folder(dir.path);
    ASSERT_TRUE(opened);
    const platform::Folder& folder = *opened;
    dir.write("a.kvr", "x");
    // A directory and a dangling symbolic link both hold a name, just as a regular file does.
    std::filesystem::create_directory(dir.file("b.kvr"));
    std::filesystem::create_symlink(dir.file("nowhere"), dir.file("c.kvr"));
    EXPECT_TRUE(transfer::file_exists(folder, "a.kvr"));
    EXPECT_TRUE(transfer::file_exists(folder, "b.kvr"));
    EXPECT_TRUE(transfer::file_exists(folder, "c.kvr"));  // a dangling link still takes the name
    EXPECT_FALSE(transfer::file_exists(folder, "d.kvr"));
    // A query that fails (here: a name the file system cannot take) counts as found.
    EXPECT_TRUE(transfer::file_exists(folder, std::string(300, 'n')));
}

}  // namespace
}  // namespace kivro::test
