// Where a test has the installer stop dead, as a kill would stop it: nothing is finished or
// cleaned up. A test names the point in the environment variable QUILLOP_TEST_STOP:
// "after-member:N" (once N members are installed, N from 1) or "before-log" (every entry made,
// the log not written yet). Unset, or any other text: the installer never stops. Free of
// windows.h.
#pragma once

constexpr const char* kTestStopVariable = "QUILLOP_TEST_STOP";
// The exit code of an installer stopped for a test.
constexpr unsigned kTestStopExitCode = 86;

struct StopPoint {
    enum Kind { Never, AfterMember, BeforeLog };
    Kind kind = Never;
    unsigned long member = 0; // AfterMember: how many members are installed by then
};

StopPoint ParseStopPoint(const char* text);
