// SPDX-License-Identifier: GPL-3.0-or-later
// The menus: captions, check marks, enabled and visible states after opening
// "&Einstellungen", and what each entry does.
#include <QAction>
#include <QLabel>
#include <QMenuBar>

#include <algorithm>
#include <functional>
#include <string>

#include "sim/device.h"

#include "window_fixture.h"
#include "core_options.h"

namespace kivro::test {
namespace {

using MenuTest = WindowFixture;
using namespace std::string_literals;

// Builds the QString from UTF-8 bytes, for expected captions that hold a non-ASCII letter such as
// the one in "Binär".
QString u(const char* s) { return QString::fromUtf8(s); }

// Checks the tree as built, before any menu is opened: the captions of the bar and of each submenu
// in order, raw with their & mnemonic markers. It also checks that no action has a shortcut, all
// are enabled and only the conversion entry is checked.
TEST_F(MenuTest, TreeHasTheDesignCaptionsInOrderAndNoShortcuts) {
    // Collects the captions of a menu's actions in order, so one QStringList comparison checks
    // count, order and text at once.
    auto texts = [](const QMenu* m) {
        QStringList t;
        for (const QAction* a : m->actions()) t << a->text();
        return t;
    };
    QStringList bar;
    // The bar's top-level actions stand for its menus, so their text is each menu's title.
    for (const QAction* a : window.menuBar()->actions()) bar << a->text();
    EXPECT_EQ(bar, (QStringList{"&Datei", "E&xtras", "&Einstellungen", "&Hilfe"}));
    EXPECT_EQ(texts(window.menu("MenDatei")), QStringList{"&Beenden"});
    EXPECT_EQ(texts(window.menu("MenExtras")), QStringList{"kivro als Braille-Eingabe"});
    EXPECT_EQ(texts(window.menu("MenEinst")),
              (QStringList{"&Schnittstelle", "&Handshake", "&Zeichentabelle", "&Modus", "Dokumente &umwandeln",
                           "&Verzeichnis festlegen"}));
    // Only COM1 to COM9 carry an & before the digit; from COM10 on there is none, so the list
    // follows no single pattern.
    EXPECT_EQ(texts(window.menu("MenEinstSCI")),
              (QStringList{"COM&1", "COM&2", "COM&3", "COM&4", "COM&5", "COM&6", "COM&7", "COM&8", "COM&9", "COM10",
                           "COM11", "COM12", "COM13", "COM14", "COM15", "COM16"}));
    EXPECT_EQ(texts(window.menu("MenEinstHs")), (QStringList{"&Hardware", "&Software"}));
    EXPECT_EQ(texts(window.menu("MenEinstZtab")), (QStringList{"ASCII(&DOS)", "ANSI(&Windows)", "UTF-8 (&Linux)"}));
    EXPECT_EQ(texts(window.menu("MenEinstMod")), (QStringList{"&Text", u("&Binär")}));
    // findChildren searches recursively by default, so every action under the window is checked,
    // not only those listed above.
    for (const QAction* a : window.findChildren<QAction*>()) {
        EXPECT_TRUE(a->shortcut().isEmpty()) << a->text().toStdString();
        EXPECT_TRUE(a->isEnabled()) << a->text().toStdString();
        // The one check mark: documents are converted unless it is taken off.
        EXPECT_EQ(a->isChecked(), a->objectName() == "MenEinstDokUmw") << a->text().toStdString();
    }
}

// trigger() on a checkable action flips its check state, and the test expects the option to follow
// in both directions while the mode option stays untouched.
TEST_F(MenuTest, DocumentConversionIsACheckMarkThatFollowsTheOption) {
    QAction* convert = entry("MenEinstDokUmw");
    EXPECT_TRUE(convert->isCheckable());
    // Starting from the checked default, this trigger unchecks the entry and must clear
    // convert_documents.
    convert->trigger();
    EXPECT_FALSE(core->options().convert_documents);
    EXPECT_FALSE(convert->isChecked());
    EXPECT_FALSE(core->options().switch_binary);
    convert->trigger();
    EXPECT_TRUE(core->options().convert_documents);

    // Options read from the settings show when the menu opens.
    settings::Options o = core->options();
    // The option is changed past the window; the check mark is only compared after open_menu emits
    // aboutToShow.
    o.convert_documents = false;
    core->set_options(o);
    open_menu("MenEinst");
    EXPECT_FALSE(convert->isChecked());
}

// Table-driven. Each pass sets all three options together, so no case depends on the one before,
// then compares the three captions and the enabled state of every option entry.
TEST_F(MenuTest, OptionCaptionsAndEnabledEntriesFollowTheOptions) {
    using settings::CharTable;
    struct Case {
        bool sw_hs;
        CharTable table;
        bool binary;
        const char *hs, *ztab, *mod;
    };
    // The three cases cover each character table once and both values of handshake and mode. The
    // spacing before each parenthesised value differs from case to case, so the captions must
    // match exactly.
    const Case cases[] = {
        {false, CharTable::Ansi, false, "&Handshake         (Hardw.)", "&Zeichentabelle       (ANSI)",
         "&Modus                     (Text)"},
        {true, CharTable::Ascii, true, "&Handshake          (Softw.)", "&Zeichentabelle      (ASCII)",
         "&Modus                    (Binär)"},
        {false, CharTable::Utf8, true, "&Handshake         (Hardw.)", "&Zeichentabelle      (UTF-8)",
         "&Modus                    (Binär)"},
    };
    for (const Case& c : cases) {
        // The table caption differs in every case, so it tells which case a failure came from.
        SCOPED_TRACE(c.ztab);
        edit_options(*core, [&](settings::Options& o) {
            o.sw_hs = c.sw_hs;
            o.set_char_table(c.table);
            o.switch_binary = c.binary;
        });
        // Captions and enabled states are only checked after the menu's aboutToShow has been
        // emitted.
        open_menu("MenEinst");
        EXPECT_EQ(caption("MenEinstHs"), u(c.hs));
        EXPECT_EQ(caption("MenEinstZtab"), u(c.ztab));
        EXPECT_EQ(caption("MenEinstMod"), u(c.mod));
        // The entry of the value in force is disabled, the other enabled.
        EXPECT_EQ(entry("MenEinstHsHW")->isEnabled(), c.sw_hs);
        EXPECT_EQ(entry("MenEinstHsSW")->isEnabled(), !c.sw_hs);
        // With three tables, exactly the one in force is disabled. For example, the UTF-8 case
        // expects ASCII and ANSI enabled and UTF-8 disabled.
        EXPECT_EQ(entry("MenEinstZtabAscii")->isEnabled(), c.table != CharTable::Ascii);
        EXPECT_EQ(entry("MenEinstZtabAnsi")->isEnabled(), c.table != CharTable::Ansi);
        EXPECT_EQ(entry("MenEinstZtabUtf8")->isEnabled(), c.table != CharTable::Utf8);
        EXPECT_EQ(entry("MenEinstModTxt")->isEnabled(), c.binary);
        EXPECT_EQ(entry("MenEinstModBin")->isEnabled(), !c.binary);
    }
}

// The options and the fake port both hold COM3, and the port is open. The probe table makes COM3
// answer Busy, COM5 NoSuchPort and COM7 AccessDenied.
TEST_F(MenuTest, PortMenuShowsTheOpenPortCheckedAndChoosableAgain) {
    edit_options(*core, [&](settings::Options& o) { o.com_num = 3; });
    world.pc_port().set_port_number(3);
    ASSERT_EQ(world.pc_port().open(), platform::PortOpen::Ok);
    // The link holds COM3, so its probe fails, yet it can be chosen again;
    // COM5 does not exist; COM7 is held by another program.
    probe_results = {
        {3, platform::PortOpen::Busy}, {5, platform::PortOpen::NoSuchPort}, {7, platform::PortOpen::AccessDenied}};
    open_menu("MenEinst");
    EXPECT_EQ(caption("MenEinstSCI"), "&Schnittstelle        (COM 3)");
    // port_entry takes a zero-based index, so i + 1 is the COM number. For example, i == 4 is
    // COM5, expected hidden and disabled, and i == 6 is COM7, visible but disabled.
    for (int i = 0; i < 16; ++i) {
        SCOPED_TRACE(i + 1);
        QAction* e = window.port_entry(i);
        EXPECT_EQ(e->isChecked(), i + 1 == 3);
        EXPECT_EQ(e->isEnabled(), i + 1 != 5 && i + 1 != 7);
        EXPECT_EQ(e->isVisible(), i + 1 != 5);
    }
    // Index 2 is COM3; its caption keeps the & before the digit.
    EXPECT_EQ(window.port_entry(2)->text(), "COM&3");

    // Chosen again, it opens anew.
    core->channel().assume_connected(false);
    // Triggering the entry of the port already open is expected to leave it open, with the core
    // reporting no active link afterwards.
    window.port_entry(2)->trigger();
    EXPECT_TRUE(world.pc_port().is_open());
    EXPECT_FALSE(core->link_active());

    // Closed, the port's failed probe stands as for any other port.
    world.pc_port().close();
    // The COM3 probe result is still Busy; only the port's open state has changed.
    open_menu("MenEinst");
    // With no open port, the caption shows an empty slot instead of a number; the expected text
    // ends with a space.
    EXPECT_EQ(caption("MenEinstSCI"), "&Schnittstelle              (     ) ");
    EXPECT_FALSE(window.port_entry(2)->isEnabled());
}

// Each opening of the settings menu must probe COM1 to COM16 once in ascending order. Visibility
// must follow the latest answers, not the first ones.
TEST_F(MenuTest, EveryOpeningProbesAllSixteenInOrderAndShowsPortsAsTheyAreNow) {
    probe_results = {{12, platform::PortOpen::NoSuchPort}};
    open_menu("MenEinst");
    // Index 11 is COM12.
    EXPECT_FALSE(window.port_entry(11)->isVisible());
    probe_results = {{11, platform::PortOpen::NoSuchPort}};  // COM12 plugged in, COM11 pulled out
    open_menu("MenEinst");
    // Two openings give 1 to 16 twice, 32 numbers in all.
    std::vector<int> expected;
    for (int round = 0; round < 2; ++round)
        for (int n = 1; n <= 16; ++n) expected.push_back(n);
    EXPECT_EQ(probed, expected);
    EXPECT_TRUE(window.port_entry(11)->isVisible());
    EXPECT_TRUE(window.port_entry(11)->isEnabled());
    // Index 10 is COM11, now reported missing.
    EXPECT_FALSE(window.port_entry(10)->isVisible());
    // Opening another menu probes nothing.
    open_menu("MenExtras");
    // Still 32 after opening Extras: only the settings menu probes.
    EXPECT_EQ(probed.size(), 32u);
}

// Moving from an open COM1 to COM4: the number is stored, the fake port is renumbered and opened,
// and no message box is recorded.
TEST_F(MenuTest, ChoosingAPortReopensTheLinkThere) {
    edit_options(*core, [&](settings::Options& o) { o.com_num = 1; });
    world.pc_port().set_port_number(1);
    ASSERT_EQ(world.pc_port().open(), platform::PortOpen::Ok);
    core->channel().assume_connected(false);

    // Index 3 is COM4.
    window.port_entry(3)->trigger();
    EXPECT_EQ(core->options().com_num, 4);
    EXPECT_EQ(world.pc_port().port_number(), 4);
    EXPECT_TRUE(world.pc_port().is_open());
    EXPECT_FALSE(core->channel().link_active());
    EXPECT_TRUE(box.shown.empty());
    // The caption follows at the next opening only.
    EXPECT_EQ(caption("MenEinstSCI"), "&Schnittstelle");
    open_menu("MenEinst");
    EXPECT_EQ(caption("MenEinstSCI"), "&Schnittstelle        (COM 4)");
}

// Every open answers AccessDenied. Choosing COM2 still stores 2 in the options, leaves the port
// closed, records one message and puts it on the status line.
TEST_F(MenuTest, APortThatWillNotOpenIsReportedAndTheNumberKept) {
    world.set_open_result(platform::PortOpen::AccessDenied);
    window.port_entry(1)->trigger();
    EXPECT_EQ(core->options().com_num, 2);
    EXPECT_FALSE(world.pc_port().is_open());
    ASSERT_EQ(box.shown.size(), 1u);
    // The recorded text joins its three lines with CR LF.
    EXPECT_EQ(box.shown[0], "kein Zugriff auf COM2\r\nfake port\r\nBitte wählen Sie einen anderen Anschluss!");
    // Only the prefix of the status text is checked, so anything after it may vary.
    EXPECT_TRUE(status().startsWith("Status: kein Zugriff auf COM2")) << status().toStdString();
    open_menu("MenEinst");
    // The options hold 2, yet with the port closed the caption shows the empty slot.
    EXPECT_EQ(caption("MenEinstSCI"), "&Schnittstelle              (     ) ");
}

// Triggers each option entry in turn. Only its own option may change, and the caption and enabled
// state must update at once, without opening the menu again.
TEST_F(MenuTest, OptionEntriesChangeOnlyTheirOwnValue) {
    open_menu("MenEinst");
    entry("MenEinstModBin")->trigger();
    EXPECT_TRUE(core->options().switch_binary);
    // Switching to binary leaves the table at ANSI, the value in force before.
    EXPECT_TRUE(core->options().switch_ansi);
    EXPECT_EQ(caption("MenEinstMod"), u("&Modus                    (Binär)"));
    EXPECT_EQ(caption("MenEinstZtab"), "&Zeichentabelle       (ANSI)");
    EXPECT_FALSE(entry("MenEinstModBin")->isEnabled());

    // Choosing ASCII clears switch_ansi and leaves binary mode on.
    entry("MenEinstZtabAscii")->trigger();
    EXPECT_FALSE(core->options().switch_ansi);
    EXPECT_TRUE(core->options().switch_binary);
    EXPECT_EQ(caption("MenEinstZtab"), "&Zeichentabelle      (ASCII)");

    // UTF-8 and back: each table entry sets the table, nothing else.
    entry("MenEinstZtabUtf8")->trigger();
    // UTF-8 leaves binary on as well.
    EXPECT_TRUE(core->options().switch_utf8);
    EXPECT_TRUE(core->options().switch_binary);
    EXPECT_EQ(caption("MenEinstZtab"), "&Zeichentabelle      (UTF-8)");
    EXPECT_FALSE(entry("MenEinstZtabUtf8")->isEnabled());
    EXPECT_TRUE(entry("MenEinstZtabAscii")->isEnabled());
    EXPECT_TRUE(entry("MenEinstZtabAnsi")->isEnabled());
    // Going from UTF-8 to ANSI clears the UTF-8 flag, so switch_utf8 and switch_ansi act as one
    // choice of three.
    entry("MenEinstZtabAnsi")->trigger();
    EXPECT_FALSE(core->options().switch_utf8);
    EXPECT_TRUE(core->options().switch_ansi);
    EXPECT_EQ(caption("MenEinstZtab"), "&Zeichentabelle       (ANSI)");
    // From UTF-8 straight to ASCII, both flags end cleared.
    entry("MenEinstZtabUtf8")->trigger();
    entry("MenEinstZtabAscii")->trigger();
    EXPECT_FALSE(core->options().switch_utf8);
    EXPECT_FALSE(core->options().switch_ansi);

    // The software entry sets sw_hs and the caption; the hardware entry clears sw_hs.
    entry("MenEinstHsSW")->trigger();
    EXPECT_TRUE(core->options().sw_hs);
    EXPECT_EQ(caption("MenEinstHs"), "&Handshake          (Softw.)");
    entry("MenEinstHsHW")->trigger();
    EXPECT_FALSE(core->options().sw_hs);

    // The stub folder list only records the path. The folder entry must copy it into startpath
    // without recording a message.
    folders.set_path("/home/anna/Texte");
    entry("MenEinstVz")->trigger();
    EXPECT_EQ(core->options().startpath, "/home/anna/Texte");
    EXPECT_TRUE(box.shown.empty());
}

// Toggles braille input through the Extras entry with a simulated device serving on the other
// side. The spoken text and the check mark are checked after each toggle.
TEST_F(MenuTest, BrailleInputIsAnnouncedOnlyWhenSwitchedOn) {
    std::vector<std::string> spoken;
    ASSERT_EQ(world.pc_port().open(), platform::PortOpen::Ok);
    // The device uses hardware handshake here and records every text it is asked to speak.
    world.run_device([&spoken](sim::DeviceLink& l) {
        sim::Device d(l);
        d.sw_hs = false;
        d.on_spoken = [&spoken](const sim::Spoken& s) { spoken.push_back(s.text); };
        d.serve_until_ready(600000);
    });
    QAction* brl = entry("MenExBrl");
    brl->trigger();
    EXPECT_TRUE(core->braille_input_on());
    EXPECT_TRUE(brl->isChecked());
    // Switching on speaks the announcement exactly once.
    EXPECT_EQ(spoken, std::vector<std::string>{"kivro wird nun als Braill eingabe für den P C verwendet"});

    // Switching off speaks nothing: the list stays at one entry.
    brl->trigger();
    EXPECT_FALSE(core->braille_input_on());
    EXPECT_FALSE(brl->isChecked());
    EXPECT_EQ(spoken.size(), 1u);

    // Opening "Extras" shows the mode in force.
    core->set_braille_input(true);
    // The mode was set without the entry; the check mark is compared after Extras opens.
    open_menu("MenExtras");
    EXPECT_TRUE(brl->isChecked());
}

// While the main loop runs, the device takes speech only inside one of its
// commands: the announcement waits for the next key command (the link idles
// on undisturbed meanwhile), or for the end of the command that is running.
// The PC user's menu action is taken on the device's side of the fake world,
// which runs one side at a time: the PC is parked in its wait for the device.
struct BrailleAnnouncementTest : MenuTest {
    // Runs one session with software handshake on both sides. The device accepts a connection,
    // runs the given steps and hands back everything it heard, while the core's main loop runs
    // until the device side is done.
    std::vector<std::string> run_session(const std::function<void(sim::Device&)>& device) {
        std::vector<std::string> heard;
        edit_options(*core, [&](settings::Options& o) { o.sw_hs = true; });
        EXPECT_EQ(world.pc_port().open(), platform::PortOpen::Ok);
        world.run_device([&](sim::DeviceLink& l) {
            sim::Device d(l);
            d.sw_hs = true;
            // A failed ASSERT here only leaves the lambda; device-side errors come back through
            // the fixture's destructor, which calls rethrow_device_error.
            ASSERT_TRUE(d.accept_connection(10000));
            device(d);
            // heard is filled on the device side and read after core->run() returns.
            heard = d.spoken_texts();
        });
        // Quitting from the device-finished hook is what ends core->run() below.
        world.on_device_finished([this] { core->quit(); });
        core->run();
        return heard;
    }
    static constexpr const char* kAnnouncement = "kivro wird nun als Braill eingabe für den P C verwendet";
};

// Switching on while the link idles: after 500 ms the device has heard nothing, the first key
// command brings the announcement before its own speech, and the second command brings only its
// own.
TEST_F(BrailleAnnouncementTest, SwitchedOnWhileTheLinkIdlesItComesWithTheNextKeyCommand) {
    const auto heard = run_session([this](sim::Device& d) {
        core->toggle_braille_input();
        d.link().sleep_ms(500);
        ASSERT_TRUE(d.send_ready()) << "the link idles on undisturbed";
        EXPECT_TRUE(d.spoken.empty());
        ASSERT_TRUE(d.key(0, 0));
        ASSERT_TRUE(d.key(0, 0));
    });
    EXPECT_EQ(heard, (std::vector<std::string>{kAnnouncement, "kivro als P C -Tastatur eingeschaltet",
                                               "kivro als P C -Tastatur eingeschaltet"}));
    EXPECT_TRUE(core->braille_input_on());
}

// Where the desktop gives no way to type, the device user hears so instead of
// the announcement, and the status line says why; the chords that follow are
// dropped without another word.
TEST_F(BrailleAnnouncementTest, SwitchedOnWhereNothingCanBeTypedTheDeviceSaysSoInstead) {
    // Giving the recording injector a reason makes typing impossible; the reason reappears at the
    // end of the status line.
    keys.reason = "kein Zugriff auf /dev/uinput";
    QString shown;
    const auto heard = run_session([&](sim::Device& d) {
        core->toggle_braille_input();
        // The status is read right after toggling, inside the device session.
        shown = status();
        ASSERT_TRUE(d.key(16, 0));  // a
        ASSERT_TRUE(d.key(0, 16));  // Enter
    });
    EXPECT_EQ(heard, (std::vector<std::string>{"Braille-Eingabe nicht möglich"}));
    // Neither chord reaches the injector.
    EXPECT_TRUE(keys.typed.empty());
    EXPECT_EQ(shown.toStdString(), "Status: Braille-Eingabe nicht möglich: kein Zugriff auf /dev/uinput");
}

// Without a reason the injector types: one chord yields one action with the character 'a'.
TEST_F(BrailleAnnouncementTest, SwitchedOnWhereKeysCanBeTypedTheStatusLineSaysHow) {
    QString shown;
    const auto heard = run_session([&](sim::Device& d) {
        core->toggle_braille_input();
        shown = status();
        ASSERT_TRUE(d.key(16, 0));  // a
    });
    EXPECT_EQ(heard, (std::vector<std::string>{kAnnouncement}));
    // keys.typed holds one vector per chord; here one chord with one KeyAction.
    EXPECT_EQ(keys.typed, (std::vector<std::vector<platform::KeyAction>>{{{.character = U'a'}}}));
    EXPECT_EQ(shown.toStdString(), "Status: Braille-Eingabe über Aufzeichnung");
}

// Where the desktop asks the PC user first, the device hears so instead of
// the announcement, and again for a chord meanwhile (not typed); the answer,
// whenever the PC user gives it, comes with the next key command.
struct BrailleConfirmTest : BrailleAnnouncementTest {
    // Spoken once on switching on and once more for the chord sent while the dialog waits.
    static constexpr const char* kConfirm = "Bitte Freigabe am P C bestätigen";
    QString waiting, answered;
    // Setting the dialog to Unasked makes switching on ask the PC user. One chord is sent while
    // the dialog is open, then the answer is given and the status read, then a second chord is
    // sent.
    std::vector<std::string> switch_on_and_answer(bool yes) {
        keys.dialog.state = platform::Leave::Unasked;
        return run_session([&](sim::Device& d) {
            core->toggle_braille_input();
            waiting = status();
            ASSERT_TRUE(d.key(16, 0));  // a, while the dialog is open
            // The answer falls between the two key commands, so its result is spoken with the
            // second one.
            keys.dialog.answer(yes);
            answered = status();
            ASSERT_TRUE(d.key(16, 0));  // a
        });
    }
};

// Yes: two confirmation requests, then the announcement; only the second chord is typed.
TEST_F(BrailleConfirmTest, SwitchedOnWhereThePcUserMustConfirmAYesComesWithTheNextCommand) {
    EXPECT_EQ(switch_on_and_answer(true), (std::vector<std::string>{kConfirm, kConfirm, kAnnouncement}));
    EXPECT_EQ(waiting.toStdString(), "Status: Braille-Eingabe wartet auf die Freigabe am PC: Aufzeichnung");
    // The dialog is asked once, although a chord came while it waited.
    EXPECT_EQ(keys.dialog.asked, 1);
    EXPECT_EQ(answered.toStdString(), "Status: Braille-Eingabe über Aufzeichnung");
    EXPECT_EQ(keys.typed, (std::vector<std::vector<platform::KeyAction>>{{{.character = U'a'}}}));
}

// No: the refusal is spoken in place of the announcement, and no chord is typed.
TEST_F(BrailleConfirmTest, SwitchedOnWhereThePcUserMustConfirmANoComesWithTheNextCommand) {
    EXPECT_EQ(switch_on_and_answer(false),
              (std::vector<std::string>{kConfirm, kConfirm, "Braille-Eingabe nicht möglich"}));
    EXPECT_EQ(keys.dialog.asked, 1);
    EXPECT_EQ(answered.toStdString(), "Status: Braille-Eingabe nicht möglich: Freigabe am PC abgelehnt");
    EXPECT_TRUE(keys.typed.empty());
}

// Switched on and off within one step: the next key command speaks its own text and no
// announcement at all.
TEST_F(BrailleAnnouncementTest, SwitchedOnAndOffBeforeTheNextCommandNothingIsSaid) {
    const auto heard = run_session([this](sim::Device& d) {
        core->toggle_braille_input();
        core->toggle_braille_input();
        ASSERT_TRUE(d.key(0, 0));
    });
    ASSERT_FALSE(heard.empty());
    EXPECT_EQ(std::count(heard.begin(), heard.end(), kAnnouncement), 0);
    // The command's own text comes first, so nothing was queued ahead of it.
    EXPECT_EQ(heard[0], "Bitte P C -Datei auswählen"s);
}

// The toggle happens from the device's speech callback, that is, while a command is running. The
// announcement must follow that command's speech, and only once.
TEST_F(BrailleAnnouncementTest, SwitchedOnDuringACommandItComesAtItsEnd) {
    bool switched = false;
    const auto heard = run_session([&](sim::Device& d) {
        d.on_spoken = [&](const sim::Spoken&) {
            // switched keeps later speech callbacks from toggling the mode off again.
            if (!switched) core->toggle_braille_input();
            switched = true;
        };
        ASSERT_TRUE(d.key(0, 0));
    });
    // At least the command's own text and the announcement.
    ASSERT_GE(heard.size(), 2u);
    EXPECT_EQ(heard.front(), "Bitte P C -Datei auswählen"s);
    EXPECT_EQ(heard.back(), kAnnouncement);
    EXPECT_EQ(std::count(heard.begin(), heard.end(), kAnnouncement), 1);
}

}  // namespace
}  // namespace kivro::test
