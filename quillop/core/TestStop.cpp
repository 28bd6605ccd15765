/*
 * Parses the text that names a test's stop point; whatever doesn't match in full, letter case
 * included, yields the default point, Never.
 */
#include "TestStop.h"

#include <cstring>

StopPoint ParseStopPoint(const char* text) {
    StopPoint point;
    if (text == nullptr)
        return point;
    if (std::strcmp(text, "before-log") == 0) {
        point.kind = StopPoint::BeforeLog;
        return point;
    }
    const char* prefix = "after-member:";
    const size_t prefixLength = std::strlen(prefix);
    if (std::strncmp(text, prefix, prefixLength) != 0)
        return point;
    unsigned long member = 0;
    const char* p = text + prefixLength;
    for (; *p >= '0' && *p <= '9'; ++p) {
        // Checked before the multiplication, so member can't pass 10,000,009 and never overflows.
        if (member > 1000000)
            return point; // more members than any archive holds
        member = member * 10 + static_cast<unsigned long>(*p - '0');
    }
    // Refuses "after-member:", "after-member:3x" and "after-member:0".
    if (*p != '\0' || p == text + prefixLength || member == 0)
        return point;
    point.kind = StopPoint::AfterMember;
    point.member = member;
    return point;
}
