// Who the product is: the ids and names that the installer writes and the uninstaller, the
// receiver and the downloader find again, and the files of the product that programs name.
// Free of windows.h.
#pragma once

// The ids as string literals, so that the registry keys built from them are literals too.
#define TRAZZLE_PRODUCT_ID "Trazzle"
#define TRAZZLE_RECEIVER_ID "Zendrel"

// The product's id: its setup key, its uninstall entry, the prefix of its log sections.
constexpr const char* kProductId = TRAZZLE_PRODUCT_ID;
// The receiver's id: its setup key, the prefix of its log sections, its "Dependents" entry and
// the "-productid=" argument of its uninstall command.
constexpr const char* kReceiverId = TRAZZLE_RECEIVER_ID;
// The display name: the receiver's uninstall entry and the name the user reads.
constexpr const char* kSetupDisplayName = "Trazzle for Gorvath";

// Files of the product. The receiver lies in the receiver folder, the others in the product
// folder.
constexpr const char* kReceiverProgram = "Zendrel.exe";
constexpr const char* kDownloaderProgram = "OrvDL.exe";
constexpr const char* kUninstallerProgram = "TrazzleUninstall.exe";
constexpr const char* kTransferLibraryFile = "Orvfftp.dll";

// The switch with which the uninstaller removes the receiver alone: "-productid=" and an id.
constexpr const char* kProductIdSwitch = "-productid=";
// The argument of the uninstall commands that the installer's archive asks to be logged: the
// receiver and the downloader take back their registrations.
constexpr const char* kUnregisterArgument = "-unregister";
