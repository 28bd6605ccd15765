/*
 * Turns the command line into an Arguments value and supplies the help text, without touching a
 * file. ParseArguments finds the command's row in kCommands, sizes the operand arrays, then walks
 * the remaining words once: options are handled in the loop, other words go to TakeOperand by
 * position, and CheckComplete judges the result at the end. The paths and names kept are pointers
 * into argv, not copies, so argv must outlive the Arguments. A refusal leaves its one-line reason
 * in the caller's error buffer.
 */
#include "ToolArgs.h"

#include "BoundedText.h"
#include "OzfNames.h"

#include <cstdio>
#include <cstring>
#include <new>

namespace ozftool {

namespace {

// One row per command. takesOffset and takesNames decide which options the parser accepts;
// takesNames also makes it allocate args->inputs, which TakeOperand writes for create and add, so
// a command that stores input files must have it set.
struct CommandInfo {
    const char* name;
    Command command;
    bool takesOffset;
    bool takesNames; // --name STORED FILE
    const char* help;
};

const char kUsage[] =
    "usage: ozftool COMMAND ARGUMENTS...  (ozftool COMMAND --help for one command)\n";

// The general help prints the rows in this order.
const CommandInfo kCommands[] = {
    {"list", Command::List, true, false,
     "  list ARCHIVE [--offset N|auto]\n"
     "      Lists every member: size, compressed size, last-write time (UTC), attributes\n"
     "      (hexadecimal, then R read-only, H hidden, S system, A archive) and stored name.\n"},
    {"create", Command::Create, false, true,
     "  create ARCHIVE [--name STORED] FILE...\n"
     "      Makes a new archive of the files; an existing ARCHIVE is replaced once the new one\n"
     "      is complete. A file is stored under its path relative to the archive's folder;\n"
     "      --name STORED gives the next FILE the stored name STORED instead ('/' becomes "
     "'\\').\n"},
    {"add", Command::Add, false, true,
     "  add ARCHIVE [--name STORED] FILE...\n"
     "      Adds the files to ARCHIVE, made when missing. A member of the same name (letter case\n"
     "      ignored) is replaced. --name as for create.\n"},
    {"remove", Command::Remove, false, false,
     "  remove ARCHIVE NAME...\n"
     "      Removes the members of those stored names (letter case ignored); every NAME must be\n"
     "      in the archive, else nothing is removed.\n"},
    {"extract", Command::Extract, true, false,
     "  extract ARCHIVE [DIR] [--offset N|auto]\n"
     "      Writes every member below DIR (default: the current folder), restoring its time\n"
     "      stamp. A name that would leave DIR or name anything but a plain file in it (a full\n"
     "      path, a '..' part, a ':', a device name such as CON) stops the extraction.\n"},
    {"test", Command::Test, true, false,
     "  test ARCHIVE [--offset N|auto]\n"
     "      Decodes every member in memory and checks its gzip CRC-32 and length and the size\n"
     "      its record gives; writes nothing. Data without the gzip magic counts as plain "
     "bytes.\n"},
    {"append", Command::Append, false, false,
     "  append EXE ARCHIVE OUT\n"
     "      Writes OUT: the program EXE followed by the stand-alone ARCHIVE, which can then be\n"
     "      read with --offset auto.\n"},
};

const char kOptions[] =
    "\n"
    "  --offset N     the archive starts at byte N of the file (decimal, or hexadecimal after 0x)\n"
    "  --offset auto  the archive ends the file: its last four bytes give its length\n"
    "  --             what follows is a file or name even when it begins with --\n"
    "\n"
    "Exit code 0 when the work is done, 1 when it failed (one line names the file and the\n"
    "reason), 2 for a command line that cannot be followed.\n";

const CommandInfo* FindCommand(const char* name) {
    for (const CommandInfo& info : kCommands) {
        if (std::strcmp(info.name, name) == 0)
            return &info;
    }
    return nullptr;
}

// Gives null for Command::None, which has no row; HelpText takes that as the request for the
// general help.
const CommandInfo* InfoOf(Command command) {
    for (const CommandInfo& info : kCommands) {
        if (info.command == command)
            return &info;
    }
    return nullptr;
}

// Returns false whatever happens, so that a caller can report and fail in one return statement.
// The error buffer must hold kErrorCapacity characters; a longer message is cut. Words from the
// command line belong in text, not in format, where a '%' would be interpreted.
bool Refuse(char* error, const char* format, const char* text = "") {
    std::snprintf(error, kErrorCapacity, format, text);
    return false;
}

bool IsHelp(const char* arg) {
    return std::strcmp(arg, "--help") == 0 || std::strcmp(arg, "-h") == 0 ||
           std::strcmp(arg, "/?") == 0;
}

// Places one operand by its position; false when the command takes no more.
bool TakeOperand(Arguments* args, const char* operand, const char* storedName, size_t position) {
    switch (args->command) {
    case Command::List:
    case Command::Test:
        if (position > 0)
            return false;
        args->archive = operand;
        return true;
    case Command::Extract:
        if (position > 1)
            return false;
        (position == 0 ? args->archive : args->dir) = operand;
        return true;
    case Command::Append: {
        // Indexed by position, in the order the operands are typed: 0 is EXE, 1 is ARCHIVE, 2 is
        // OUT.
        const char** slots[] = {&args->exe, &args->archive, &args->out};
        if (position > 2)
            return false;
        *slots[position] = operand;
        return true;
    }
    case Command::Create:
    case Command::Add:
        if (position == 0) {
            args->archive = operand;
        } else {
            // No bounds check is needed: the array has argc slots, and the program name and the
            // command already use up two of those words. A null storedName leaves the file its
            // default name.
            args->inputs[args->inputCount].path = operand;
            args->inputs[args->inputCount].storedName = storedName;
            ++args->inputCount;
        }
        return true;
    case Command::Remove:
        if (position == 0)
            args->archive = operand;
        else
            args->names[args->nameCount++] = operand;
        return true;
    case Command::None:
        break;
    }
    return false;
}

bool CheckComplete(const Arguments& args, char* error) {
    // Not null here, because ParseArguments took the command from a row of the table.
    const char* name = InfoOf(args.command)->name;
    if (args.archive == nullptr && args.command != Command::Append)
        return Refuse(error, "%s needs an ARCHIVE", name);
    switch (args.command) {
    case Command::Add:
        if (args.inputCount == 0)
            return Refuse(error, "add needs at least one FILE");
        break;
    case Command::Remove:
        if (args.nameCount == 0)
            return Refuse(error, "remove needs at least one NAME");
        break;
    case Command::Append:
        // Operands fill their slots in order, so a set OUT means EXE and ARCHIVE are set too. That
        // is why the ARCHIVE test above can leave append out.
        if (args.out == nullptr)
            return Refuse(error, "append needs EXE, ARCHIVE and OUT");
        break;
    // Create lands here as well: without any FILE it is accepted and makes an empty archive.
    default:
        break;
    }
    return true;
}

} // namespace

// Accepts "auto", decimal digits, or hexadecimal digits after 0x; signs, spaces and a bare "0x"
// are refused. *offset is written only on success. A leading zero does not mean octal: "010" is
// 10.
bool ParseOffset(const char* text, Offset* offset) {
    if (text == nullptr || text[0] == '\0')
        return false;
    if (EqualsNoCase(text, "auto")) {
        *offset = Offset{OffsetKind::Auto, 0};
        return true;
    }
    unsigned base = 10;
    const char* digits = text;
    if (text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        base = 16;
        digits = text + 2;
    }
    if (*digits == '\0')
        return false;
    uint64_t value = 0;
    for (const char* p = digits; *p; ++p) {
        unsigned digit;
        char c = AsciiLower(*p);
        if (c >= '0' && c <= '9')
            digit = static_cast<unsigned>(c - '0');
        else if (base == 16 && c >= 'a' && c <= 'f')
            digit = static_cast<unsigned>(c - 'a' + 10);
        else
            return false;
        // Testing after each digit keeps value within 32 bits before the next step, so the 64-bit
        // product cannot overflow however long the text is. "0x1F" goes 1, then 1 * 16 + 15 = 31;
        // "4294967296" reaches 429496729 after nine digits and is refused at the tenth.
        value = value * base + digit;
        if (value > 0xFFFFFFFFull)
            return false;
    }
    *offset = Offset{OffsetKind::Value, static_cast<uint32_t>(value)};
    return true;
}

// name must have room for ozf::kPathCapacity characters. Empty, null or overlong text fails and
// leaves name empty; otherwise "data/a.txt" comes out as "data\a.txt", the same length, so the
// change is made in place.
bool NormaliseStoredName(const char* text, char* name) {
    if (text == nullptr || text[0] == '\0' || !CopyText(name, ozf::kPathCapacity, text)) {
        name[0] = '\0';
        return false;
    }
    for (char* p = name; *p; ++p) {
        if (*p == '/')
            *p = '\\';
    }
    return true;
}

void HelpText(Command command, char* out, size_t cap) {
    const CommandInfo* info = InfoOf(command);
    // Help for the user: cut to fit a smaller buffer.
    if (info != nullptr) {
        CopyTextCut(out, cap, info->help);
        return;
    }
    CopyTextCut(out, cap, "ozftool: makes, lists, extracts and checks .ozf archives.\n\n");
    AppendTextCut(out, cap, kUsage);
    AppendTextCut(out, cap, "\n");
    for (const CommandInfo& each : kCommands)
        AppendTextCut(out, cap, each.help);
    AppendTextCut(out, cap, kOptions);
}

// True means either a complete command or a request for help; the caller must test args->help
// first, since then the command may still be None and operands may be missing. After false, args
// may be partly filled.
bool ParseArguments(int argc, const char* const* argv, Arguments* args, char* error) {
    error[0] = '\0';
    *args = Arguments{};
    if (argc < 2)
        return Refuse(error, "no command given");
    if (IsHelp(argv[1])) {
        args->help = true;
        return true;
    }
    const CommandInfo* info = FindCommand(argv[1]);
    if (info == nullptr)
        return Refuse(error, "unknown command '%s'", argv[1]);
    args->command = info->command;

    // An upper bound on the operands, so one allocation is enough and nothing has to grow during
    // the walk.
    size_t slots = static_cast<size_t>(argc);
    if (info->takesNames) {
        args->inputs.reset(new (std::nothrow) InputFile[slots]);
        if (!args->inputs)
            return Refuse(error, "out of memory");
    }
    if (info->command == Command::Remove) {
        args->names.reset(new (std::nothrow) const char*[slots]);
        if (!args->names)
            return Refuse(error, "out of memory");
    }

    bool optionsEnded = false;
    const char* pendingName = nullptr;
    size_t position = 0;
    for (int i = 2; i < argc; ++i) {
        const char* arg = argv[i];
        // Only the first "--" is swallowed; a second one is an ordinary operand.
        if (!optionsEnded && arg[0] == '-' && arg[1] == '-' && arg[2] == '\0') {
            optionsEnded = true;
            continue;
        }
        // Help ends the parse before CheckComplete, so "list --help" needs no ARCHIVE. A mistake
        // in an earlier word is still reported instead.
        if (!optionsEnded && IsHelp(arg)) {
            args->help = true;
            return true;
        }
        if (!optionsEnded && std::strcmp(arg, "--offset") == 0) {
            if (!info->takesOffset)
                return Refuse(error, "--offset is for list, extract and test, not %s", info->name);
            // The kind doubles as the mark that the option was seen, as a successful ParseOffset
            // sets it to Auto or Value.
            if (args->offset.kind != OffsetKind::None)
                return Refuse(error, "--offset is given twice");
            if (i + 1 >= argc || !ParseOffset(argv[i + 1], &args->offset))
                return Refuse(error, "--offset needs a byte position or auto, not '%s'",
                              i + 1 < argc ? argv[i + 1] : "");
            ++i;
            continue;
        }
        if (!optionsEnded && std::strcmp(arg, "--name") == 0) {
            if (!info->takesNames)
                return Refuse(error, "--name is for create and add, not %s", info->name);
            // Without this the name would be handed to TakeOperand along with the ARCHIVE and be
            // lost there.
            if (position == 0)
                return Refuse(error, "--name comes after the ARCHIVE, before its FILE");
            if (pendingName != nullptr)
                return Refuse(error, "--name '%s' has no FILE", pendingName);
            if (i + 1 >= argc)
                return Refuse(error, "--name needs a STORED name and a FILE");
            // The next word is taken as it stands, even when it begins with "--". The normalised
            // text in checked is thrown away: this is an early test, and AddInputs normalises the
            // raw name again when it stores the file.
            pendingName = argv[++i];
            char checked[ozf::kPathCapacity];
            if (!NormaliseStoredName(pendingName, checked))
                return Refuse(error, "a stored name holds 1 to 259 characters");
            continue;
        }
        // Words with a single dash, such as "-x", pass on as operands.
        if (!optionsEnded && arg[0] == '-' && arg[1] == '-')
            return Refuse(error, "unknown option '%s'", arg);
        if (!TakeOperand(args, arg, pendingName, position))
            return Refuse(error, "too many arguments, from '%s' on", arg);
        // A stored name applies to one file: in "create a.ozf --name x f1 f2", f1 is stored as x
        // and f2 gets null.
        pendingName = nullptr;
        ++position;
    }
    // Catches a --name whose FILE never came because the line ended; the test in the loop sees
    // only a second --name.
    if (pendingName != nullptr)
        return Refuse(error, "--name '%s' has no FILE", pendingName);
    return CheckComplete(*args, error);
}

} // namespace ozftool
