// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/command_line.h"

#include <QCommandLineParser>
#include <QCoreApplication>

#include <cstdio>
#include <filesystem>
#include <system_error>

#include "kivro_version.h"

namespace kivro::app {

namespace {

void print(std::FILE* to, const QString& text) {
    std::fputs(text.toLocal8Bit().constData(), to);
    std::fflush(to);
}

const QString kHelpText = QStringLiteral(
    "Aufruf: kivrolink [-s Pfad]\n"
    "        kivrolink -h | -v\n"
    "\n"
    "Verbindet den PC über ein serielles Kabel mit dem kivro, dem Braille-Notizgerät\n"
    "mit Sprachausgabe. Der Benutzer des Geräts blättert in den Ordnern des PCs,\n"
    "kopiert Dateien in das Gerät und sendet Dokumente an den PC; alles wird am\n"
    "Gerät bedient.\n"
    "\n"
    "Optionen:\n"
    "  -s, --settings <Pfad>  Liest und speichert die Einstellungen in <Pfad> statt in\n"
    "                         ~/.config/kivro_link/kivro_link.ini; in einem Ordner\n"
    "                         heißt die Datei kivro_link.ini.\n"
    "  -h, --help             Zeigt diese Hilfe und endet.\n"
    "  -v, --version          Zeigt die Version des Programms und endet.\n"
    "\n"
    "Hilfe und Version brauchen keinen Bildschirm.\n");

const QString kSeeHelp = QStringLiteral("kivrolink --help zeigt die Optionen.\n");

// The parser's own texts are English; the program says what was wrong in German.
QString argument_error(const QCommandLineParser& parser, const QStringList& arguments) {
    const QStringList unknown = parser.unknownOptionNames();
    if (!unknown.isEmpty()) {
        const QString& name = unknown.first();
        return QStringLiteral("unbekannte Option „%1%2“").arg(name.size() == 1 ? "-" : "--", name);
    }
    for (const QString& a : arguments.mid(1)) {
        for (const char* flag : {"--help=", "--version=", "-h=", "-v="}) {
            if (a.startsWith(QLatin1String(flag)))
                return QStringLiteral("%1 nimmt keinen Wert („%2“)").arg(a.section(QLatin1Char('='), 0, 0), a);
        }
    }
    if (arguments.size() > 1 && (arguments.last() == QLatin1String("--settings") || arguments.last() == QLatin1String("-s")))
        return QStringLiteral("nach %1 fehlt der Pfad").arg(arguments.last());
    return parser.errorText();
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
    QCoreApplication::setApplicationVersion(QString::fromLatin1(kProgramVersion));
    // Only for reading the arguments: the window's application comes later,
    // once it is clear that the program runs.
    QCoreApplication core(argc, argv);

    // Every text of the program is German, the help too; Qt's own help
    // layout would bring English headings.
    QCommandLineParser parser;
    const QCommandLineOption help(QStringList{QStringLiteral("h"), QStringLiteral("help")});
    const QCommandLineOption version(QStringList{QStringLiteral("v"), QStringLiteral("version")});
    const QCommandLineOption settings({QStringLiteral("s"), QStringLiteral("settings")}, QString(),
                                      QStringLiteral("Pfad"));
    parser.addOption(help);
    parser.addOption(version);
    parser.addOption(settings);

    CommandLine out;
    if (!parser.parse(QCoreApplication::arguments())) {
        print(stderr, QStringLiteral("kivrolink: %1\n%2").arg(argument_error(parser, QCoreApplication::arguments()), kSeeHelp));
        out.exit_code = kExitWrongArgument;
        return out;
    }
    if (!parser.positionalArguments().isEmpty()) {
        print(stderr, QStringLiteral("kivrolink: unerwartetes Argument „%1“\n%2")
                          .arg(parser.positionalArguments().first(), kSeeHelp));
        out.exit_code = kExitWrongArgument;
        return out;
    }
    if (parser.isSet(help)) {
        print(stdout, kHelpText);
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
