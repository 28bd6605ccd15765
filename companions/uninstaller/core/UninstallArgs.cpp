#include "UninstallArgs.h"

#include "BoundedText.h"

#include <cstring>

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// Finds name (ignoring case) at the start of a word of text, from position from on; the
// position after it, or null.
const char* FindSwitch(const char* text, const char* from, const char* name) {
    const size_t nameLength = std::strlen(name);
    for (const char* p = from; *p; ++p) {
        if ((p == text || IsBlank(p[-1])) && EqualsNoCaseN(p, name, nameLength))
            return p + nameLength;
    }
    return nullptr;
}

// The value that starts at p: to the closing quote when quoted, else to the next blank. Empty,
// and *refused set, when it is longer than kMaxArgumentValue.
std::string ValueAt(const char* p, bool* refused) {
    std::string value;
    const bool quoted = *p == '"';
    if (quoted)
        ++p;
    for (; *p && (quoted ? *p != '"' : !IsBlank(*p)); ++p) {
        if (value.size() == kMaxArgumentValue) {
            *refused = true;
            return std::string();
        }
        value += *p;
    }
    return value;
}

bool IsSwitchEnd(char c) { return c == '\0' || IsBlank(c); }

} // namespace

UninstallArgs ParseUninstallArgs(const char* commandLine) {
    UninstallArgs args;
    const char* text = commandLine ? commandLine : "";
    for (const char* p = text; (p = FindSwitch(text, p, "-silent")) != nullptr;) {
        if (IsSwitchEnd(*p)) {
            args.silent = true;
            break;
        }
    }
    if (const char* p = FindSwitch(text, text, "-productid="))
        args.productId = ValueAt(p, &args.refused);
    if (const char* p = FindSwitch(text, text, "-cleanup="))
        args.cleanupPath = ValueAt(p, &args.refused);
    if (const char* p = FindSwitch(text, text, "-waitfor=")) {
        unsigned long number = 0;
        int digits = 0;
        for (; *p >= '0' && *p <= '9' && digits < 9; ++p, ++digits)
            number = number * 10 + static_cast<unsigned long>(*p - '0');
        if (IsSwitchEnd(*p))
            args.waitHandle = number;
    }
    return args;
}
