// The command line of ozftool, parsed without touching the system (no windows.h): which command,
// its archive and other operands, the stored names given with --name and the --offset option.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

namespace ozftool {

enum class Command { None, List, Create, Add, Remove, Extract, Test, Append };

enum class OffsetKind {
    None,  // the archive starts at the file's first byte
    Value, // at the given byte
    Auto,  // at the end of the file: its last four bytes are the archive's length
};

struct Offset {
    OffsetKind kind = OffsetKind::None;
    uint32_t value = 0;
};

// A file to add and the stored name that --name gave it (null: the library's default name).
struct InputFile {
    const char* path = nullptr;
    const char* storedName = nullptr;
};

// What the command line asks for. The texts point into argv.
struct Arguments {
    Command command = Command::None;
    bool help = false; // --help: show the help of command (of every command when None)
    const char* archive = nullptr;
    const char* dir = nullptr; // extract: the destination folder; null for the current folder
    const char* exe = nullptr; // append
    const char* out = nullptr; // append
    Offset offset;
    std::unique_ptr<InputFile[]> inputs; // create and add
    size_t inputCount = 0;
    std::unique_ptr<const char*[]> names; // remove
    size_t nameCount = 0;
};

constexpr size_t kErrorCapacity = 160;

// Parses argv[1..argc-1]. False for a command line that asks for nothing sound; error (of
// kErrorCapacity characters) then says why, and args holds what was parsed up to there.
bool ParseArguments(int argc, const char* const* argv, Arguments* args, char* error);

// "auto", decimal digits or 0x and hexadecimal digits, at most 0xFFFFFFFF. False (and offset
// unchanged) for anything else.
bool ParseOffset(const char* text, Offset* offset);

// Copies a stored name given on the command line into name (260 characters) with forward
// slashes turned into the backslashes that archives use. False when it is empty or longer than
// 259 characters; name is then empty.
bool NormaliseStoredName(const char* text, char* name);

constexpr size_t kHelpCapacity = 4096;

// Writes the help text of one command, or of all of them for Command::None, into out (cap
// characters, cut to fit; kHelpCapacity holds all of it).
void HelpText(Command command, char* out, size_t cap);

} // namespace ozftool
