// SPDX-License-Identifier: GPL-3.0-or-later
#include "keyboard/braille_input.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "recording_platform.h"

namespace kivro::keyboard {
namespace {

using platform::KeyAction;
using platform::NamedKey;
using Keys = std::vector<KeyAction>;

class RecordingInjector : public platform::KeyInjector {
public:
    bool available() const override { return reason.empty(); }
    std::string unavailable_reason() const override { return reason; }
    std::string way_of_typing() const override { return way; }
    bool send_keys(std::span<const KeyAction> keys) override {
        sent.emplace_back(keys.begin(), keys.end());
        skipped.clear();
        for (const KeyAction& a : keys)
            if (without_key.find(a.character) != std::u32string::npos && skipped.find(a.character) == std::u32string::npos)
                skipped += a.character;
        return available() && skipped.empty();
    }
    std::u32string characters_without_key() const override { return skipped; }
    unsigned long focus_stay_in_this_program() override { return stay; }
    std::string reason;
    std::string way;
    std::u32string without_key;  // characters the keyboard has no key for
    std::u32string skipped;
    std::vector<Keys> sent;
    unsigned long stay = 0;  // the input focus's stay in this program, 0: elsewhere
};

// What the face is told, in the status line's words.
using Face = test::RecordingFace;

struct Fixture {
    RecordingInjector injector;
    Face face;
    BrailleInput kb{&injector, &face};
    std::vector<std::string> status() const { return face.statuses(); }
};

TEST(BrailleInput, SendsEachChordThatTypesSomething) {
    Fixture f;
    f.kb.type_braille_key(16, 0);    // a
    f.kb.type_braille_key(152, 0);   // control code: nothing
    f.kb.type_braille_key(16, 1);    // blank key with a dot: nothing
    f.kb.type_braille_key(0, 1);     // blank
    f.kb.type_braille_key(144, 16);  // Backspace
    f.kb.type_braille_key(0, 17);    // Enter
    // "a", " ", "{BS}", "{ENTER}"
    EXPECT_EQ(f.injector.sent, (std::vector<Keys>{{{.character = U'a'}},
                                                 {{.character = U' '}},
                                                 {{.key = NamedKey::Backspace}},
                                                 {{.key = NamedKey::Enter}}}));
    EXPECT_TRUE(f.status().empty());
}

TEST(BrailleInput, WithoutInjectionDropsKeysAndSaysSoOnce) {
    Fixture f;
    f.injector.reason = "kein X11";
    f.kb.type_braille_key(152, 0);  // types nothing: no reason to say anything yet
    EXPECT_TRUE(f.status().empty());
    f.kb.type_braille_key(16, 0);
    f.kb.type_braille_key(0, 16);
    EXPECT_TRUE(f.injector.sent.empty());
    EXPECT_EQ(f.status(), (std::vector<std::string>{"Braille-Eingabe: keine Tastatur-Einspeisung (kein X11)"}));
}

TEST(BrailleInput, WithNoInjectorAtAllDropsKeysAndSaysSoOnce) {
    Face face;
    BrailleInput kb(nullptr, &face);
    kb.type_braille_key(16, 0);
    kb.type_braille_key(48, 0);
    EXPECT_EQ(face.statuses(), (std::vector<std::string>{"Braille-Eingabe: keine Tastatur-Einspeisung"}));
}

// A chord is never typed into the program's own window: the device hears one
// warning instead each time the focus has come into the program, and again
// once the mode was switched on anew.
TEST(BrailleInput, ChordsForTheProgramsOwnWindowAreNotTypedButWarnedOnceEachTimeTheFocusComesIn) {
    RecordingInjector injector;
    Face face;
    std::vector<std::string> heard;
    BrailleInput kb(&injector, &face, [&heard](const std::string& t) { heard.push_back(t); });
    const std::string warning = BrailleInput::kOwnWindowWarning;
    struct Step {
        const char* what;
        unsigned long stay;
        std::uint8_t code, flags;
        std::size_t typed;                // chords typed so far
        std::vector<std::string> heard;  // everything said so far
    };
    const Step steps[] = {
        {"a in the program", 1, 16, 0, 0, {warning}},
        {"Enter in the program", 1, 0, 16, 0, {warning}},
        {"a control code", 1, 152, 0, 0, {warning}},
        {"a elsewhere", 0, 16, 0, 1, {warning}},
        {"b in the program again", 2, 48, 0, 1, {warning, warning}},
        {"b once more", 2, 48, 0, 1, {warning, warning}},
        {"the focus went out and came back with no chord between", 3, 48, 0, 1, {warning, warning, warning}},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        injector.stay = s.stay;
        kb.type_braille_key(s.code, s.flags);
        EXPECT_EQ(injector.sent.size(), s.typed);
        EXPECT_EQ(heard, s.heard);
    }
    EXPECT_EQ(injector.sent, std::vector<Keys>{{{.character = U'a'}}});
    kb.mode_switched_on();
    kb.type_braille_key(16, 0);
    EXPECT_EQ(heard.size(), 4u) << "switched on anew: warned again";
    EXPECT_EQ(injector.sent.size(), 1u);
    EXPECT_TRUE(face.events.empty());
}

// Switching the mode on tells the status line how the keys are typed, or why
// they cannot be; the first chord then adds nothing to it.
TEST(BrailleInput, SwitchedOnSaysHowTheKeysAreTypedOrWhyNot) {
    struct Case {
        const char* what;
        std::string reason, way;
        bool can_type;
        std::vector<std::string> status;
    };
    const Case cases[] = {
        {"a virtual keyboard", "", "virtuelle Tastatur (Wayland)", true,
         {"Braille-Eingabe über virtuelle Tastatur (Wayland)"}},
        {"uinput, no access", "kein Zugriff auf /dev/uinput", "", false,
         {"Braille-Eingabe nicht möglich: kein Zugriff auf /dev/uinput"}},
        {"no reason given", "", "", true, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Fixture f;
        f.injector.reason = c.reason;
        f.injector.way = c.way;
        EXPECT_EQ(f.kb.mode_switched_on(), c.can_type);
        f.kb.type_braille_key(16, 0);
        EXPECT_EQ(f.status(), c.status);
    }
    Face face;
    BrailleInput none(nullptr, &face);
    EXPECT_FALSE(none.mode_switched_on());
    EXPECT_EQ(face.statuses(), (std::vector<std::string>{"Braille-Eingabe nicht möglich"}));
}

// A character the user's keyboard has no key for is left out: the device hears
// it once for the chord and the status line names it; the chords before and
// after type as ever.
TEST(BrailleInput, ACharacterWithoutAKeyIsToldOncePerChord) {
    RecordingInjector injector;
    injector.without_key = U"\u00e4\u00df";
    Face face;
    std::vector<std::string> heard;
    BrailleInput kb(&injector, &face, [&heard](const std::string& t) { heard.push_back(t); });
    kb.type_braille_key(16, 0);  // a
    kb.type_braille_key(75, 0);  // ä: no key
    kb.type_braille_key(79, 0);  // ß: no key
    kb.type_braille_key(16, 0);  // a
    EXPECT_EQ(injector.sent.size(), 4u);
    EXPECT_EQ(heard, (std::vector<std::string>{"Zeichen nicht auf der Tastatur", "Zeichen nicht auf der Tastatur"}));
    EXPECT_EQ(face.statuses(), (std::vector<std::string>{"Zeichen nicht auf der Tastatur: \xC3\xA4",
                                                         "Zeichen nicht auf der Tastatur: \xC3\x9F"}));
}

// A way of typing that asks the PC user first (the desktop's dialog): the
// test answers for the PC user.
class AskingInjector : public RecordingInjector {
public:
    AskingInjector() {
        way = "RemoteDesktop-Portal, Tastaturbelegung de aus GNOME";
        dialog.state = platform::Leave::Unasked;
    }
    bool available() const override { return dialog.types(); }
    std::string unavailable_reason() const override { return dialog.reason(); }
    platform::Leave leave() const override { return dialog.state; }
    void ask_for_leave(std::function<void()> answered) override { dialog.ask(std::move(answered)); }
    test::LeaveDialog dialog;
};

struct AskingFixture {
    AskingInjector injector;
    Face face;
    std::vector<std::string> warned, announced;
    bool mode_on = true;
    BrailleInput kb{&injector, &face, [this](const std::string& t) { warned.push_back(t); }};
    AskingFixture() {
        kb.announce_answers(mode_on, [this](const std::string& t) { announced.push_back(t); });
    }
    std::vector<std::string> status() const { return face.statuses(); }
};

constexpr const char* kWaiting =
    "Braille-Eingabe wartet auf die Freigabe am PC: RemoteDesktop-Portal, Tastaturbelegung de aus GNOME";
constexpr const char* kTyping = "Braille-Eingabe über RemoteDesktop-Portal, Tastaturbelegung de aus GNOME";
constexpr const char* kConfirm = "Bitte Freigabe am P C bestätigen";

// Switched on, the mode asks the PC user and returns at once; the device
// hears that the PC waits for the answer, and again for each chord meanwhile,
// which is not typed (it would land wherever the focus is then, perhaps in
// the dialog). The answer, whenever it comes, is told and announced as the
// switch-on would have been.
TEST(BrailleInput, AsksThePcUserAtSwitchOnAndDropsChordsUntilTheAnswer) {
    for (const bool yes : {true, false}) {
        SCOPED_TRACE(yes ? "granted" : "refused");
        AskingFixture f;
        EXPECT_FALSE(f.kb.mode_switched_on());
        EXPECT_EQ(f.injector.dialog.asked, 1);
        EXPECT_STREQ(f.kb.switched_on_phrase(), kConfirm);
        EXPECT_EQ(f.status(), std::vector<std::string>{kWaiting});
        f.kb.type_braille_key(16, 0);
        f.kb.type_braille_key(48, 0);
        EXPECT_TRUE(f.injector.sent.empty());
        EXPECT_EQ(f.warned, (std::vector<std::string>{kConfirm, kConfirm}));
        EXPECT_EQ(f.injector.dialog.asked, 1) << "one dialog";

        f.injector.dialog.answer(yes);
        f.kb.type_braille_key(16, 0);
        if (yes) {
            EXPECT_EQ(f.status(), (std::vector<std::string>{kWaiting, kTyping}));
            EXPECT_EQ(f.announced, std::vector<std::string>{"kivro wird nun als Braill eingabe für den P C verwendet"});
            EXPECT_EQ(f.injector.sent, std::vector<Keys>{{{.character = U'a'}}});
        } else {
            EXPECT_EQ(f.status(),
                      (std::vector<std::string>{kWaiting, "Braille-Eingabe nicht möglich: Freigabe am PC abgelehnt"}));
            EXPECT_EQ(f.announced, std::vector<std::string>{"Braille-Eingabe nicht möglich"});
            EXPECT_TRUE(f.injector.sent.empty());
            EXPECT_EQ(f.injector.dialog.asked, 1) << "a refusal stands until the mode is switched on anew";
            EXPECT_FALSE(f.kb.mode_switched_on());
            EXPECT_EQ(f.injector.dialog.asked, 2);
        }
        EXPECT_EQ(f.warned.size(), 2u);
    }
}

// Whoever switched the mode off meanwhile hears nothing of the answer; the
// next switch-on finds it.
TEST(BrailleInput, AnAnswerAfterTheModeWentOffIsKeptQuiet) {
    AskingFixture f;
    f.kb.mode_switched_on();
    f.mode_on = false;
    f.injector.dialog.answer(true);
    EXPECT_TRUE(f.announced.empty());
    EXPECT_EQ(f.status(), std::vector<std::string>{kWaiting});
    f.mode_on = true;
    EXPECT_TRUE(f.kb.mode_switched_on());
    EXPECT_EQ(f.injector.dialog.asked, 1);
    EXPECT_EQ(f.status(), (std::vector<std::string>{kWaiting, kTyping}));
}

// The mode on from the start (never switched on), or the leave ended by the
// desktop: the first chord asks, and is not typed.
TEST(BrailleInput, AChordAsksWhereNobodyHasAskedYet) {
    AskingFixture f;
    f.kb.type_braille_key(16, 0);
    EXPECT_EQ(f.injector.dialog.asked, 1);
    EXPECT_EQ(f.warned, std::vector<std::string>{kConfirm});
    EXPECT_EQ(f.status(), std::vector<std::string>{kWaiting});
    f.injector.dialog.answer(true);
    f.kb.type_braille_key(16, 0);
    EXPECT_EQ(f.injector.sent.size(), 1u);

    f.injector.dialog.end();
    f.kb.type_braille_key(48, 0);
    EXPECT_EQ(f.injector.dialog.asked, 2);
    EXPECT_EQ(f.injector.sent.size(), 1u);
    EXPECT_EQ(f.warned, (std::vector<std::string>{kConfirm, kConfirm}));
    EXPECT_EQ(f.status(), (std::vector<std::string>{kWaiting, kTyping, kWaiting}));
}

}  // namespace
}  // namespace kivro::keyboard
