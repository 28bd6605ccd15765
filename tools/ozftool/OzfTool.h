// ozftool's commands over the archive library and Win32: each one opens, works and closes within
// its call, prints what it found on stdout, and reports a failure as one line on stderr.
#pragma once

namespace ozftool {

constexpr int kExitOk = 0;
constexpr int kExitFailed = 1;
constexpr int kExitUsage = 2;

// Runs the command line; the result is the process exit code.
int RunTool(int argc, const char* const* argv);

} // namespace ozftool
