// The exchange folder on disk (layout in ExchangeFormat.h): finding it, and reading and writing
// its entry and account files. Every write goes to a temporary file in the target's folder and is
// renamed into place, so a real name only ever holds a whole file.
//
// Nothing here takes the library's lock: the calls work on files only and may run for long.
//
// A folder trusts whoever can write it: an account file or an entry can be replaced by hand, and
// nothing here can tell. The folder exchange is for one machine, or for a network folder shared
// by people who trust each other.
#pragma once

#include "ExchangeFormat.h"
#include "OrvfftpApi.h"
#include "SearchPage.h"
#include "Win32Owners.h"

#include <windows.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace orvfftp {

// Longest exchange folder accepted: its files' full paths must fit in MAX_PATH.
constexpr size_t kMaxExchangeFolderLength =
    MAX_PATH - 1 - (sizeof "\\Accounts\\" - 1) - exchange::kMaxExchangeNameLength - (sizeof ".account" - 1);

// The prefix of the temporary files the exchange writes through (TemporaryFile.h).
constexpr char kTemporaryPrefix[] = "orv";

// The "Exchange" setting's text into text (capacity cap); false (text unchanged) when there is
// none or it does not fit.
bool ReadExchangeSetting(char* text, size_t cap);

enum class ExchangeSubfolder { Accounts, Files };

// The full path of the exchange's sub-folder (no trailing backslash), every missing folder on the
// way created. FO_ERROR_EXCHANGE_IO (folder unchanged) when the setting is not a full path or too
// long, or the folders cannot be made.
FO_STATUS ExchangeFolder(ExchangeSubfolder which, std::string& folder);

// Writes a file in folder through a temporary file: write(handle) fills it (false: it failed),
// then the temporary file is flushed and renamed to name. With replace an existing file of that
// name is replaced in the same rename; without, an existing file stays and the answer is
// FO_ERROR_NAME_TAKEN. FO_ERROR_EXCHANGE_IO when anything fails. However it ends, even when the
// process is killed, no temporary file is left and the file under name is either the old one or
// the whole new one.
FO_STATUS WriteFileAtomically(const std::string& folder, const std::string& name, bool replace,
                              const std::function<bool(HANDLE)>& write);

// Reads and checks the header of the entry file at path. FO_ERROR_NOT_FOUND when there is no
// such file, FO_ERROR_EXCHANGE_IO when it cannot be read or is not a whole entry file (its length
// is not header + archive). On success *file (when not null) is the open file, positioned at the
// first byte of the archive; on failure header and *file are unchanged.
FO_STATUS ReadEntryHeader(const std::string& path, exchange::EntryHeader& header, FileHandle* file);

// The stored entry of an archive name. FO_ERROR_BAD_NAME for a name the exchange does not
// accept; otherwise as ReadEntryHeader.
FO_STATUS LookUpEntry(const char* name, exchange::EntryHeader& header, FileHandle* file);

// Stores the archive at archivePath under name with record (its stored keys) for owner: as a new
// name (replace false: FO_ERROR_NAME_TAKEN when it is taken) or over an existing entry of owner
// (replace true: FO_ERROR_NOT_FOUND when there is none, FO_ERROR_NOT_OWNER when the entry's owner
// is another account ignoring case; the entry keeps its first owner and the spelling of its name).
// FO_ERROR_SOURCE_UNREADABLE when the archive cannot be read whole.
FO_STATUS StoreEntry(const char* owner, const char* name, const exchange::MetaDataRecord& record,
                     const char* archivePath, bool replace);

// Copies the archive stored under name into destPath (created or overwritten) in chunks, calling
// progress (when not null) with context after each; checks its CRC. When the name is refused or
// not stored, destPath is not touched; on any later failure, a stop by progress
// (FO_ERROR_TRANSFER_CANCELLED) included, destPath is deleted.
FO_STATUS CopyStoredArchive(const char* name, const char* destPath, FO_PROGRESS_PROC progress,
                            void* context);

// The headers of every whole entry whose "FileDataType" equals dataType ignoring case (null or
// empty: all), ordered by their file names. Entries that are not whole are left out.
FO_STATUS ListEntries(const char* dataType, std::vector<exchange::EntryHeader>& entries);

// One page of the entries that query picks (SearchPage.h), ordered by name as ListEntries orders
// them; next receives the cursor of the following page, empty after the last page.
// FO_ERROR_BAD_ARGUMENT for any other order than by name, ascending.
FO_STATUS SearchEntries(const exchange::SearchQuery& query, std::vector<exchange::EntryHeader>& entries,
                        std::string& next);

// The account of name. FO_ERROR_NOT_FOUND when there is none, FO_ERROR_BAD_NAME for an invalid
// name, FO_ERROR_EXCHANGE_IO when its file cannot be read or is not an account file.
FO_STATUS FindAccount(const char* name, exchange::AccountRecord& account);

// Creates the account. FO_ERROR_NAME_TAKEN when an account of that name exists (of two programs
// creating one name at once, one wins).
FO_STATUS CreateAccount(const exchange::AccountRecord& account);

// Writes account over the account file of its name in one step (an upgrade of its hash).
FO_STATUS ReplaceAccount(const exchange::AccountRecord& account);

} // namespace orvfftp
