// SPDX-License-Identifier: GPL-3.0-or-later
// The converter tests run their children through Qt's event processing.
#include <QCoreApplication>

#include <gtest/gtest.h>

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    QCoreApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
