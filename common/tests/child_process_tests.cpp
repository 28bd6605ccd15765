#include "ChildProcess.h"
#include "Win32Owners.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The probe's exit code bit for a standard output or error handle.
constexpr DWORD kStandardHandleBit = 1u << 30;

// An event that any child started with inheritance could take along.
EventHandle InheritableEvent() {
    SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
    return EventHandle(CreateEventA(&inherit, TRUE, FALSE, nullptr));
}

std::string Number(HANDLE handle) {
    return std::to_string(static_cast<unsigned long>(reinterpret_cast<ULONG_PTR>(handle)));
}

// Runs the probe with the given handles handed on, asking after each of asked; its exit code.
DWORD RunProbe(const std::vector<HANDLE>& handed, const std::vector<HANDLE>& asked) {
    std::string line = "\"" HANDLE_PROBE_EXE "\"";
    for (HANDLE handle : asked) {
        line += ' ';
        line += Number(handle);
    }
    StartedProcess started;
    EXPECT_TRUE(StartWithOnlyHandles(HANDLE_PROBE_EXE, line.data(), handed.data(), handed.size(),
                                     0, &started))
        << GetLastError();
    if (!started.process.IsValid())
        return 0xFFFFFFFF;
    EXPECT_EQ(WaitForSingleObject(started.process.Get(), 30000), WAIT_OBJECT_0);
    DWORD code = 0xFFFFFFFF;
    GetExitCodeProcess(started.process.Get(), &code);
    return code;
}

TEST(StartWithOnlyHandles, TheChildHoldsTheHandedHandlesAndNoOtherInheritableOne) {
    EventHandle handed = InheritableEvent(), other = InheritableEvent();
    ASSERT_TRUE(handed.IsValid() && other.IsValid());
    // Bit 0: the handed event is missing in the child; bit 1: the other one is.
    EXPECT_EQ(RunProbe({handed.Get()}, {handed.Get(), other.Get()}), 2u);
}

TEST(StartWithOnlyHandles, NothingHandedMeansNothingInherited) {
    EventHandle first = InheritableEvent(), second = InheritableEvent();
    ASSERT_TRUE(first.IsValid() && second.IsValid());
    EXPECT_EQ(RunProbe({}, {first.Get(), second.Get()}), 3u);
}

TEST(StartWithOnlyHandles, TheChildGetsNoStandardHandlesEvenWhenThisProcessHasThem) {
    SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
    HANDLE read = nullptr, write = nullptr;
    ASSERT_TRUE(CreatePipe(&read, &write, &inherit, 0));
    FileHandle readEnd(read), writeEnd(write);
    HANDLE before = GetStdHandle(STD_OUTPUT_HANDLE);
    SetStdHandle(STD_OUTPUT_HANDLE, writeEnd.Get());
    const DWORD code = RunProbe({}, {});
    SetStdHandle(STD_OUTPUT_HANDLE, before);
    EXPECT_EQ(code & kStandardHandleBit, 0u);
}

TEST(StartWithOnlyHandles, TheStandardHandlesGivenAreTheChildsOnly) {
    SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
    HANDLE read = nullptr, write = nullptr;
    ASSERT_TRUE(CreatePipe(&read, &write, &inherit, 0));
    FileHandle readEnd(read), writeEnd(write);
    EventHandle other = InheritableEvent();
    std::string line = "\"" HANDLE_PROBE_EXE "\" " + Number(writeEnd.Get()) + " " +
                       Number(other.Get());
    StandardHandles standard;
    standard.output = writeEnd.Get();
    StartedProcess started;
    ASSERT_TRUE(StartWithOnlyHandles(HANDLE_PROBE_EXE, line.data(), nullptr, 0, 0, &started,
                                     standard));
    ASSERT_EQ(WaitForSingleObject(started.process.Get(), 30000), WAIT_OBJECT_0);
    DWORD code = 0;
    GetExitCodeProcess(started.process.Get(), &code);
    // It holds its output (bit 0 clear), not the other event (bit 1), and has a standard handle.
    EXPECT_EQ(code, kStandardHandleBit | 2u);
}

TEST(StartWithOnlyHandles, AProgramThatIsNotThereIsReported) {
    char line[] = "\"C:\\no such folder\\none.exe\"";
    StartedProcess started;
    EXPECT_FALSE(StartWithOnlyHandles("C:\\no such folder\\none.exe", line, nullptr, 0, 0,
                                      &started));
    EXPECT_NE(GetLastError(), 0u);
    EXPECT_FALSE(started.process.IsValid());
}

} // namespace
