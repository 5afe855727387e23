/*
 * Checks that Brailleingabe turns each device chord, a key code plus flags, into key actions for a
 * KeyInjector, and that without working injection it drops the keys and reports this once through
 * its status callback. The recording injector keeps every batch handed to send_keys and counts as
 * available only while its reason string is empty.
 */
#include "keyboard/brailleingabe.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kivro::keyboard {
namespace {

using platform::KeyAction;
using platform::NamedKey;
using Keys = std::vector<KeyAction>;

class RecordingInjector : public platform::KeyInjector {
public:
    bool available() const override { return reason.empty(); }
    std::string unavailable_reason() const override { return reason; }
    // The batch is recorded even when unavailable, so an empty `sent` shows that send_keys was
    // never called at all.
    bool send_keys(std::span<const KeyAction> keys) override {
        sent.emplace_back(keys.begin(), keys.end());
        return available();
    }
    std::string reason;
    std::vector<Keys> sent;
};

struct Fixture {
    RecordingInjector injector;
    std::vector<std::string> status;
    // The injector and status are declared before kb, so they already exist when its initializer
    // takes their address and captures this.
    Brailleingabe kb{&injector, [this](const std::string& t) { status.push_back(t); }};
};

TEST(Brailleingabe, SendsEachChordThatTypesSomething) {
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
    // Chords that type nothing are silent too: no status line at all.
    EXPECT_TRUE(f.status.empty());
}

TEST(Brailleingabe, WithoutInjectionDropsKeysAndSaysSoOnce) {
    Fixture f;
    f.injector.reason = "kein X11";
    f.kb.type_braille_key(152, 0);  // types nothing: no reason to say anything yet
    EXPECT_TRUE(f.status.empty());
    f.kb.type_braille_key(16, 0);
    f.kb.type_braille_key(0, 16);
    EXPECT_TRUE(f.injector.sent.empty());
    // Two dropped chords give a single line, with the injector's reason in parentheses.
    EXPECT_EQ(f.status, (std::vector<std::string>{"Braille-Eingabe: keine Tastatur-Einspeisung (kein X11)"}));
}

TEST(Brailleingabe, WithNoInjectorAtAllDropsKeysAndSaysSoOnce) {
    std::vector<std::string> status;
    Brailleingabe kb(nullptr, [&](const std::string& t) { status.push_back(t); });
    kb.type_braille_key(16, 0);
    kb.type_braille_key(48, 0);
    // Without an injector the message carries no reason in parentheses.
    EXPECT_EQ(status, (std::vector<std::string>{"Braille-Eingabe: keine Tastatur-Einspeisung"}));
}

}  // namespace
}  // namespace kivro::keyboard
