// SPDX-License-Identifier: GPL-3.0-or-later
// Every session event as each face puts it: the window in its status bars
// (and its message box), the program without a window on standard error with
// the journal's priority, and both in the status log.
#include <QStatusBar>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "app/status_echo.h"
#include "faces/status_log.h"
#include "temp_dir.h"
#include "text_files.h"
#include "ui/window_face.h"

namespace kivro::test {
namespace {

using namespace platform;
using faces::Bar;
using faces::PanelText;

// Stands in for the window's message box and records what each row does to it: shown keeps the
// last text passed to show_ok and stays empty if nothing is shown, and dismissed turns true once
// dismiss is called.
struct RecordingBox : ui::MessageBox {
    void show_ok(const std::string& text) override { shown = text; }
    void dismiss() override { dismissed = true; }
    std::string shown;
    bool dismissed = false;
};

// Standard error of the program without a window, read after each event.
struct Stderr {
    // buffer and size must be declared before out: members are initialised in declaration order,
    // so both already exist when open_memstream in out's initialiser stores their addresses and
    // starts updating them.
    char* buffer = nullptr;
    std::size_t size = 0;
    // A memory stream plays the headless face's standard error, so the test can read what was said
    // without touching the process's real stderr.
    std::FILE* out = ::open_memstream(&buffer, &size);
    std::size_t read_up_to = 0;
    // The stream is closed before the buffer is freed, because closing writes the final buffer
    // pointer and size; freeing first would leave the stream holding released memory.
    ~Stderr() {
        std::fclose(out);
        std::free(buffer);
    }
    // Flushing updates buffer and size, and only the bytes after the previous read are returned.
    // For example, with read_up_to at 10 and size now 40, the call returns bytes 10 to 39 and
    // moves read_up_to to 40. If nothing was written, it returns an empty string.
    std::string since_last() {
        std::fflush(out);
        std::string said(buffer + read_up_to, size - read_up_to);
        read_up_to = size;
        return said;
    }
};

// One session event and what each face must make of it. A window left as nullopt means no panel
// may hold text and the status log gets no line. An empty headless string means nothing may reach
// standard error. The events in before go only to the headless face, ahead of the checked event.
struct Row {
    const char* what;
    SessionEvent event;
    std::optional<PanelText> window;  // the panel and its text
    std::string headless;             // the lines on standard error
    std::string box = {};             // the window's message
    std::vector<SessionEvent> before = {};
};

std::string status(const std::string& s) { return "Status: " + s; }
// Status messages always go to panel 3 of the lower bar, behind the "Status: " prefix.
PanelText status_line(const std::string& s) { return {Bar::Lower, 3, status(s)}; }
// Builds one journal-style line: said(5, "Verbindung aktiv") gives "<5>kivrolink: Verbindung
// aktiv" plus a newline. The rows use 3, 4, 5 and 6, the syslog levels for error, warning, notice
// and info.
std::string said(int priority, const std::string& line) {
    return "<" + std::to_string(priority) + ">kivrolink: " + line + "\n";
}

// Every row gets fresh status bars, a fresh box and a fresh stderr, so nothing carries over
// between rows. The status log is shared across all rows, so its file grows row by row and is
// compared only once, at the end.
TEST(SessionFaces, EachEventInTheWindowAndOnStandardError) {
    const std::string no_device = "/dev/ttyUSB0: No such file or directory (Gerät nicht vorhanden)";
    const std::string not_saved = "Einstellungen können nicht gespeichert werden (/ro: Permission denied)";
    const std::string not_converted = "Umwandlung nicht möglich: pdftotext ist nicht installiert (Paket poppler-utils)";
    // The PortFailed rows expect two stderr lines, the status line and then the box's message
    // joined with " – " instead of CR LF. With an empty reason the reason part is left out, as the
    // COM16 row shows.
    const std::vector<Row> rows{
        {"waiting for the device", LinkStatus{LinkState::Waiting}, status_line("PC wartet"), ""},
        {"the link up", LinkStatus{LinkState::Up}, status_line("Verbindung aktiv"), said(5, "Verbindung aktiv")},
        {"the link lost",
         LinkStatus{LinkState::Lost},
         status_line("PC wartet"),
         said(4, "Verbindung verloren, PC wartet auf den kivro"),
         "",
         {LinkStatus{LinkState::Up}}},
        {"the device's software handshake", HandshakeSwitched{true},
         status_line("Gerät verwendet Software-Handshake – PC stellt um"),
         said(6, "Gerät verwendet Software-Handshake – PC stellt um")},
        {"the device's hardware handshake", HandshakeSwitched{false},
         status_line("Gerät verwendet Hardware-Handshake – PC stellt um"),
         said(6, "Gerät verwendet Hardware-Handshake – PC stellt um")},
        {"a port without its device", PortFailed{5, PortOpen::NoSuchPort, no_device},
         status_line("kein Zugriff auf COM5: " + no_device),
         said(3, "kein Zugriff auf COM5: " + no_device) +
             said(3, "kein Zugriff auf COM5 – " + no_device + " – Bitte wählen Sie einen anderen Anschluss!"),
         "kein Zugriff auf COM5\r\n" + no_device + "\r\nBitte wählen Sie einen anderen Anschluss!"},
        {"a port failing without a reason", PortFailed{16, PortOpen::Other, ""},
         status_line("kein Zugriff auf COM16: "),
         said(3, "kein Zugriff auf COM16: ") +
             said(3, "kein Zugriff auf COM16 – Bitte wählen Sie einen anderen Anschluss!"),
         "kein Zugriff auf COM16\r\nBitte wählen Sie einen anderen Anschluss!"},
        {"a port opened", PortOpened{5, ""}, std::nullopt, ""},
        {"a stand-in for the missing device", PortOpened{5, "/dev/serial/by-id/usb-FTDI_A5-if00-port0"},
         status_line("COM5 fehlt – verwende /dev/serial/by-id/usb-FTDI_A5-if00-port0"),
         said(6, "COM5 fehlt – verwende /dev/serial/by-id/usb-FTDI_A5-if00-port0")},
        {"a port gone that comes back", PortGone{1, true}, status_line("COM1 getrennt – warte auf das Gerät"),
         said(6, "COM1 getrennt – warte auf das Gerät")},
        {"a port gone for good", PortGone{1, false}, status_line("COM1 getrennt – Schnittstelle neu wählen"),
         said(6, "COM1 getrennt – Schnittstelle neu wählen")},
        {"settings that cannot be stored", SettingsProblem{not_saved}, status_line(not_saved), said(4, not_saved)},
        {"checking a file", CheckingFile{"brief.txt"}, status_line("prüfen: brief.txt"), said(6, "prüfen: brief.txt")},
        {"sending a file", SendingFile{"brief.txt"}, status_line("Datei brief.txt"), said(6, "Datei brief.txt")},
        {"sending", SendProgress{"brief.txt", 42}, status_line("senden 42% brief.txt"), ""},
        {"receiving", ReceiveProgress{64}, status_line("empfangen: 64%"), ""},
        {"received", DocumentReceived{}, status_line("fertig"), said(6, "fertig")},
        {"reorganising", ReorganisingFixedMemory{}, status_line("Fixspeicher neu ordnen!"),
         said(6, "Fixspeicher neu ordnen!")},
        {"a transmission error", TransferFailed{TransferFailure::Transmission}, status_line("Übertragungsfehler"),
         said(6, "Übertragungsfehler")},
        {"a file too large", TransferFailed{TransferFailure::FileTooLarge}, status_line("Datei zu groß"),
         said(6, "Datei zu groß")},
        {"the device's memory full", TransferFailed{TransferFailure::MemoryFull}, status_line("Speicher voll"),
         said(6, "Speicher voll")},
        {"a file not found", TransferFailed{TransferFailure::FileNotFound}, status_line("Datei nicht gefunden"),
         said(6, "Datei nicht gefunden")},
        {"a file not read", TransferFailed{TransferFailure::FileUnreadable},
         status_line("Datei kann nicht gelesen werden"), said(6, "Datei kann nicht gelesen werden")},
        {"reorganising failed", TransferFailed{TransferFailure::ReorganiseFailed},
         status_line("Fixspeicher ordnen: Fehler"), said(6, "Fixspeicher ordnen: Fehler")},
        {"a document not converted", DocumentNotConverted{"brief.pdf", not_converted},
         status_line("brief.pdf: " + not_converted), said(6, "brief.pdf: " + not_converted)},
        {"converters without bubblewrap", ConvertersWithoutSandbox{false},
         status_line("Umwandlung ohne Sandbox: bubblewrap nicht verfügbar (Paket bubblewrap fehlt)"),
         said(4, "Umwandlung ohne Sandbox: bubblewrap nicht verfügbar (Paket bubblewrap fehlt)")},
        {"converters where bubblewrap cannot make a sandbox", ConvertersWithoutSandbox{true},
         status_line("Umwandlung ohne Sandbox: bubblewrap nicht verfügbar (bwrap kann hier keine Sandbox anlegen)"),
         said(4, "Umwandlung ohne Sandbox: bubblewrap nicht verfügbar (bwrap kann hier keine Sandbox anlegen)")},
        {"a file", CurrentEntry{EntryKind::File, "brief.kvr"}, PanelText{Bar::Lower, 1, "Auswahl: (d) brief.kvr"}, ""},
        {"a folder", CurrentEntry{EntryKind::Folder, "Rezepte"}, PanelText{Bar::Lower, 1, "Auswahl: (v) Rezepte"}, ""},
        {"the parent folder", CurrentEntry{EntryKind::ParentFolder, "andere Laufwerke"},
         PanelText{Bar::Lower, 1, "Auswahl: (ü) andere Laufwerke"}, ""},
        {"a drive", CurrentEntry{EntryKind::Drive, "c: /"}, PanelText{Bar::Lower, 1, "Auswahl: (l) c: /"}, ""},
        {"the path", CurrentPath{"/home/anna"}, PanelText{Bar::Upper, 1, "Pfad: /home/anna"}, ""},
        {"a drive not ready", DriveNotReady{}, status_line("Laufwerk nicht bereit"), said(6, "Laufwerk nicht bereit")},
        {"a folder gone", FolderNotFound{}, status_line("Verzeichnis nicht gefunden"),
         said(6, "Verzeichnis nicht gefunden")},
        {"the way of typing", BrailleTyping{"XTest (X11)"}, status_line("Braille-Eingabe über XTest (X11)"),
         said(6, "Braille-Eingabe über XTest (X11)")},
        {"waiting for the PC user's leave", BrailleAwaitingLeave{"RemoteDesktop-Portal, Tastaturbelegung de aus GNOME"},
         status_line("Braille-Eingabe wartet auf die Freigabe am PC: RemoteDesktop-Portal, Tastaturbelegung de aus GNOME"),
         said(6, "Braille-Eingabe wartet auf die Freigabe am PC: RemoteDesktop-Portal, Tastaturbelegung de aus GNOME")},
        {"no way of typing", BrailleCannotType{"kein Zugriff auf /dev/uinput"},
         status_line("Braille-Eingabe nicht möglich: kein Zugriff auf /dev/uinput"),
         said(6, "Braille-Eingabe nicht möglich: kein Zugriff auf /dev/uinput")},
        {"no way of typing, no reason", BrailleCannotType{""}, status_line("Braille-Eingabe nicht möglich"),
         said(6, "Braille-Eingabe nicht möglich")},
        {"keys dropped", BrailleKeysDropped{"kein X11"},
         status_line("Braille-Eingabe: keine Tastatur-Einspeisung (kein X11)"),
         said(6, "Braille-Eingabe: keine Tastatur-Einspeisung (kein X11)")},
        {"keys dropped, no reason", BrailleKeysDropped{""}, status_line("Braille-Eingabe: keine Tastatur-Einspeisung"),
         said(6, "Braille-Eingabe: keine Tastatur-Einspeisung")},
        {"characters without a key", CharactersWithoutKey{U"\u20ac\u00df"},
         status_line("Zeichen nicht auf der Tastatur: €ß"), said(6, "Zeichen nicht auf der Tastatur: €ß")},
    };

    TempDir dir;
    // Opened once outside the loop, so each row that has window text appends to the same file.
    faces::StatusLog log(dir.path + "/status.log");
    std::string logged;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        QStatusBar upper, lower;
        // The window face writes into real Qt status bars through this wrapper, and panel_text
        // reads back from it.
        ui::QtStatusBars bars(&upper, &lower);
        RecordingBox box;
        ui::WindowFace window(bars, box);
        Stderr err;
        // Each headless face is constructed with every_status and journal both switched on, and
        // the rows' stderr strings are all written with the priority prefix that said() builds.
        app::StatusEcho headless(err.out, {.every_status = true, .journal = true});
        // A state that needs an earlier event is set up first, for example Up before Lost. Calling
        // since_last then throws away whatever those earlier events printed, so only the row's own
        // event is compared.
        for (const SessionEvent& e : row.before) headless.tell(e);
        err.since_last();

        // The same event goes to all three faces in turn, so a single row checks that the window,
        // the headless program and the log agree with each other.
        window.tell(row.event);
        headless.tell(row.event);
        log.tell(row.event);
        EXPECT_EQ(err.since_last(), row.headless);
        // Only the three panels the rows use are checked: upper 1 for the path, lower 1 for the
        // current entry and lower 3 for the status. Exactly one of them may hold the row's text,
        // and the other two must stay empty.
        for (const auto& [bar, panel] : {std::pair{Bar::Upper, 1}, {Bar::Lower, 1}, {Bar::Lower, 3}}) {
            const bool filled = row.window && row.window->bar == bar && row.window->panel == panel;
            EXPECT_EQ(bars.panel_text(bar, panel).toStdString(), filled ? row.window->text : "");
        }
        if (row.window) logged += faces::StatusLog::line_of(*row.window) + "\n";

        // The message box: shown when the port fails, taken back when it opens.
        EXPECT_EQ(box.shown, row.box);
        // dismissed must be true for both PortOpened rows and false for every other event,
        // including the PortFailed rows that show a message.
        EXPECT_EQ(box.dismissed, std::holds_alternative<PortOpened>(row.event));
    }
    // Compares the whole file at once, so a line that is missing, extra or out of order anywhere
    // in the sequence fails here.
    EXPECT_EQ(read_text(dir.path + "/status.log"), logged);
}

}  // namespace
}  // namespace kivro::test
