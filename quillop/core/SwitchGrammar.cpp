#include "SwitchGrammar.h"

#include "BoundedText.h"

#include <cstring>

namespace {

// A switch counts only where it starts the text or follows a blank.
bool StartsAWord(const char* text, const char* at) {
    return at == text || at[-1] == ' ';
}

} // namespace

bool ParseCommandLine(const char* arguments, InstallerSwitches* out) {
    out->silent = false;
    ClearText(out->receiverFolder, sizeof out->receiverFolder);
    ClearText(out->productFolder, sizeof out->productFolder);
    char text[kMaxArgumentLength + 1];
    if (!CopyText(text, sizeof text, arguments))
        return false;
    AsciiLowerInPlace(text);

    const char* silent = std::strstr(text, kSilentSwitch);
    out->silent = silent != nullptr && StartsAWord(text, silent);
    // Each value is part of the text, so it fits a buffer as long as the text's.
    GetSwitchValue(text, kReceiverDirSwitch, out->receiverFolder, sizeof out->receiverFolder);
    GetSwitchValue(text, kProductDirSwitch, out->productFolder, sizeof out->productFolder);
    return true;
}

bool GetSwitchValue(const char* text, const char* name, char* value, size_t cap) {
    ClearText(value, cap);
    const char* found = std::strstr(text, name);
    if (found == nullptr || !StartsAWord(text, found))
        return true;
    const char* start = found + std::strlen(name);
    char end = ' ';
    if (*start == '"') {
        ++start;
        end = '"';
    }
    const char* stop = std::strchr(start, end);
    size_t length = stop ? static_cast<size_t>(stop - start) : std::strlen(start);
    if (AppendTextN(value, cap, start, length))
        return true;
    ClearText(value, cap);
    return false;
}

bool IsLoggableFolder(const char* folder) {
    return std::strchr(folder, '=') == nullptr;
}
