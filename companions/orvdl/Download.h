// One download: the archive and its record from the exchange through the transfer library, into
// the download folder, checked, and handed to the program registered for its data type.
#pragma once

#include "Outcome.h"
#include "TransferLibrary.h"

#include <windows.h>

// Downloads the archive name (as the exchange names it) with the progress window owned by owner
// (may be null) and starts the registered program with the two saved paths. With askFirst (a
// link from outside), the player is first shown what is about to come and nothing happens unless
// the answer is Yes (Declined otherwise). Shows no message
// box: the caller shows the report. On any outcome but Done nothing is started and no file is
// left in the download folder: the archive is written under a temporary name there and moved into
// place only once it is whole and checked. Once handed over, the program's end is waited for
// (the progress window says so): when its exit code says it installed the file (ReceiptOf), the
// file is remembered as installed with its archive's digest (InstalledStore.h); else the outcome
// is Kept or NotInstalled and nothing is remembered.
orvdl::Report DownloadArchive(const TransferLibrary& library, FO_OBJECT object, HINSTANCE instance,
                              HWND owner, const char* name, bool askFirst);

// The same for the version of name the exchange keeps with digest ("sha256:<hex>", as
// FO_GetVersions gives it), fetched with FO_GetFileVersion and handed over with the record of the
// file; once installed, that digest is remembered. NotFound when the exchange keeps no such
// version (or digest is empty), TransferFailed with the library's text when it refuses the
// digest or the bytes do not match it.
orvdl::Report DownloadArchiveVersion(const TransferLibrary& library, FO_OBJECT object,
                                     HINSTANCE instance, HWND owner, const char* name,
                                     const char* digest);

// The one message box of report, owned by owner; nothing for Done.
void ShowReport(HWND owner, const orvdl::Report& report);
