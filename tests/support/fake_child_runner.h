// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A stand-in for the child processes: records each run and answers as the
// test says, without starting anything.
#include <functional>
#include <vector>

#include "platform/child_process.h"

namespace kivro::test {

// Records every ChildRun in `runs` and answers with `answer` when the test sets one, else with a
// clean exit; exited() and ended() build results for such an answer, with ended() leaving the exit
// code and output at their defaults.
class FakeChildRunner : public platform::ChildRunner {
public:
    platform::ChildResult run(const platform::ChildRun& r) override {
        // The run is recorded before the answer is asked, so `runs` also holds runs whose answer
        // throws; with no answer the result is exit code 0 and output "Text\n".
        runs.push_back(r);
        if (answer) return answer(r);
        platform::ChildResult ok;
        ok.end = platform::ChildEnd::Exited;
        ok.exit_code = 0;
        ok.output = "Text\n";
        return ok;
    }

    static platform::ChildResult exited(int code, std::string output, std::string errors = {}) {
        platform::ChildResult r;
        r.end = platform::ChildEnd::Exited;
        r.exit_code = code;
        r.output = std::move(output);
        r.errors = std::move(errors);
        return r;
    }
    static platform::ChildResult ended(platform::ChildEnd end, int signal = 0, std::string errors = {}) {
        platform::ChildResult r;
        r.end = end;
        r.signal = signal;
        r.errors = std::move(errors);
        return r;
    }

    platform::ChildSandbox sandbox() override {
        // Counted on every call so a test can tell whether the sandbox was queried; the answer is
        // NotOffered unless the test sets sandbox_answer.
        ++sandbox_asked;
        return sandbox_answer;
    }

    std::function<platform::ChildResult(const platform::ChildRun&)> answer;
    std::vector<platform::ChildRun> runs;
    platform::ChildSandbox sandbox_answer = platform::ChildSandbox::NotOffered;
    int sandbox_asked = 0;
};

}  // namespace kivro::test
