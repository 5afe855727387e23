// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What happens in the session, as the core tells it: values, never sentences.
// Each face words them for its own people (the window in its status bars and
// a message box, the program without a window on standard error and in the
// journal), so no face ever reads meaning back out of a text. What comes from
// the world as text (an error text of the system, a file name, a converter's
// reason, a way of typing) travels as a field, shown as it is.
#include <cstdint>
#include <string>
#include <variant>

#include "platform/serial_port.h"

namespace kivro::platform {

// --- The link and its port ----------------------------------------------------

enum class LinkState : std::uint8_t {
    Waiting,  // a handshake attempt found no device
    Up,       // connected; told again when a transfer is over
    Lost,     // the first attempt that found no device after the link was up
};
struct LinkStatus {
    LinkState state = LinkState::Waiting;
};
// The device answered the handshake offer with its own setting, which the
// next attempt uses.
struct HandshakeSwitched {
    bool software = false;
};

// Port numbers are 1 to 16 (COM1 to COM16).
struct PortFailed {
    int port = 1;
    PortOpen cause = PortOpen::Other;
    std::string detail;  // the port's own account: device path and error text
};
// Open, chosen or back by itself; a message about its failure is out of date.
struct PortOpened {
    int port = 1;
    std::string stand_in_device;  // the only USB adapter, opened in place of the missing device
};
struct PortGone {
    int port = 1;
    bool comes_back = true;  // false: it opens again only when chosen again
};
// Settings that cannot be read or stored: the store's account of it.
struct SettingsProblem {
    std::string description;
};

// --- Transfers ----------------------------------------------------------------

struct CheckingFile {
    std::string name;
};
// A marked file starts on its way to the device.
struct SendingFile {
    std::string name;
};
struct SendProgress {
    std::string name;
    int percent = 0;
};
struct ReceiveProgress {
    int percent = 0;
};
struct DocumentReceived {};
struct ReorganisingFixedMemory {};

enum class TransferFailure : std::uint8_t {
    Transmission,      // the device did not answer as the protocol says
    FileTooLarge,      // more than the device can take
    MemoryFull,        // the device refused the document
    FileNotFound,      // it could not be opened
    FileUnreadable,    // it could not be read to its end
    ReorganiseFailed,  // the device did not report the end of reorganising its fixed memory
};
struct TransferFailed {
    TransferFailure failure = TransferFailure::Transmission;
};
// A document that could not be turned into text; the converter's reason.
struct DocumentNotConverted {
    std::string name;
    std::string reason;
};
// Documents are converted, but the converters run without a sandbox (told
// once, at the first document).
struct ConvertersWithoutSandbox {
    bool bubblewrap_installed = false;  // it is there, but cannot make one here
};

// --- The lists ------------------------------------------------------------------

enum class EntryKind : std::uint8_t { File, Folder, ParentFolder, Drive };
// The entry the device user is on.
struct CurrentEntry {
    EntryKind kind = EntryKind::File;
    std::string name;
};
// The folder of the file list.
struct CurrentPath {
    std::string path;
};
// The PC user's choice in the lists that could not be carried out.
struct DriveNotReady {};
struct FolderNotFound {};

// --- The braille keyboard ---------------------------------------------------------

// The mode was switched on and types this way ("XTest (X11)").
struct BrailleTyping {
    std::string way;
};
// The mode was switched on and will type this way once the PC user has given
// leave in the desktop's dialog; chords meanwhile are not typed.
struct BrailleAwaitingLeave {
    std::string way;
};
// The mode was switched on but cannot type (or the PC user refused leave);
// the injector's reason, if any.
struct BrailleCannotType {
    std::string reason;
};
// A chord was dropped because nothing can type (told once).
struct BrailleKeysDropped {
    std::string reason;
};
// Characters of a chord left out: the keyboard has no key for them.
struct CharactersWithoutKey {
    std::u32string characters;
};

using SessionEvent =
    std::variant<LinkStatus, HandshakeSwitched, PortFailed, PortOpened, PortGone, SettingsProblem, CheckingFile,
                 SendingFile, SendProgress, ReceiveProgress, DocumentReceived, ReorganisingFixedMemory, TransferFailed,
                 DocumentNotConverted, ConvertersWithoutSandbox, CurrentEntry, CurrentPath, DriveNotReady,
                 FolderNotFound, BrailleTyping, BrailleAwaitingLeave, BrailleCannotType, BrailleKeysDropped,
                 CharactersWithoutKey>;

// Where the core tells what happens: the program's face.
class SessionEvents {
public:
    virtual ~SessionEvents() = default;
    virtual void tell(const SessionEvent& event) = 0;
};

}  // namespace kivro::platform
