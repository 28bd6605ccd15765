// The browser window's layout, free of windows.h: where each control goes when the window is
// resized, and the remembered window size and column widths, bounded before they are used.
#pragma once

#include "ListColumns.h"

#include <optional>
#include <string>
#include <string_view>

namespace orvdl {

// The values below the downloader's settings key (registry::kDownloaderSettingsKey) that hold
// the browser window's size in pixels (4-byte numbers) and its column widths (ColumnWidthsText).
constexpr char kBrowserWidthValue[] = "BrowserWidth";
constexpr char kBrowserHeightValue[] = "BrowserHeight";
constexpr char kBrowserColumnsValue[] = "BrowserColumns";

// A rectangle in client coordinates.
struct Box {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
    bool operator==(const Box&) const = default;
};

// How a control follows the window's client area, as flags: its right or bottom edge moves with
// the area's (the control grows), or the whole control moves with the area's right or bottom
// edge (it keeps its size). None keeps it where it is.
enum Anchor : unsigned {
    kAnchorNone = 0,
    kGrowRight = 1,
    kGrowDown = 2,
    kStickRight = 4,
    kStickBottom = 8,
};

// Where initial (its place in the client area the template made) goes when the client area is
// dx wider and dy higher than that area.
Box Anchored(const Box& initial, unsigned anchor, int dx, int dy);

struct WindowSize {
    int width = 0;
    int height = 0;
};

// The stored size when it is at least minimum and at most workArea each way; else none.
std::optional<WindowSize> BoundedSize(WindowSize stored, WindowSize minimum, WindowSize workArea);

// The widths a column may be remembered with, in pixels.
constexpr int kMinStoredColumnWidth = 8;
constexpr int kMaxStoredColumnWidth = 4000;

// The column widths as they are stored: decimal numbers in the order of kListColumns, separated
// by commas ("160,60,90").
std::string ColumnWidthsText(const int (&widths)[kListColumnCount]);

// Reads ColumnWidthsText's form. False, widths unchanged, unless text holds exactly
// kListColumnCount numbers, each of 1 to 4 digits and within the stored bounds.
bool ParseColumnWidths(std::string_view text, int (&widths)[kListColumnCount]);

} // namespace orvdl
