// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What the device says: every fixed German phrase the program sends to the
// device's speech output, with what it means. The spelling is for the ear:
// "P C" is spoken letter by letter, "kiwro", "Kilobait", "bait" and "Braill"
// are written as they sound, and a leading dot makes the device pause. The
// texts are exactly what the device user hears; change none of them lightly.
//
// Names the code once carried for these parts, kept here for readers of old
// notes: Sprachausgabe (speech output), DateiEmpfang (document reception),
// DateiSenden and Datei_Senden (copy to the device), Zeitsteuerung (the link's
// clock), Brailleingabe (braille input), Serialcomm (the link channel),
// kvrlnk_main (the main window) and Form_Help (the help window); the last two
// are still the windows' object names.

#include <string>
#include <string_view>

#include "kivro_version.h"

namespace kivro::phrases {

// --- Greeting, version, settings -------------------------------------------------
inline constexpr const char* kChooseFile = "Bitte P C -Datei auswählen";  // "Please choose a PC file" (the greeting)
// The program's version as the device says it: each digit a German number
// word, "punkt" for the dot ("0.2" is "null punkt zwei").
inline std::string spoken_version(std::string_view version) {
    static constexpr const char* kDigits[] = {"null", "eins", "zwei",   "drei", "vier",
                                              "fünf", "sechs", "sieben", "acht", "neun"};
    std::string out;
    for (const char c : version) {
        if (!out.empty()) out += ' ';
        if (c >= '0' && c <= '9')
            out += kDigits[c - '0'];
        else if (c == '.')
            out += "punkt";
        else
            out += c;
    }
    return out;
}
// "kivro link, version zero point two"
inline std::string version_phrase() { return "kiwro link . Version " + spoken_version(kProgramVersion) + "."; }
inline constexpr const char* kSettingsPort = "..Einstellungen. com ";  // "Settings: COM" (the port number follows)
inline constexpr const char* kTableAscii = ".Zeichentabelle ASCII, für dos";     // "character table ASCII, for DOS"
inline constexpr const char* kTableUtf8 = ".Zeichentabelle U T F 8, für Linux";  // "character table UTF-8, for Linux"
inline constexpr const char* kTableAnsi = ".Zeichentabelle ANSI, für Windows";   // "character table ANSI, for Windows"
inline constexpr const char* kBinaryMode = ".Binärmodus";                        // "binary mode"
inline constexpr const char* kTextMode = ".Textmodus";                           // "text mode"
// "kivro is now used as braille input for the PC" (the menu switched it on)
inline constexpr const char* kBrailleInputOn = "kivro wird nun als Braill eingabe für den P C verwendet";
// "kivro switched on as PC keyboard" (the device's own command switched it on)
inline constexpr const char* kKeyboardOn = "kivro als P C -Tastatur eingeschaltet";
// "The input focus is with kivro link": a chord is not typed into the program itself.
inline constexpr const char* kOwnWindowWarning = "Eingabefokus ist bei kivro link";
// "Braille input not possible": said instead of kBrailleInputOn when this
// desktop gives the program no way to type (the status line says why).
inline constexpr const char* kBrailleInputImpossible = "Braille-Eingabe nicht möglich";
// "Please confirm the permission on the PC": said instead of kBrailleInputOn,
// and for each chord meanwhile (it is not typed), while the desktop asks the
// PC user in a dialog whether the program may type.
inline constexpr const char* kConfirmOnPc = "Bitte Freigabe am P C bestätigen";
// "Character not on the keyboard": a chord's character has no key on the
// user's layout and was left out (the status line names it).
inline constexpr const char* kCharacterNotOnKeyboard = "Zeichen nicht auf der Tastatur";

// --- Commands ------------------------------------------------------------------
inline constexpr const char* kInvalidCommand = "ungültiger Befehl";       // "invalid command"
inline constexpr const char* kInvalidCommandHere = "ungültiger Befehl!";  // "invalid command!" (yes without a question)
inline constexpr const char* kCancelled = "Abgebrochen";                  // "cancelled"
// "Receiving from the PC, the link is active." and "Cancel with the cancel command."
inline constexpr const char* kReceivingFromPc = "Empfangen vom P C, Verbindung ist aktiv.";
inline constexpr const char* kCancelWithCommand = "Abbrechen mit dem Abbruchbefehl möglich.";

// --- The lists -------------------------------------------------------------------
inline constexpr const char* kFolder = "Verzeichnis";                               // "folder"
inline constexpr const char* kParentFolder = "übergeordnetes Verzeichnis";          // "parent folder"
inline constexpr const char* kDrive = "Laufwerk";                                   // "drive"
inline constexpr const char* kNoFile = "keine datei";                               // "no file"
inline constexpr const char* kOneFile = "eine datei";                               // "one file"
inline constexpr const char* kFiles = "Dateien";                                    // "files" (after a number)
inline constexpr const char* kNoFurtherFile = "keine weitere Datei";                // "no further file"
inline constexpr const char* kNoFurtherDrive = "kein weiteres Laufwerk vorhanden";  // "no further drive"
inline constexpr const char* kIsMarked = "ist markiert";                            // "is marked"
inline constexpr const char* kMarked = "markiert";                                  // "marked"
inline constexpr const char* kUnmarked = "Markierung aufgehoben";                   // "mark removed"
inline constexpr const char* kFolderNotMarkable =
    "Verzeichnis kann nicht markiert werden";                                  // "a folder cannot be marked"
inline constexpr const char* kNoFolderChosen = "kein Verzeichnis ausgewählt";  // "no folder chosen"
inline constexpr const char* kDriveNotReady = "Laufwerk nicht bereit";         // "drive not ready"
inline constexpr const char* kFolderNotFound = "Verzeichnis nicht gefunden";   // "folder not found"

// --- Typed selection -----------------------------------------------------------
inline constexpr const char* kSelection = "Auswahl";                   // "selection" (before the first typed character)
inline constexpr const char* kFound = "gefunden";                      // "found"
inline constexpr const char* kInvalidSelection = "ungültige Auswahl";  // "invalid selection"
inline constexpr const char* kLineStart = "Zeilenbeginn";              // "start of line" (nothing left to delete)
inline constexpr const char* kDeleted = "gelöscht";                    // "deleted"

// --- Copy and save to the device ---------------------------------------------------
inline constexpr const char* kPleaseWait = "bitte warten";                      // "please wait" (a long analysis)
inline constexpr const char* kTooLittleMemory = "Zu wenig Speicher vorhanden";  // "too little memory" (for saving)
inline constexpr const char* kTooLittleMemoryForCopy = "zu wenig Speicher vorhanden";   // "too little memory" (copy)
inline constexpr const char* kTooLittleFixedMemory = "Zu wenig Fixspeicher vorhanden";  // "too little fixed memory"
inline constexpr const char* kKilobytesNeeded = "Kilobait benötigt";  // "kilobytes needed" (after a number; saving)
inline constexpr const char* kKilobytesNeededForCopy = "kilobait benötigt";  // "kilobytes needed" (copy)
inline constexpr const char* kKilobytesFree = "Kilobait frei";               // "kilobytes free"
// "found; menu file management, receive": no usable file, the device goes back to its menu.
inline constexpr const char* kFoundNothingToReceive = "gefunden, Menü Dateiverwaltung Empfangen";
inline constexpr const char* kAskSave = "vom P C speichern?";                        // "save from the PC?"
inline constexpr const char* kAskCopy = "vom P C kopieren?";                         // "copy from the PC?"
inline constexpr const char* kYesNoCancel = "ja, nein, Abbruch?";                    // "yes, no, cancel?"
inline constexpr const char* kFile = "Datei";                                        // "file" (the name follows)
inline constexpr const char* kSave = "speichern";                                    // "save"
inline constexpr const char* kCopy = "kopieren";                                     // "copy"
inline constexpr const char* kSaved = "gespeichert";                                 // "saved"
inline constexpr const char* kCopied = "kopiert";                                    // "copied"
inline constexpr const char* kStaysMarked = "bleibt markiert";                       // "stays marked" (one file)
inline constexpr const char* kStayMarked = "bleiben markiert";                       // "stay marked" (several files)
inline constexpr const char* kBackToReceiveMenu = "Menü Dateiverwaltung empfangen";  // "menu file management, receive"
inline constexpr const char* kTransmissionError = "Übertragungsfehler";              // "transmission error"
// "too little memory, transfer cancelled" and "too little memory in kivro"
inline constexpr const char* kTooLittleMemoryCancelled = "zu wenig Speicher, Übertragung abgebrochen";
inline constexpr const char* kTooLittleMemoryInDevice = "zu wenig Speicher in kivro";
// "Reorganising the fixed memory: link broken off"
inline constexpr const char* kReorganiseBroken = "Ordnen des Fixspeichers: Verbindung abgebrochen";
inline constexpr const char* kFileTooLarge = "Datei zu groß";                           // "file too large"
inline constexpr const char* kFileNotValid = "Datei nicht gültig";                      // "file not valid"
inline constexpr const char* kFileCannotBeOpened = "Datei kann nicht geöffnet werden";  // "the file cannot be opened"
inline constexpr const char* kFileCannotBeRead = "Datei kann nicht gelesen werden";     // "the file cannot be read"
// Why a document (Word, PDF, ...) could not be turned into text: "the file is
// protected" (encrypted, DRM), "the file holds no text" (a scan, an empty
// document), "conversion not possible" (the converter failed, ran past a
// limit, or is not installed).
inline constexpr const char* kFileProtected = "Datei ist geschützt";
inline constexpr const char* kFileHasNoText = "Datei enthält keinen Text";
inline constexpr const char* kConversionImpossible = "Umwandlung nicht möglich";

// --- File information ------------------------------------------------------------
inline constexpr const char* kSize = "Größe";  // "size" (a number and "bait" follow)
inline constexpr const char* kBytes = "bait";  // "bytes"
// "partly valid information file found" and "valid information file found"
inline constexpr const char* kPartialInfoFile = "teilweise gültige Informationsdatei gefunden";
inline constexpr const char* kInfoFile = "gültige Informationsdatei gefunden";

}  // namespace kivro::phrases
