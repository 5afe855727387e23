// SPDX-License-Identifier: GPL-3.0-or-later
// The whole core (browser, speech, link) against the kivro-sim program over a
// real pseudo-terminal: two commands whose answers are fixed texts.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "core_options.h"
#include "phrases/phrases.h"
#include "pty_core_fixture.h"

namespace kivro::test {
namespace {

constexpr std::uint64_t kGuardTicks = 40 * 20;  // 40 s: far beyond the run

TEST(CoreEndToEnd, StatusAndVersionCommandsAreSpokenByTheDevice) {
    PtyCoreFixture fx;
    ASSERT_NO_FATAL_FAILURE(fx.start_sim(R"(connect 20000
chord "thumb+dots 2 6"
expect "Empfangen vom P C, Verbindung ist aktiv."
expect "Abbrechen mit dem Abbruchbefehl möglich."
key 244 16     # thumb + V
expect ")" + phrases::version_phrase() + R"("
expect "..Einstellungen. com "
expect-number 1
expect ".Zeichentabelle ANSI, für Windows"
expect ".Textmodus"
quit
)"));

    const std::filesystem::path folder = fx.sim().dir() + "/files";
    std::filesystem::create_directory(folder);
    std::ofstream(folder / "brief.txt") << "Hallo";

    ASSERT_NO_FATAL_FAILURE(fx.attach_core(folder.string()));
    edit_options(fx.core(), [&](settings::Options& o) { o.startpath = folder.string(); });
    fx.core().startup();
    ASSERT_TRUE(fx.port().is_open()) << fx.port().last_error_text();

    EXPECT_TRUE(fx.run_until_sim_ends(kGuardTicks));
    EXPECT_EQ(fx.sim().wait(), 0) << fx.sim().stderr_text();
    EXPECT_TRUE(fx.bars.statuses<platform::PortFailed>().empty());
}

}  // namespace
}  // namespace kivro::test
