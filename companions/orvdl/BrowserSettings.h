// The browser window's remembered size and column widths (BrowserLayout.h), kept below the
// downloader's settings key for the whole machine. Every value read is bounded by the caller.
#pragma once

#include "BrowserLayout.h"

#include <optional>

// The size stored, as it is stored; none when either number is missing.
std::optional<orvdl::WindowSize> LoadBrowserSize();
// The column widths stored; false, widths unchanged, when they are missing or malformed.
bool LoadColumnWidths(int (&widths)[orvdl::kListColumnCount]);
// Stores the size and the column widths; false when a value cannot be written.
bool SaveBrowserLayout(orvdl::WindowSize size, const int (&widths)[orvdl::kListColumnCount]);
