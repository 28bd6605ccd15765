#include "SwitchGrammar.h"

#include "BoundedText.h"

#include <cstring>

namespace {

// A switch counts only where it starts the text or follows a blank.
bool StartsAWord(const char* text, const char* at) {
    return at == text || at[-1] == ' ';
}

} // namespace

void ParseCommandLine(const char* arguments, InstallerSwitches* out) {
    char text[260];
    CopyText(text, sizeof text, arguments);
    AsciiLowerInPlace(text);

    const char* silent = std::strstr(text, kSilentSwitch);
    out->silent = silent != nullptr && StartsAWord(text, silent);
    GetSwitchValue(text, kReceiverDirSwitch, out->receiverFolder, sizeof out->receiverFolder);
    GetSwitchValue(text, kProductDirSwitch, out->productFolder, sizeof out->productFolder);
}

void GetSwitchValue(const char* text, const char* name, char* value, size_t cap) {
    CopyText(value, cap, "");
    const char* found = std::strstr(text, name);
    if (found == nullptr || !StartsAWord(text, found))
        return;
    const char* start = found + std::strlen(name);
    char end = ' ';
    if (*start == '"') {
        ++start;
        end = '"';
    }
    const char* stop = std::strchr(start, end);
    size_t length = stop ? static_cast<size_t>(stop - start) : std::strlen(start);
    AppendTextN(value, cap, start, length);
}
