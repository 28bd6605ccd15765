#include "NameRefusal.h"

#include "NameCharacters.h"

#include <windows.h>

#include <vector>

namespace {

// Far past any name the exchange takes: a longer one is left to the name rules unconverted.
constexpr int kMaxNameLength = 4096;

} // namespace

std::string RefusalOfSystemName(const char* name) {
    if (name == nullptr || name[0] == '\0')
        return std::string();
    // Through UTF-16, terminators included: the system's code page to UTF-8.
    const int wideLength = MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, name, -1, nullptr, 0);
    if (wideLength <= 0 || wideLength > kMaxNameLength)
        return std::string();
    std::vector<wchar_t> wide(static_cast<size_t>(wideLength));
    if (MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, name, -1, wide.data(), wideLength) !=
        wideLength)
        return std::string();
    const int utf8Length =
        WideCharToMultiByte(CP_UTF8, 0, wide.data(), wideLength, nullptr, 0, nullptr, nullptr);
    if (utf8Length <= 0)
        return std::string();
    std::vector<char> utf8(static_cast<size_t>(utf8Length));
    if (WideCharToMultiByte(CP_UTF8, 0, wide.data(), wideLength, utf8.data(), utf8Length, nullptr,
                            nullptr) != utf8Length)
        return std::string();
    return exchange::NameCharacterRefusal(std::string_view(utf8.data(), utf8.size() - 1));
}
