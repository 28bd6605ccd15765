#include "CommandLine.h"

#include "BoundedText.h"
#include "Text.h"

#include <cstring>

namespace orvdl {

namespace {

constexpr char kScheme[] = "orvdl:";
constexpr size_t kSchemeLength = sizeof kScheme - 1;

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

// Copies the n characters at text into name, decoding %-escapes when decode is set. False when
// an escape is malformed or decodes to a zero byte, or when the result is empty or too long.
bool TakeName(const char* text, size_t n, bool decode, Command& command) {
    size_t out = 0;
    for (size_t i = 0; i < n; ++i) {
        char c = text[i];
        if (decode && c == '%') {
            int high = i + 1 < n ? HexValue(text[i + 1]) : -1;
            int low = i + 2 < n ? HexValue(text[i + 2]) : -1;
            if (high < 0 || low < 0 || (high == 0 && low == 0))
                return false;
            c = static_cast<char>(high * 16 + low);
            i += 2;
        }
        if (out == kMaxArchiveNameLength)
            return false;
        command.name[out++] = c;
    }
    command.name[out] = '\0';
    return out > 0;
}

} // namespace

Command ParseCommandLine(const char* line) {
    Command command;
    if (line == nullptr)
        line = "";
    const char* begin = line;
    const char* end = line + std::strlen(line);
    while (begin < end && IsBlank(*begin))
        ++begin;
    while (end > begin && IsBlank(end[-1]))
        --end;
    if (begin == end) {
        command.kind = CommandKind::ShowList;
        return command;
    }
    // One argument: in quotes it may hold blanks, and nothing may follow the closing quote.
    bool quoted = *begin == '"';
    if (quoted) {
        if (end - begin < 2 || end[-1] != '"')
            return command;
        ++begin;
        --end;
    }
    for (const char* p = begin; p < end; ++p) {
        if (*p == '"' || (!quoted && IsBlank(*p)))
            return command;
    }
    size_t length = static_cast<size_t>(end - begin);
    if (*begin == '-') {
        if (length == 9 && EqualsNoCaseN(begin, "-register", 9))
            command.kind = CommandKind::Register;
        else if (length == 11 && EqualsNoCaseN(begin, "-unregister", 11))
            command.kind = CommandKind::Unregister;
        return command;
    }
    bool link = length >= kSchemeLength && EqualsNoCaseN(begin, kScheme, kSchemeLength);
    if (link) {
        begin += kSchemeLength;
        if (end - begin >= 2 && begin[0] == '/' && begin[1] == '/')
            begin += 2;
        if (end > begin && end[-1] == '/')
            --end;
    }
    if (TakeName(begin, static_cast<size_t>(end - begin), link, command))
        command.kind = CommandKind::Download;
    else
        command.name[0] = '\0';
    return command;
}

} // namespace orvdl
