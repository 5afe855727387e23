// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/command_line.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>

#include <cstdio>
#include <filesystem>
#include <optional>
#include <system_error>
#include <vector>

#include "kivro_version.h"

namespace kivro::app {

namespace {

// Converts the text to the local 8-bit encoding and flushes at once, so each text appears in order
// even when stdout and stderr share a terminal.
void print(std::FILE* to, const QString& text) {
    std::fputs(text.toLocal8Bit().constData(), to);
    std::fflush(to);
}

// Printed as it stands on --help, instead of the layout Qt would generate.
const QString kHelpText = QStringLiteral(
    "Aufruf: kivrolink [-s Pfad]\n"
    "        kivrolink --headless [Optionen ohne Fenster]\n"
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
    "      --headless         Läuft ohne Fenster und ohne grafische Sitzung\n"
    "                         (kivrolink-headless; dessen Optionen zeigt\n"
    "                         kivrolink-headless --help). Ohne Bildschirm auch\n"
    "                         dann, wenn in den Einstellungen [global] headless=true\n"
    "                         steht.\n"
    "  -h, --help             Zeigt diese Hilfe und endet.\n"
    "  -v, --version          Zeigt die Version des Programms und endet.\n"
    "\n"
    "Hilfe und Version brauchen keinen Bildschirm.\n");

// The help of the program without a window. It names the run options that only that program
// registers.
const QString kHeadlessHelpText = QStringLiteral(
    "Aufruf: kivrolink-headless [Optionen]\n"
    "        kivrolink --headless [Optionen]\n"
    "        kivrolink-headless -h | -v\n"
    "\n"
    "KivroLink ohne Fenster: für die Textkonsole, einen Rechner ohne Bildschirm\n"
    "oder als Dienst des Systems. Der kivro arbeitet wie mit dem Fenster; die\n"
    "Statusmeldungen stehen in der Standardfehlerausgabe (unter systemd im Journal).\n"
    "Strg-C, SIGINT und SIGTERM beenden das Programm wie „Beenden“: die\n"
    "Einstellungen werden gespeichert. SIGUSR1 schaltet die Braille-Eingabe um.\n"
    "\n"
    "Optionen (sie gelten nur für diesen Lauf und werden nicht gespeichert):\n"
    "  -s, --settings <Pfad>      Einstellungen in <Pfad> statt in\n"
    "                             ~/.config/kivro_link/kivro_link.ini.\n"
    "  -p, --port <n|Gerät>       Schnittstelle COM<n> (1 bis 16) oder ein Gerät wie\n"
    "                             /dev/ttyUSB0 oder /dev/serial/by-id/...\n"
    "  -f, --folder <Ordner>      Startverzeichnis der Dateiliste; empfangene\n"
    "                             Dokumente werden dort gespeichert.\n"
    "      --handshake <Art>      software oder hardware.\n"
    "      --table <Tabelle>      Zeichentabelle: ansi, ascii oder utf8.\n"
    "      --mode <Modus>         Übertragung: text oder binary.\n"
    "  -b, --braille-keyboard     Startet mit dem kivro als Braille-Eingabe.\n"
    "  -h, --help                 Zeigt diese Hilfe und endet.\n"
    "  -v, --version              Zeigt die Version des Programms und endet.\n"
    "\n"
    "Exit-Code 1, wenn sich die Schnittstelle nicht öffnen lässt (belegt, keine\n"
    "Berechtigung); ein fehlendes Gerät wird abgewartet.\n");

// The parser's own texts are English; the program says what was wrong in German.
QString argument_error(const QCommandLineParser& parser, const QStringList& arguments,
                       const QList<const QCommandLineOption*>& options) {
    // Qt reports names without dashes. A one-letter name gets "-", a longer one "--": "-x" gives
    // „-x“, "--foo" gives „--foo“.
    const QStringList unknown = parser.unknownOptionNames();
    if (!unknown.isEmpty()) {
        const QString& name = unknown.first();
        return QStringLiteral("unbekannte Option „%1%2“").arg(name.size() == 1 ? "-" : "--", name);
    }
    for (const QString& a : arguments.mid(1)) {
        // A value attached to a flag option makes parse() fail. This reports it with the part
        // before "=": "--version=2" becomes "--version nimmt keinen Wert („--version=2“)".
        for (const char* flag : {"--help=", "--version=", "-h=", "-v="}) {
            if (a.startsWith(QLatin1String(flag)))
                return QStringLiteral("%1 nimmt keinen Wert („%2“)").arg(a.section(QLatin1Char('='), 0, 0), a);
        }
    }
    // The only other failure: an option that takes a value came last. Qt's
    // text quotes it as it was given ("-s" or "--settings").
    const QString quoted = parser.errorText().section(QLatin1Char('\''), 1, 1);
    // Leading dashes are stripped so the name can be compared with the option names, which have
    // none: "--settings" becomes "settings".
    QString given = quoted;
    while (given.startsWith(QLatin1Char('-'))) given.remove(0, 1);
    for (const QCommandLineOption* o : options) {
        if (!o->names().contains(given)) continue;
        // The settings option's last name is "settings", so it asks for a path; every other option
        // passed in asks for a value.
        return o->names().last() == QLatin1String("settings") ? QStringLiteral("nach %1 fehlt der Pfad").arg(quoted)
                                                              : QStringLiteral("nach %1 fehlt der Wert").arg(quoted);
    }
    // Qt's own English text is the fallback when the quoted name matches none of the options
    // passed in.
    return parser.errorText();
}

// What tells the two programs' command lines apart. `help` refers to one of the file-level texts,
// which outlive every call.
struct Program {
    const char* name;
    const QString& help;
    bool headless;
};

// The choices of a menu as option values, and the change each stands for.
struct Choice {
    // `option` is the long option name without dashes; `value` is the accepted value in lower
    // case.
    const char* option;
    const char* value;
    void (*choose)(settings::RunChanges&);
};

// A function-local static, so the table is built once, on first use.
const std::vector<Choice>& choices() {
    using settings::CharTable;
    using settings::RunChanges;
    // Entries are grouped by option, so the error message lists the allowed values in this order,
    // for example "ansi, ascii, utf8".
    static const std::vector<Choice> table{
        {"handshake", "software", [](RunChanges& c) { c.sw_hs = true; }},
        {"handshake", "hardware", [](RunChanges& c) { c.sw_hs = false; }},
        {"table", "ansi", [](RunChanges& c) { c.char_table = CharTable::Ansi; }},
        {"table", "ascii", [](RunChanges& c) { c.char_table = CharTable::Ascii; }},
        {"table", "utf8", [](RunChanges& c) { c.char_table = CharTable::Utf8; }},
        {"mode", "text", [](RunChanges& c) { c.switch_binary = false; }},
        {"mode", "binary", [](RunChanges& c) { c.switch_binary = true; }},
    };
    return table;
}

// Order of checks: parse errors, positional arguments, --help, --version, --settings, and then the
// run options, which only the headless program reads. When both are given, --help wins over
// --version.
CommandLine read(int argc, char** argv, const Program& program) {
    // Set before the application object exists, so --version can print applicationVersion().
    QCoreApplication::setApplicationName(QString::fromLatin1(program.name));
    QCoreApplication::setApplicationVersion(QString::fromLatin1(kProgramVersion));
    // Only for reading the arguments: the program's application comes later,
    // once it is clear that the program runs.
    QCoreApplication core(argc, argv);
    const QString see_help = QStringLiteral("%1 --help zeigt die Optionen.\n").arg(QString::fromLatin1(program.name));

    // Every text of the program is German, the help too; Qt's own help
    // layout would bring English headings.
    QCommandLineParser parser;
    // All options are built, but the run options and --headless are registered only for the
    // headless program. For the window program, "--port" and the like are unknown options.
    const QCommandLineOption help(QStringList{QStringLiteral("h"), QStringLiteral("help")});
    const QCommandLineOption version(QStringList{QStringLiteral("v"), QStringLiteral("version")});
    const QCommandLineOption settings({QStringLiteral("s"), QStringLiteral("settings")}, QString(),
                                      QStringLiteral("Pfad"));
    const QCommandLineOption headless(QStringLiteral("headless"));
    const QCommandLineOption port({QStringLiteral("p"), QStringLiteral("port")}, QString(), QStringLiteral("n"));
    const QCommandLineOption folder({QStringLiteral("f"), QStringLiteral("folder")}, QString(),
                                    QStringLiteral("Ordner"));
    const QCommandLineOption handshake(QStringLiteral("handshake"), QString(), QStringLiteral("Art"));
    const QCommandLineOption table(QStringLiteral("table"), QString(), QStringLiteral("Tabelle"));
    const QCommandLineOption mode(QStringLiteral("mode"), QString(), QStringLiteral("Modus"));
    const QCommandLineOption braille(QStringList{QStringLiteral("b"), QStringLiteral("braille-keyboard")});
    parser.addOption(help);
    parser.addOption(version);
    parser.addOption(settings);
    if (program.headless) {
        // Passed on by `kivrolink --headless`.
        parser.addOption(headless);
        // --headless is accepted here so that the window program can pass its own arguments on,
        // but its value is never read.
        for (const QCommandLineOption* o : {&port, &folder, &handshake, &table, &mode, &braille}) parser.addOption(*o);
    }

    CommandLine out;
    // Prints "<name>: <what>" and the --help hint to stderr, sets exit code 2 and returns `out`,
    // so a caller writes `return fail(...)`.
    auto fail = [&](const QString& what) {
        print(stderr, QStringLiteral("%1: %2\n%3").arg(QString::fromLatin1(program.name), what, see_help));
        out.exit_code = kExitWrongArgument;
        return out;
    };
    if (!parser.parse(QCoreApplication::arguments()))
        return fail(argument_error(parser, QCoreApplication::arguments(), {&settings, &port, &folder, &handshake, &table, &mode}));
    // Any argument that is not an option is an error; the first one is quoted.
    if (!parser.positionalArguments().isEmpty())
        return fail(QStringLiteral("unerwartetes Argument „%1“").arg(parser.positionalArguments().first()));
    if (parser.isSet(help)) {
        print(stdout, program.help);
        out.exit_code = 0;
        return out;
    }
    if (parser.isSet(version)) {
        print(stdout, QStringLiteral("%1 %2\n").arg(QString::fromLatin1(program.name),
                                                     QCoreApplication::applicationVersion()));
        out.exit_code = 0;
        return out;
    }
    // settings_file_for turns a folder into the kivro_link.ini inside it.
    if (parser.isSet(settings)) out.settings_file = settings_file_for(parser.value(settings).toStdString());
    // The window program reads no run options, so `changes` keeps its defaults.
    if (!program.headless) return out;

    if (parser.isSet(port)) {
        const QString value = parser.value(port);
        bool number = false;
        const int n = value.toInt(&number);
        // "7" sets COM7; "/dev/ttyUSB0" or any other value starting with "/" is taken as a device
        // without checking that it exists; "0", "17" or "ttyUSB0" fail.
        if (number && n >= 1 && n <= 16)
            out.changes.com_num = n;
        else if (value.startsWith(QLatin1Char('/')))
            out.changes.port_device = value.toStdString();
        else
            return fail(QStringLiteral("--port %1: eine Zahl von 1 bis 16 oder ein Gerät wie /dev/ttyUSB0").arg(value));
    }
    if (parser.isSet(folder)) {
        // A relative folder is made absolute against the current directory. An error from
        // is_directory goes into `ec`, so a missing or unreadable path counts as no folder.
        const QString path = QDir(parser.value(folder)).absolutePath();
        std::error_code ec;
        if (!std::filesystem::is_directory(path.toStdString(), ec))
            return fail(QStringLiteral("--folder %1: kein Ordner").arg(parser.value(folder)));
        out.changes.startpath = path.toStdString();
    }
    // Each menu option is matched against the choices with the same option name. The given value
    // is lower-cased first, so "UTF8" matches "utf8". The error message quotes the value as given,
    // for example "--table latin1: erlaubt sind ansi, ascii, utf8".
    for (const QCommandLineOption* option : {&handshake, &table, &mode}) {
        if (!parser.isSet(*option)) continue;
        // These three options each have a single name, for example "table".
        const QString name = option->names().first();
        const QString value = parser.value(*option).toLower();
        QStringList allowed;
        const Choice* found = nullptr;
        for (const Choice& c : choices()) {
            if (name != QLatin1String(c.option)) continue;
            allowed << QString::fromLatin1(c.value);
            if (value == QLatin1String(c.value)) found = &c;
        }
        if (!found)
            return fail(QStringLiteral("--%1 %2: erlaubt sind %3")
                            .arg(name, parser.value(*option), allowed.join(QStringLiteral(", "))));
        // Sets only the field of RunChanges that belongs to this choice; the other fields keep
        // whatever was set before.
        found->choose(out.changes);
    }
    out.braille_keyboard = parser.isSet(braille);
    return out;
}

}  // namespace

// Examples: "cfg/" gives "cfg/kivro_link.ini"; an existing folder "/tmp" gives
// "/tmp/kivro_link.ini"; "/tmp/x.ini" comes back unchanged; an empty path stays empty, which means
// the per-user file.
std::string settings_file_for(const std::string& path) {
    std::error_code ec;
    // A trailing "/" counts as a folder even when it does not exist. An is_directory error only
    // sets `ec` and counts as false.
    if (!path.empty() && (path.back() == '/' || std::filesystem::is_directory(path, ec)))
        return (std::filesystem::path(path) / "kivro_link.ini").lexically_normal().string();
    return path;
}

// The window program: its help text, and no run options.
CommandLine read_command_line(int argc, char** argv) { return read(argc, argv, {"kivrolink", kHelpText, false}); }

// The program without a window, which registers the run options on top of the common ones.
CommandLine read_headless_command_line(int argc, char** argv) {
    return read(argc, argv, {"kivrolink-headless", kHeadlessHelpText, true});
}

}  // namespace kivro::app
