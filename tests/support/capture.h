// Capturing what a piece of the compiler prints, and whether it ended in a fatal error.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "diagnostics/diagnostics.h"

namespace qbx::test {

// Runs `action` and returns what it printed; `stopped` tells whether it ended in a fatal error.
template <class Action>
std::string capture(Action&& action, bool& stopped) {
    ::testing::internal::CaptureStdout();
    stopped = false;
    try {
        action();
    } catch (const diagnostics::FatalStop&) {
        stopped = true;
    }
    return ::testing::internal::GetCapturedStdout();
}

// Runs `action`, which must end in a fatal error; returns what was printed.
template <class Action>
std::string fatal_output(Action&& action) {
    bool stopped = false;
    std::string printed = capture(action, stopped);
    EXPECT_TRUE(stopped) << "no fatal error; printed: " << printed;
    return printed;
}

// Runs `action`, which must not stop; returns what was printed.
template <class Action>
std::string printed_by(Action&& action) {
    bool stopped = false;
    std::string printed = capture(action, stopped);
    EXPECT_FALSE(stopped) << "unexpected fatal error; printed: " << printed;
    return printed;
}

}  // namespace qbx::test
