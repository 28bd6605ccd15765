/*
 * Builds a program's quoted open command and takes the program back out of one, so the two can be
 * compared.
 */
#include "DownloaderProtocol.h"

#include "BoundedText.h"

#include <cstring>

namespace orvdl {

std::string ProtocolCommand(const char* program) {
    std::string command = "\"";
    command += program != nullptr ? program : "";
    command += "\" \"%1\"";
    return command;
}

std::string CommandProgram(const char* command) {
    if (command == nullptr)
        return std::string();
    while (*command == ' ' || *command == '\t')
        ++command;
    const char* end = nullptr;
    if (*command == '"') {
        ++command;
        end = std::strchr(command, '"');
        // An unclosed quote names no program, so CommandNamesProgram answers false.
        if (end == nullptr)
            return std::string();
    } else {
        // Without a quote the first blank ends the word: C:\My Apps\a.exe gives C:\My; without a
        // blank, the terminator ends it.
        end = command + std::strcspn(command, " \t");
    }
    return std::string(command, static_cast<size_t>(end - command));
}

bool CommandNamesProgram(const char* command, const char* program) {
    if (program == nullptr || program[0] == '\0')
        return false;
    const std::string named = CommandProgram(command);
    return !named.empty() && EqualsNoCase(named.c_str(), program);
}

} // namespace orvdl
