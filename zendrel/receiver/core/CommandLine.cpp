#include "CommandLine.h"

#include "BoundedText.h"

#include <cstring>

namespace {

// Copies the value that starts at value into buffer, up to the next '-' or the end of the text.
// Nothing to copy leaves the buffer and *refused as they were. A value that does not fit (blanks
// past the buffer aside) leaves the buffer empty and sets *refused.
void TakeSwitchValue(const char* value, char* buffer, bool* refused) {
    size_t n = 0;
    bool fits = true;
    while (value[n] != '\0' && value[n] != '-') {
        if (n + 1 < kSwitchPathCapacity) {
            buffer[n] = value[n];
            buffer[n + 1] = '\0';
        } else if (value[n] != ' ') {
            fits = false;
        }
        ++n;
    }
    if (n == 0)
        return;
    *refused = !fits;
    if (!fits)
        buffer[0] = '\0';
}

// The registration word that starts at the first occurrence of prefix, compared over the length
// of word only, so that longer words with the same start count as well.
bool StartsRegistrationWord(const char* line, const char* prefix, const char* word) {
    const char* at = std::strstr(line, prefix);
    return at != nullptr && EqualsNoCaseN(at, word, std::strlen(word));
}

} // namespace

CommandRequest ParseCommandLine(char* line) {
    CommandRequest request;
    if (line == nullptr)
        return request;
    AsciiUpperInPlace(line);
    for (size_t i = 0; line[i] != '\0'; ++i) {
        if (line[i] != '-' || line[i + 1] == '\0' || line[i + 2] == '\0')
            continue;
        switch (line[i + 1]) {
        case 'F':
            TakeSwitchValue(line + i + 2, request.filePath, &request.fileRefused);
            break;
        case 'I':
            TakeSwitchValue(line + i + 2, request.infoPath, &request.infoRefused);
            break;
        case 'R':
            request.action = StartsRegistrationWord(line, "-R", "-REGISTER")
                                 ? CommandAction::Register
                                 : CommandAction::BadRegistration;
            return request;
        case 'U':
            request.action = StartsRegistrationWord(line, "-U", "-UNREGISTER")
                                 ? CommandAction::Unregister
                                 : CommandAction::BadRegistration;
            return request;
        default:
            break;
        }
    }
    return request;
}
