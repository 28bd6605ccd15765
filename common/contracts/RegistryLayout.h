// The registry keys that more than one program reads or writes, all below HKEY_LOCAL_MACHINE:
// the setup keys, the uninstall entries, the exchange and downloader keys and the game's key.
// Each root is spelled once here; the names are in the namespace registry. Free of windows.h.
#pragma once

#include "ProductIds.h"

// The roots as string literals, for texts that name a key.
#define TRAZZLE_VENDOR_KEY "Software\\Quenlar"
#define TRAZZLE_SETUP_ROOT TRAZZLE_VENDOR_KEY "\\Setup"
#define TRAZZLE_EXCHANGE_KEY "SOFTWARE\\Orv\\Trazzle"
#define TRAZZLE_DOWNLOADER_KEY TRAZZLE_EXCHANGE_KEY "\\Downloader"

namespace registry {

// Setup keys: the root, a backslash and an id (the product's, the receiver's, or a dependency
// key's), written by the installer.
constexpr char kVendorKey[] = TRAZZLE_VENDOR_KEY;
constexpr char kSetupRoot[] = TRAZZLE_SETUP_ROOT;
constexpr char kProductSetupKey[] = TRAZZLE_SETUP_ROOT "\\" TRAZZLE_PRODUCT_ID;
constexpr char kReceiverSetupKey[] = TRAZZLE_SETUP_ROOT "\\" TRAZZLE_RECEIVER_ID;
// The folder of the installation: for the product the folder that holds the transfer library.
constexpr char kSetupDirectoryValue[] = "Directory";
constexpr char kSetupFullNameValue[] = "Full Name";

// Uninstall entries: the root, a backslash and the product's id or the display name.
constexpr char kUninstallRoot[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall";
constexpr char kUninstallDisplayNameValue[] = "DisplayName";
constexpr char kUninstallStringValue[] = "UninstallString";

// The exchange: the transfer library's settings, the downloader's below them.
constexpr char kExchangeKey[] = TRAZZLE_EXCHANGE_KEY;
constexpr char kDownloaderKey[] = TRAZZLE_DOWNLOADER_KEY;
constexpr char kDownloaderSettingsKey[] = TRAZZLE_DOWNLOADER_KEY "\\Settings";
constexpr char kFileDataTypesKey[] = TRAZZLE_DOWNLOADER_KEY "\\FileDataTypes";
// Below kDownloaderSettingsKey: the downloader's language, a 4-byte number.
constexpr char kLanguageValue[] = "Language";
// Below kDownloaderSettingsKey: the limits of a received archive, 4-byte numbers (0 or none: the
// archive library's defaults): the most its members may decode to in MiB, and the most members.
constexpr char kMaxArchiveMiBValue[] = "MaxArchiveMiB";
constexpr char kMaxArchiveMembersValue[] = "MaxArchiveMembers";

// The game: its installation folder, read by the receiver and the installer.
constexpr char kGameKey[] = "SOFTWARE\\Kelbrin\\Gorvath";
constexpr char kGamePathValue[] = "Path";

} // namespace registry
