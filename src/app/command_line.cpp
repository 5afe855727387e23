// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/command_line.h"

#include <QCommandLineParser>
#include <QCoreApplication>

#include <cstdio>
#include <filesystem>
#include <system_error>

namespace kivro::app {

namespace {

void print(std::FILE* to, const QString& text) {
    std::fputs(text.toLocal8Bit().constData(), to);
    std::fflush(to);
}

}  // namespace

std::string settings_file_for(const std::string& path) {
    std::error_code ec;
    if (!path.empty() && (path.back() == '/' || std::filesystem::is_directory(path, ec)))
        return (std::filesystem::path(path) / "kivro_link.ini").lexically_normal().string();
    return path;
}

CommandLine read_command_line(int argc, char** argv) {
    QCoreApplication::setApplicationName(QStringLiteral("kivrolink"));
    QCoreApplication::setApplicationVersion(QStringLiteral(KIVRO_VERSION));
    // Only for reading the arguments: the window's application comes later,
    // once it is clear that the program runs.
    QCoreApplication core(argc, argv);

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Links the PC with the kivro braille note-taker over a serial cable.\n"
        "The device user browses the PC's folders, copies files into the device\n"
        "and sends documents to the PC; all of it is worked from the device."));
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")},
                                  QStringLiteral("Shows this help and ends."));
    const QCommandLineOption version({QStringLiteral("v"), QStringLiteral("version")},
                                     QStringLiteral("Shows the program's version and ends."));
    const QCommandLineOption settings(
        {QStringLiteral("s"), QStringLiteral("settings")},
        QStringLiteral("Reads and stores the settings in <path> instead of\n"
                       "~/.config/kivro_link/kivro_link.ini; a folder holds kivro_link.ini."),
        QStringLiteral("path"));
    parser.addOption(help);
    parser.addOption(version);
    parser.addOption(settings);

    CommandLine out;
    if (!parser.parse(QCoreApplication::arguments())) {
        print(stderr, QStringLiteral("kivrolink: %1\nkivrolink --help shows the options.\n").arg(parser.errorText()));
        out.exit_code = 2;
        return out;
    }
    if (!parser.positionalArguments().isEmpty()) {
        print(stderr, QStringLiteral("kivrolink: unexpected argument \"%1\"\nkivrolink --help shows the options.\n")
                          .arg(parser.positionalArguments().first()));
        out.exit_code = 2;
        return out;
    }
    if (parser.isSet(help)) {
        print(stdout, parser.helpText());
        out.exit_code = 0;
    } else if (parser.isSet(version)) {
        print(stdout, QStringLiteral("kivrolink %1\n").arg(QCoreApplication::applicationVersion()));
        out.exit_code = 0;
    } else if (parser.isSet(settings)) {
        out.settings_file = settings_file_for(parser.value(settings).toStdString());
    }
    return out;
}

}  // namespace kivro::app
