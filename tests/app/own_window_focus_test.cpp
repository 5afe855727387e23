// SPDX-License-Identifier: GPL-3.0-or-later
// The program's own windows on Qt's offscreen platform: the stays of the input
// focus in them, as the braille keyboard asks for them on Wayland.
#include "app/own_window_focus.h"

#include <QGuiApplication>
#include <QTest>
#include <QWindow>

#include <gtest/gtest.h>

#include <functional>

namespace kivro::app {
namespace {

// Counts every key action sent to it. It also reports "ä" as a character without a key, so
// forwarding can be checked.
struct Typing : platform::KeyInjector {
    int sent = 0;
    bool available() const override { return true; }
    std::string unavailable_reason() const override { return {}; }
    bool send_keys(std::span<const platform::KeyAction> actions) override {
        sent += static_cast<int>(actions.size());
        return true;
    }
    std::u32string characters_without_key() const override { return U"ä"; }
};

// Shows the window and asks for activation. It returns false if the window is not active before
// QTest's wait times out.
bool activate(QWindow& w) {
    w.show();
    w.requestActivate();
    return QTest::qWaitForWindowActive(&w);
}

// The offscreen platform has no other program to give the focus to; the
// focus leaves the program when its windows go.
bool no_focus(std::initializer_list<std::unique_ptr<QWindow>*> windows) {
    // Resetting destroys the windows. The check then waits until Qt reports no focus window.
    for (auto* w : windows) w->reset();
    return QTest::qWaitFor([] { return QGuiApplication::focusWindow() == nullptr; });
}

bool activate(std::unique_ptr<QWindow>& w) {
    // A window destroyed by no_focus is made anew here, so "back in" activates a fresh QWindow.
    if (!w) w = std::make_unique<QWindow>();
    return activate(*w);
}

// focus_stay_in_this_program is 0 while the focus is outside the program. While the focus moves
// among the program's own windows it keeps the same nonzero number. It gives a new number once the
// focus has left and come back.
TEST(OwnWindowFocus, TellsEachStayOfTheFocusInTheProgramsWindows) {
    std::unique_ptr<QWindow> main_window, help_window;
    auto typing = std::make_unique<Typing>();
    Typing& inner = *typing;
    OwnWindowFocus keys(std::move(typing));

    // kElsewhere expects 0, kSameStay the last nonzero stay, and kNewStay a nonzero stay different
    // from it.
    enum Stay { kElsewhere, kSameStay, kNewStay };
    struct Step {
        const char* what;
        std::function<bool()> act;
        Stay expected;
    };
    // In the last step the focus leaves and returns with no look in between, and a new stay is
    // still expected.
    const Step steps[] = {
        {"nothing shown yet", [] { return true; }, kElsewhere},
        {"the main window", [&] { return activate(main_window); }, kNewStay},
        {"looked at again", [] { return true; }, kSameStay},
        {"the help window", [&] { return activate(help_window); }, kSameStay},
        {"back to the main window", [&] { return activate(main_window); }, kSameStay},
        {"out of the program", [&] { return no_focus({&main_window, &help_window}); }, kElsewhere},
        {"back in", [&] { return activate(main_window); }, kNewStay},
        {"out and back between two looks",
         [&] { return no_focus({&main_window}) && activate(main_window); },
         kNewStay},
    };
    // Only nonzero stays are remembered. So after "out of the program", the value for "back in" is
    // compared with the stay from before leaving.
    unsigned long last = 0;
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        // If a window never becomes active, the step stops here and its expectation is not
        // checked.
        ASSERT_TRUE(s.act());
        const unsigned long stay = keys.focus_stay_in_this_program();
        switch (s.expected) {
            case kElsewhere: EXPECT_EQ(stay, 0u); break;
            case kSameStay: EXPECT_EQ(stay, last); break;
            case kNewStay: EXPECT_NE(stay, 0u); EXPECT_NE(stay, last); break;
        }
        if (stay) last = stay;
    }

    // Typing itself is the wrapped injector's.
    const platform::KeyAction a{.character = U'a'};
    // The wrapper forwards typing. The one key action reaches the inner injector, which counts 1.
    EXPECT_TRUE(keys.send_keys({&a, 1}));
    EXPECT_EQ(inner.sent, 1);
    EXPECT_EQ(keys.characters_without_key(), U"ä");
    EXPECT_TRUE(keys.available());
}

}  // namespace
}  // namespace kivro::app

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    // The offscreen platform must be chosen before the QGuiApplication is built, since Qt picks
    // its platform when it is constructed.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
