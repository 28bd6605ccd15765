/*
 * Computes where controls go on a resize, and checks the remembered window size and column widths
 * before they are used. A stored value that breaks a bound is refused whole, never pulled into
 * range, so the caller keeps what it had.
 */
#include "BrowserLayout.h"

namespace orvdl {

// Works from the initial box and the total growth, so repeated resizes add up no error. With dx
// 50, a box from 10 to 60 becomes 60 to 110 under kStickRight and 10 to 110 under kGrowRight;
// kStickRight wins if both are set.
Box Anchored(const Box& initial, unsigned anchor, int dx, int dy) {
    Box box = initial;
    if (anchor & kStickRight) {
        box.left += dx;
        box.right += dx;
    } else if (anchor & kGrowRight) {
        box.right += dx;
    }
    if (anchor & kStickBottom) {
        box.top += dy;
        box.bottom += dy;
    } else if (anchor & kGrowDown) {
        box.bottom += dy;
    }
    // A control never turns inside out, however small the area.
    if (box.right < box.left)
        box.right = box.left;
    if (box.bottom < box.top)
        box.bottom = box.top;
    return box;
}

std::optional<WindowSize> BoundedSize(WindowSize stored, WindowSize minimum, WindowSize workArea) {
    if (stored.width < minimum.width || stored.height < minimum.height ||
        stored.width > workArea.width || stored.height > workArea.height)
        return std::nullopt;
    return stored;
}

std::string ColumnWidthsText(const int (&widths)[kListColumnCount]) {
    std::string text;
    for (size_t c = 0; c < kListColumnCount; ++c) {
        if (c > 0)
            text.push_back(',');
        text += std::to_string(widths[c]);
    }
    return text;
}

bool ParseColumnWidths(std::string_view text, int (&widths)[kListColumnCount]) {
    // Filled first, so that a failure at a later column leaves widths untouched.
    int read[kListColumnCount] = {};
    size_t at = 0;
    for (size_t c = 0; c < kListColumnCount; ++c) {
        if (c > 0) {
            if (at >= text.size() || text[at] != ',')
                return false;
            ++at;
        }
        int value = 0;
        size_t digits = 0;
        // Stops after a fifth digit, enough to refuse the number below and too few to overflow
        // value.
        while (at < text.size() && text[at] >= '0' && text[at] <= '9' && digits < 5) {
            value = value * 10 + (text[at] - '0');
            ++at;
            ++digits;
        }
        if (digits == 0 || digits > 4 || value < kMinStoredColumnWidth ||
            value > kMaxStoredColumnWidth)
            return false;
        read[c] = value;
    }
    // Refuses anything after the last number, a further column included.
    if (at != text.size())
        return false;
    for (size_t c = 0; c < kListColumnCount; ++c)
        widths[c] = read[c];
    return true;
}

} // namespace orvdl
