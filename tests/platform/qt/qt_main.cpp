// SPDX-License-Identifier: GPL-3.0-or-later
// The Qt tests run inside one QCoreApplication, with a settings folder of their
// own: XDG_CONFIG_HOME points at a fresh temporary folder before Qt reads it.
#include <QCoreApplication>

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    std::string dir = (std::filesystem::temp_directory_path() / "kivro_platform_qt_XXXXXX").string();
    if (!::mkdtemp(dir.data())) return 2;
    qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString(dir));
    int rc;
    {
        QCoreApplication app(argc, argv);
        rc = RUN_ALL_TESTS();
    }
    std::filesystem::remove_all(dir);
    return rc;
}
