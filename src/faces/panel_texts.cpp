// SPDX-License-Identifier: GPL-3.0-or-later
#include "faces/panel_texts.h"

#include "charset/utf8.h"
#include "phrases/phrases.h"

namespace kivro::faces {

namespace {

// Overloaded merges the lambdas below into one visitor, so std::visit calls the lambda whose
// parameter matches the event's type; no lambda is generic, so every alternative of SessionEvent
// needs its own lambda or the visit will not compile.
template <class... Ts>
struct Overloaded : Ts... {
    using Ts::operator()...;
};
// clang 14 does not deduce an aggregate's template arguments by itself.
template <class... Ts>
Overloaded(Ts...) -> Overloaded<Ts...>;

using Text = std::optional<std::string>;

// The number becomes the port's name: port 3 gives "COM3".
std::string port_name(int port) { return "COM" + std::to_string(port); }

// Each code point is appended as UTF-8 in turn; an empty text gives an empty string.
std::string utf8(std::u32string_view text) {
    std::string out;
    for (const char32_t c : text) charset::append_utf8(out, c);
    return out;
}

// One status text for each transfer failure.
const char* failure_text(platform::TransferFailure failure) {
    switch (failure) {
        case platform::TransferFailure::Transmission: return "Übertragungsfehler";
        case platform::TransferFailure::FileTooLarge: return "Datei zu groß";
        case platform::TransferFailure::MemoryFull: return "Speicher voll";
        case platform::TransferFailure::FileNotFound: return "Datei nicht gefunden";
        case platform::TransferFailure::FileUnreadable: return "Datei kann nicht gelesen werden";
        case platform::TransferFailure::ReorganiseFailed: return "Fixspeicher ordnen: Fehler";
    }
    // Reached only for a value outside the enumerators; the empty text still fills the panel, so
    // the status line reads just "Status: ".
    return "";
}

// The marker stands before the entry's name in the lower bar's first panel: a folder "docs" shows
// as "Auswahl: (v) docs".
const char* entry_marker(platform::EntryKind kind) {
    switch (kind) {
        case platform::EntryKind::File: return "(d)";
        case platform::EntryKind::Folder: return "(v)";
        case platform::EntryKind::ParentFolder: return "(ü)";
        case platform::EntryKind::Drive: return "(l)";
    }
    return "";
}

}  // namespace

// std::nullopt means the event does not touch the status line: the current entry, the current
// path, and a port opened by its own device.
std::optional<std::string> status_text(const platform::SessionEvent& event) {
    using namespace platform;
    return std::visit(
        Overloaded{
            [](const LinkStatus& e) -> Text { return e.state == LinkState::Up ? "Verbindung aktiv" : "PC wartet"; },
            [](const HandshakeSwitched& e) -> Text {
                // Worded by the handshake the device uses, which the PC now switches to.
                return e.software ? "Gerät verwendet Software-Handshake – PC stellt um"
                                  : "Gerät verwendet Hardware-Handshake – PC stellt um";
            },
            [](const PortFailed& e) -> Text { return "kein Zugriff auf " + port_name(e.port) + ": " + e.detail; },
            [](const PortOpened& e) -> Text {
                // An empty stand_in_device means the port's own device opened it, and there is
                // nothing to report.
                if (e.stand_in_device.empty()) return std::nullopt;
                return port_name(e.port) + " fehlt – verwende " + e.stand_in_device;
            },
            [](const PortGone& e) -> Text {
                // comes_back chooses between waiting for the device to return and asking the user
                // to choose another port.
                return port_name(e.port) +
                       (e.comes_back ? " getrennt – warte auf das Gerät" : " getrennt – Schnittstelle neu wählen");
            },
            [](const SettingsProblem& e) -> Text { return e.description; },
            [](const CheckingFile& e) -> Text { return "prüfen: " + e.name; },
            [](const SendingFile& e) -> Text { return "Datei " + e.name; },
            [](const SendProgress& e) -> Text { return "senden " + std::to_string(e.percent) + "% " + e.name; },
            [](const ReceiveProgress& e) -> Text { return "empfangen: " + std::to_string(e.percent) + "%"; },
            [](const DocumentReceived&) -> Text { return "fertig"; },
            [](const ReorganisingFixedMemory&) -> Text { return "Fixspeicher neu ordnen!"; },
            [](const TransferFailed& e) -> Text { return failure_text(e.failure); },
            [](const DocumentNotConverted& e) -> Text { return e.name + ": " + e.reason; },
            [](const ConvertersWithoutSandbox& e) -> Text {
                // The parenthesis says whether the sandbox tool is installed but cannot make a
                // sandbox here, or is not installed at all.
                return std::string("Umwandlung ohne Sandbox: bubblewrap nicht verfügbar (") +
                       (e.bubblewrap_installed ? "bwrap kann hier keine Sandbox anlegen" : "Paket bubblewrap fehlt") +
                       ")";
            },
            [](const CurrentEntry&) -> Text { return std::nullopt; },
            [](const CurrentPath&) -> Text { return std::nullopt; },
            [](const DriveNotReady&) -> Text { return "Laufwerk nicht bereit"; },
            [](const FolderNotFound&) -> Text { return "Verzeichnis nicht gefunden"; },
            [](const BrailleTyping& e) -> Text { return "Braille-Eingabe über " + e.way; },
            [](const BrailleAwaitingLeave& e) -> Text {
                return "Braille-Eingabe wartet auf die Freigabe am PC: " + e.way;
            },
            [](const BrailleCannotType& e) -> Text {
                // The reason follows after a colon only when there is one; otherwise the phrase
                // stands alone.
                return std::string(phrases::kBrailleInputImpossible) + (e.reason.empty() ? "" : ": " + e.reason);
            },
            [](const BrailleKeysDropped& e) -> Text {
                // The reason is added in parentheses only when it is non-empty.
                return "Braille-Eingabe: keine Tastatur-Einspeisung" + (e.reason.empty() ? "" : " (" + e.reason + ")");
            },
            [](const CharactersWithoutKey& e) -> Text {
                // The characters arrive as UTF-32 and are turned into UTF-8 for the panel.
                return std::string(phrases::kCharacterNotOnKeyboard) + ": " + utf8(e.characters);
            },
        },
        event);
}

// The entry and the path are checked first, since status_text gives nothing for them; a path
// "/srv" becomes the upper bar's panel 1 with "Pfad: /srv", and any other event with a status text
// goes to the lower bar's panel 3.
std::optional<PanelText> panel_text(const platform::SessionEvent& event) {
    if (const auto* entry = std::get_if<platform::CurrentEntry>(&event))
        return PanelText{Bar::Lower, 1, std::string("Auswahl: ") + entry_marker(entry->kind) + " " + entry->name};
    if (const auto* path = std::get_if<platform::CurrentPath>(&event))
        return PanelText{Bar::Upper, 1, "Pfad: " + path->path};
    // An event with no status text fills no panel at all.
    if (std::optional<std::string> status = status_text(event)) return PanelText{Bar::Lower, 3, "Status: " + *status};
    return std::nullopt;
}

// Port 4 with the detail "busy" gives three lines: the failure, "busy", and the request to choose
// another port; with an empty detail, only the first and last lines remain.
std::vector<std::string> port_failure_message(const platform::PortFailed& failure) {
    std::vector<std::string> lines{"kein Zugriff auf " + port_name(failure.port)};
    if (!failure.detail.empty()) lines.push_back(failure.detail);
    lines.push_back("Bitte wählen Sie einen anderen Anschluss!");
    return lines;
}

}  // namespace kivro::faces
