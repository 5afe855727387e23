// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/help_text.h"

#include <initializer_list>

namespace kivro::ui {

namespace {

// Appends CR LF after every entry, the last one included, so an empty entry yields a blank line.
// Example: {"a", "", "b"} gives "a\r\n\r\nb\r\n". No entries give an empty string.
std::string join_lines(std::initializer_list<const char*> lines) {
    std::string text;
    // Adjacent literals in the caller are joined into one string at compile time. Each entry here
    // is therefore one whole paragraph, however many source lines it spans.
    for (const char* line : lines) {
        text += line;
        // The pair is CR LF rather than LF alone, matching the line ends that help_text.h
        // promises. The help windows replace exactly this pair with LF.
        text += "\r\n";
    }
    // Returned by value; the only caller keeps it in a static.
    return text;
}

}  // namespace

// Built once, on the first call, and kept for the rest of the program. Callers get a reference and
// copy what they change, as the help windows do when they swap CR LF for LF. Under C++11 the
// initialization of a function-local static is thread-safe, so concurrent first calls still build
// the string only once.
const std::string& help_text() {
    // Entries in order: a header line, then the numbered sections. Each section heading and each
    // paragraph is its own entry, and empty entries between them become blank lines. Non-ASCII
    // letters are stored as the compiler encodes these literals, and the help windows read the
    // bytes as UTF-8 through QString::fromStdString. A new section needs its own empty entry after
    // it to keep the blank-line pattern that the header describes.
    static const std::string text = join_lines({
        "KivroLink- Version 0.2a,  Stand 09.05.2002",
        "",
        "1. Anschliessen:",
        "Verbinden Sie den kivro mit dem mitgelieferten Kabel mit einer freien seriellen "
        "Schnittstelle des PCs. Achten Sie darauf, dass kein anderes Programm diese Schnittstelle "
        "belegt, zum Beispiel der Treiber einer Braillezeile oder einer Maus.",
        "",
        "2. Einstellungen:",
        "Alle Einstellungen werden beim Beenden von KivroLink gespeichert und gelten so auch beim "
        "nächsten Start.",
        "",
        "2.1. Schnittstelle: In diesem Menü wählen Sie die Schnittstelle, an die der kivro "
        "angeschlossen ist. Die aktuelle Einstellung steht in Klammern und ist in der Liste mit "
        "einem Häkchen markiert. Schnittstellen, die bereits belegt sind, werden inaktiv angezeigt.",
        "",
        "2.2. Handshake: Hier legen Sie fest, wie kivro und PC miteinander kommunizieren. Mit "
        "Hardware-Handshake werden die Daten schneller übertragen; manche PCs, besonders "
        "Notebooks, benötigen jedoch Software-Handshake.",
        "",
        "2.3. Zeichentabelle: Sie legt fest, in welchem Zeichensatz Texte vom kivro am PC "
        "gespeichert werden. DOS-Programme verwenden meist den ASCII-Zeichensatz; dabei bleiben "
        "die Texte so, wie der kivro sie hat. Windows-Programme verwenden den ANSI-Zeichensatz. "
        "Linux-Programme (Editoren, Textanzeigen, Suchwerkzeuge) erwarten UTF-8; wählen Sie "
        "dort 'UTF-8 (Linux)'. Texte vom PC liest KivroLink bei ANSI und bei UTF-8 so, wie sie "
        "geschrieben sind: eine UTF-8-Datei als UTF-8, jede andere Datei als ANSI. Werden die "
        "Umlaute von kivro-Texten am PC falsch dargestellt, prüfen Sie diese Einstellung.",
        "",
        "2.4. Modus: Voreingestellt ist 'Text'; dabei bleibt die Formatierung des Textes so weit "
        "wie möglich erhalten. Besondere Binärdaten übertragen Sie mit 'binär'. Stellen Sie dazu "
        "auch die Zeichentabelle auf 'ASCII', damit kein Zeichen umgewandelt wird.",
        "",
        "2.5. Dokumente umwandeln: Ist dieser Menüpunkt abgehakt (so ist es voreingestellt), "
        "gehen Dokumente im Modus 'Text' als ihr Text zum kivro: Word (.docx), OpenDocument (.odt), "
        "E-Books (.epub), Webseiten (.html), RTF, Markdown (.md) und PDF-Dateien mit Text. "
        "Dazu müssen die Pakete 'pandoc' und 'poppler-utils' installiert sein. Kann ein Dokument "
        "nicht umgewandelt werden, sagt der kivro warum ('Datei ist geschützt', 'Datei enthält "
        "keinen Text' oder 'Umwandlung nicht möglich'), die Statuszeile nennt den Grund genau, und "
        "die Datei bleibt markiert. Ohne Haken, und im Modus 'binär', gehen die Dateien "
        "unverändert.",
        "",
        "2.6. Verzeichnis festlegen: Dieser Menüpunkt merkt sich das Verzeichnis, das gerade am PC "
        "eingestellt ist. Beim nächsten Start stellt KivroLink dieses Verzeichnis wieder ein.",
        "",
        "3. Dateien vom PC zu kivro übertragen: Befehl 'k' (kopieren) bzw. 's' (speichern).",
        "",
        "3.1. Verbindung herstellen, Verzeichnis und Datei wählen: ",
        "Wählen Sie am kivro das Menü 'Dateiverwaltung'-'empfangen'. kivro und PC versuchen "
        "dann, eine Verbindung herzustellen; gelingt sie, sagt der kivro 'Bitte PC-Datei "
        "auswählen'. Mit den Tasten 6 und 3 bewegen Sie sich durch die Dateiliste des PCs, mit "
        "den beiden Daumentasten wechseln Sie in ein Unterverzeichnis oder zurück in das "
        "übergeordnete Verzeichnis. Die Befehle 'Zeile rechts' und 'Zeile links' springen zum "
        "nächsten Eintrag mit einem anderen Anfangsbuchstaben, die Seitenbefehle wechseln "
        "zwischen der Dateiliste und der Verzeichnisliste.",
        "",
        "3.2. Datei kopieren oder speichern: ",
        "Haben Sie die gewünschte Datei gefunden, legt 'k' (kopieren) sie im normalen Speicher "
        "des kivro ab; mit 's' (speichern) legt der kivro sie als Festdatei an.",
        "",
        "3.3. mehrere Dateien auswählen: ",
        "Um mehrere Dateien auf einmal zu übertragen, markieren Sie sie vor 'kopieren' oder "
        "'speichern': eine einzelne Datei mit den Tasten 3+6 und der linken Daumentaste, alle "
        "Dateien mit 1+2+3+4+5+6 und der linken Daumentaste.",
        "",
        "3.4. Reduzieren der Dateien durch Auswahl: ",
        "Wenn Sie am kivro eine Dateimaske eingeben, werden nur noch die passenden Dateien "
        "angezeigt. So wählt zum Beispiel '*.kvr' alle Dateien dieses PC-Verzeichnisses aus, die "
        "vom kivro stammen.",
        "",
        "3.5. kivro-Dateien am PC: ",
        "Jedes kivro-Dokument wird am PC in zwei Dateien gespeichert: '*.kvr' enthält den "
        "gesamten Text, '*.kvi' zusätzliche Steuerinformationen wie Markierungsbuchstaben und "
        "Sprungmarken. Um eine Datei vom PC in den kivro zu laden, wählen Sie immer nur die "
        "'*.kvr'-Datei; die Informationen aus der '*.kvi'-Datei werden automatisch mitgeladen.",
        "",
        "3.6. schneller Wechsel des Laufwerkes am PC:",
        "Geben Sie am kivro einen Laufwerksbuchstaben und einen Doppelpunkt ein, um schnell zu "
        "einem anderen Laufwerk zu wechseln; dessen eingestellter Pfad bleibt dabei erhalten.",
        "",
        "4. Dateien von kivro zum PC übertragen: Befehl 'ü' (übertragen).",
        "",
        "Wählen Sie am kivro das Menü Dateiverwaltung, gehen Sie zum gewünschten Dokument und "
        "geben Sie den Befehl 'ü'.",
        "",
    });
    // The reference stays valid for the life of the program, since the string is a static.
    return text;
}

}  // namespace kivro::ui
