/*
 * Keeps the browser's size and column widths as values of one registry key under
 * HKEY_LOCAL_MACHINE, opened anew by each call.
 */
#include "BrowserSettings.h"

#include "RegistryLayout.h"
#include "Win32Owners.h"

#include <climits>

std::optional<orvdl::WindowSize> LoadBrowserSize() {
    RegistryKey key;
    DWORD width = 0, height = 0;
    // A stored DWORD above INT_MAX, such as 0x80000000, would not fit the int it is cast to, so it
    // counts as no size; a zero passes through to the caller.
    if (!key.OpenForReading(HKEY_LOCAL_MACHINE, registry::kDownloaderSettingsKey) ||
        !key.ReadNumber(orvdl::kBrowserWidthValue, &width) ||
        !key.ReadNumber(orvdl::kBrowserHeightValue, &height) || width > INT_MAX || height > INT_MAX)
        return std::nullopt;
    return orvdl::WindowSize{static_cast<int>(width), static_cast<int>(height)};
}

bool LoadColumnWidths(int (&widths)[orvdl::kListColumnCount]) {
    RegistryKey key;
    // Room for every width at its longest, a comma after each.
    char text[orvdl::kListColumnCount * 5 + 1] = {};
    // Parsing comes last, so widths stays untouched when the key or its value cannot be read.
    return key.OpenForReading(HKEY_LOCAL_MACHINE, registry::kDownloaderSettingsKey) &&
           key.ReadText(orvdl::kBrowserColumnsValue, text, sizeof text) &&
           orvdl::ParseColumnWidths(text, widths);
}

bool SaveBrowserLayout(orvdl::WindowSize size, const int (&widths)[orvdl::kListColumnCount]) {
    RegistryKey key;
    // An empty or negative size is refused before the key is created; the column widths are then
    // not stored either.
    if (size.width <= 0 || size.height <= 0 ||
        !key.Create(HKEY_LOCAL_MACHINE, registry::kDownloaderSettingsKey))
        return false;
    bool sized = key.WriteNumber(orvdl::kBrowserWidthValue, static_cast<DWORD>(size.width)) &&
                 key.WriteNumber(orvdl::kBrowserHeightValue, static_cast<DWORD>(size.height));
    // The text is written before sized is tested, so a failed size write still leaves the widths
    // stored, though the result is false.
    return key.WriteText(orvdl::kBrowserColumnsValue, orvdl::ColumnWidthsText(widths).c_str()) &&
           sized;
}
