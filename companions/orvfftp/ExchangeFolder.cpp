/*
 * Keeps archives and accounts as files in two sub-folders of one exchange folder, which is worked
 * out again and created if missing on each call. An entry file is a header followed directly by
 * the archive, and its total length must match what the header declares. Reads go through
 * ReadEntryHeader, which checks the header before anything is handed out; writes go through
 * WriteFileAtomically, whose final rename decides who gets a name. Listing reads the header of
 * each entry file, and searching picks a page from that list. No state is kept between calls, and
 * results reach the caller's variables only on success.
 */
#include "ExchangeFolder.h"

#include "BoundedText.h"
#include "FileCalls.h"
#include "MetaDataKeys.h"
#include "OzfNames.h"
#include "TemporaryFile.h"

#include <shlobj.h>
#include <zlib.h>

#include <algorithm>
#include <memory>
#include <new>

namespace orvfftp {

namespace {

// Starts with a backslash because it is appended straight to the common application data path.
constexpr char kDefaultExchangeBelowCommonData[] = "\\Orv\\Trazzle\\Exchange";

// The exchange folder itself: the setting, else the default below the common application data.
bool ExchangeRoot(std::string& root) {
    char path[MAX_PATH] = {};
    if (!ReadExchangeSetting(path, sizeof path)) {
        if (FAILED(SHGetFolderPathA(nullptr, CSIDL_COMMON_APPDATA | CSIDL_FLAG_CREATE, nullptr, 0,
                                    path)) ||
            !AppendText(path, sizeof path, kDefaultExchangeBelowCommonData))
            return false;
    }
    size_t length = BoundedLength(path, sizeof path);
    while (length > 3 && path[length - 1] == '\\')
        path[--length] = '\0';
    // Below a drive's root (X:\...) or on a share (\\server\share...): never a path that each
    // program would take from its own current folder.
    const bool onDrive = length >= 3 && path[1] == ':' && path[2] == '\\';
    const bool onShare = length >= 3 && path[0] == '\\' && path[1] == '\\';
    if (!(onDrive || onShare) || !ozf::IsFullPath(path) || length > kMaxExchangeFolderLength)
        return false;
    root.assign(path, length);
    return true;
}

bool IsFolder(const char* path) {
    DWORD attributes = GetFileAttributesA(path);
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// Creates folder and every missing folder above it.
bool MakeFolders(const std::string& folder) {
    if (IsFolder(folder.c_str()))
        return true;
    size_t slash = folder.find_last_of('\\');
    if (slash == std::string::npos || slash < 3)
        return false; // a drive's root or a share is never made
    // Works upwards until it meets a folder that exists, then creates the missing ones from the
    // top down as the calls return.
    if (!MakeFolders(folder.substr(0, slash)))
        return false;
    // Another program may make it at the same moment: that is as good.
    return files::CreateFolder(folder.c_str()) || IsFolder(folder.c_str());
}

// Adds each chunk copied to the CRC it points at.
bool AddToCrc(void* context, const void* bytes, DWORD size) {
    // Carries the running CRC from chunk to chunk through context; answering true lets the copy go
    // on.
    uLong* crc = static_cast<uLong*>(context);
    *crc = crc32(*crc, static_cast<const Bytef*>(bytes), size);
    return true;
}

// Copies the whole file source to target after the header, then writes its size and CRC into the
// header (at offsets 8 and 12). False when source ends early or grows while it is read.
bool CopyArchiveBody(HANDLE source, uint32_t size, HANDLE target) {
    // The starting value zlib gives for a CRC over no bytes, which is also the result for an empty
    // archive.
    uLong crc = crc32(0, nullptr, 0);
    uint64_t done = 0;
    // One byte more than its size is asked for, so that a source that grew is seen.
    if (files::CopyRest(source, target, uint64_t{size} + 1, &done, AddToCrc, &crc) !=
            files::CopyEnd::Done ||
        done != size)
        return false;
    // Both numbers are stored lowest byte first, whatever the machine's own order: a size of
    // 0x00012345 becomes 45 23 01 00.
    uint8_t sizeAndCrc[8];
    for (int i = 0; i < 4; ++i) {
        sizeAndCrc[i] = static_cast<uint8_t>(size >> (8 * i));
        sizeAndCrc[4 + i] = static_cast<uint8_t>(crc >> (8 * i));
    }
    // The header was written before the archive was read, so its CRC could not be known then.
    // Seeking back to offset 8 overwrites these eight bytes in place and leaves the rest of the
    // header as it was.
    return SetFilePointer(target, 8, nullptr, FILE_BEGIN) == 8 &&
           files::WriteWhole(target, sizeAndCrc, sizeof sizeAndCrc);
}

// Compares in 64 bits, because a header plus an archive of nearly 4 GiB would overflow 32. A file
// cut short and a file with extra bytes at its end are both refused.
bool IsWholeEntry(HANDLE file, size_t headerLength, uint32_t archiveSize) {
    LARGE_INTEGER size;
    return GetFileSizeEx(file, &size) &&
           static_cast<unsigned long long>(size.QuadPart) ==
               static_cast<unsigned long long>(headerLength) + archiveSize;
}

std::string EntryPath(const std::string& folder, const char* name) {
    return folder + "\\" + exchange::EntryFileName(name);
}

} // namespace

bool ReadExchangeSetting(char* text, size_t cap) {
    RegistryKey key;
    return key.OpenForReading(HKEY_LOCAL_MACHINE, kExchangeKey) &&
           key.ReadText(kExchangeValue, text, cap);
}

FO_STATUS ExchangeFolder(ExchangeSubfolder which, std::string& folder) {
    std::string root;
    if (!ExchangeRoot(root))
        return FO_ERROR_EXCHANGE_IO;
    std::string path = root + (which == ExchangeSubfolder::Accounts ? "\\Accounts" : "\\Files");
    if (!MakeFolders(path))
        return FO_ERROR_EXCHANGE_IO;
    // Swapped in only after the folders exist, so that a failure leaves the caller's string alone.
    folder.swap(path);
    return FO_OK;
}

FO_STATUS WriteFileAtomically(const std::string& folder, const std::string& name, bool replace,
                              const std::function<bool(HANDLE)>& write) {
    // Held from its making to its naming: a killed upload leaves no file behind.
    HeldTemporaryFile temp;
    if (!temp.Create(folder.c_str(), kTemporaryPrefix))
        return FO_ERROR_EXCHANGE_IO;
    // Flushed before the rename, so that the final name is not given to data that still waits in
    // the system's cache.
    if (!write(temp.Handle()) || !files::Flush(temp.Handle()))
        return FO_ERROR_EXCHANGE_IO;
    if (temp.Commit((folder + "\\" + name).c_str(), replace))
        return FO_OK;
    const DWORD moved = GetLastError();
    // Only a creation can answer that the name is taken; when replacing, the same system errors
    // count as an ordinary failure.
    return !replace && (moved == ERROR_ALREADY_EXISTS || moved == ERROR_FILE_EXISTS)
               ? FO_ERROR_NAME_TAKEN
               : FO_ERROR_EXCHANGE_IO;
}

FO_STATUS ReadEntryHeader(const std::string& path, exchange::EntryHeader& header, FileHandle* file) {
    // Shared for deleting, so that an update may replace the entry while it is read.
    FileHandle opened(files::Create(path.c_str(), GENERIC_READ,
                                    FILE_SHARE_READ | FILE_SHARE_DELETE, OPEN_EXISTING,
                                    FILE_ATTRIBUTE_NORMAL));
    if (!opened.IsValid()) {
        DWORD error = GetLastError();
        return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND
                   ? FO_ERROR_NOT_FOUND
                   : FO_ERROR_EXCHANGE_IO;
    }
    // The header is read in two steps: a prefix of fixed size that declares the whole length, then
    // the remainder into the same buffer, so that the parser sees one unbroken header.
    uint8_t prefix[exchange::kEntryPrefixSize];
    if (!files::ReadExactly(opened.Get(), prefix, sizeof prefix))
        return FO_ERROR_EXCHANGE_IO;
    // A declared length of 0 means that the prefix was not accepted.
    size_t length = exchange::EntryHeaderDeclaredLength(prefix);
    if (length == 0)
        return FO_ERROR_EXCHANGE_IO;
    std::vector<uint8_t> bytes;
    try {
        bytes.assign(prefix, prefix + sizeof prefix);
        bytes.resize(length);
    } catch (const std::bad_alloc&) {
        return FO_ERROR_EXCHANGE_IO;
    }
    exchange::EntryHeader read;
    // Exactly the header's bytes are read and asking for the file's size does not move the
    // position, so the handle ends up at the first byte of the archive, where CopyStoredArchive
    // goes on reading.
    if (!files::ReadExactly(opened.Get(), bytes.data() + sizeof prefix, length - sizeof prefix) ||
        !exchange::ParseEntryHeader(bytes.data(), bytes.size(), read) ||
        !IsWholeEntry(opened.Get(), length, read.archiveSize))
        return FO_ERROR_EXCHANGE_IO;
    header = std::move(read);
    if (file != nullptr)
        *file = std::move(opened);
    return FO_OK;
}

FO_STATUS LookUpEntry(const char* name, exchange::EntryHeader& header, FileHandle* file) {
    // Checked before the name becomes part of a path.
    if (!exchange::IsValidExchangeName(name))
        return FO_ERROR_BAD_NAME;
    std::string folder;
    FO_STATUS status = ExchangeFolder(ExchangeSubfolder::Files, folder);
    return status != FO_OK ? status : ReadEntryHeader(EntryPath(folder, name), header, file);
}

FO_STATUS StoreEntry(const char* owner, const char* name, const exchange::MetaDataRecord& record,
                     const char* archivePath, bool replace) {
    if (!exchange::IsValidExchangeName(name))
        return FO_ERROR_BAD_NAME;
    if (archivePath == nullptr)
        return FO_ERROR_BAD_ARGUMENT;
    std::string folder;
    FO_STATUS status = ExchangeFolder(ExchangeSubfolder::Files, folder);
    if (status != FO_OK)
        return status;

    exchange::EntryHeader header;
    header.owner = owner != nullptr ? owner : "";
    header.name = name;
    // An update needs a readable entry of the same owner. Its stored owner and name are taken
    // over, so an update sent as "BOB" for an entry of "Bob" leaves "Bob" in the header.
    if (replace) {
        exchange::EntryHeader stored;
        status = ReadEntryHeader(EntryPath(folder, name), stored, nullptr);
        if (status != FO_OK)
            return status;
        if (!EqualsNoCase(stored.owner.c_str(), header.owner.c_str()))
            return FO_ERROR_NOT_OWNER;
        header.owner = stored.owner;
        header.name = stored.name;
    } else {
        // A name is taken by any file under it, whole or not; a look that fails is no answer.
        exchange::EntryHeader stored;
        const std::string path = EntryPath(folder, name);
        // This look only spares copying an archive for a name already in use. Another program may
        // still take the name afterwards; the rename without replace in WriteFileAtomically then
        // answers FO_ERROR_NAME_TAKEN.
        status = ReadEntryHeader(path, stored, nullptr);
        if (status == FO_OK ||
            (status == FO_ERROR_EXCHANGE_IO &&
             GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES))
            return FO_ERROR_NAME_TAKEN;
        if (status != FO_ERROR_NOT_FOUND)
            return status;
    }
    if (!exchange::CopyStoredKeys(record, header.record))
        return FO_ERROR_EXCHANGE_IO;

    // Shared for reading only, so that no other program can open the archive for writing while it
    // is measured and copied.
    FileHandle source(files::Create(archivePath, GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING,
                                    FILE_ATTRIBUTE_NORMAL));
    LARGE_INTEGER size;
    // The header holds the size in 32 bits: 4,294,967,295 bytes still fit, one more is refused
    // before the cast below could cut it off.
    if (!source.IsValid() || !GetFileSizeEx(source.Get(), &size) || size.QuadPart > 0xFFFFFFFF)
        return FO_ERROR_SOURCE_UNREADABLE;
    header.archiveSize = static_cast<uint32_t>(size.QuadPart);
    std::vector<uint8_t> bytes;
    if (!exchange::EncodeEntryHeader(header, bytes))
        return FO_ERROR_BAD_ARGUMENT;

    // The callback can only answer true or false, and WriteFileAtomically turns false into
    // FO_ERROR_EXCHANGE_IO. This flag tells the step that copies the archive apart from the one
    // that writes the header.
    bool sourceFailed = false;
    status = WriteFileAtomically(folder, exchange::EntryFileName(name), replace, [&](HANDLE target) {
        if (!files::WriteWhole(target, bytes.data(), bytes.size()))
            return false;
        sourceFailed = !CopyArchiveBody(source.Get(), header.archiveSize, target);
        return !sourceFailed;
    });
    return status == FO_ERROR_EXCHANGE_IO && sourceFailed ? FO_ERROR_SOURCE_UNREADABLE : status;
}

FO_STATUS CopyStoredArchive(const char* name, const char* destPath, FO_PROGRESS_PROC progress,
                            void* context) {
    if (destPath == nullptr || destPath[0] == '\0')
        return FO_ERROR_BAD_ARGUMENT;
    exchange::EntryHeader header;
    FileHandle source;
    // Comes before the target is created, because CREATE_ALWAYS empties an existing file: an
    // unknown name must not cost the caller the old one.
    FO_STATUS status = LookUpEntry(name, header, &source);
    if (status != FO_OK)
        return status;
    FileHandle target(files::Create(destPath, GENERIC_WRITE, 0, CREATE_ALWAYS,
                                    FILE_ATTRIBUTE_NORMAL));
    if (!target.IsValid())
        return FO_ERROR_TARGET_UNWRITABLE;
    // The CRC and the progress after each chunk; the progress may cancel.
    struct Copying {
        uLong crc;
        uint32_t done;
        uint32_t total;
        FO_PROGRESS_PROC progress;
        void* context;
    } copying{crc32(0, nullptr, 0), 0, header.archiveSize, progress, context};
    auto chunkCopied = [](void* state, const void* bytes, DWORD size) {
        Copying& c = *static_cast<Copying*>(state);
        c.crc = crc32(c.crc, static_cast<const Bytef*>(bytes), size);
        // Counts up to the archive's size, which fits in 32 bits, so it cannot overflow. An
        // archive of 150 bytes copied as 100 and 50 reports 100 of 150, then 150 of 150.
        c.done += size;
        return c.progress == nullptr || c.progress(c.context, c.done, c.total) != 0;
    };
    uint64_t copied = 0;
    switch (files::CopyRest(source.Get(), target.Get(), header.archiveSize, &copied, chunkCopied,
                            &copying)) {
    case files::CopyEnd::Done:
        // A full byte count is not enough: the CRC also has to match the one stored with the
        // entry, which catches bytes changed since then.
        status = copied == header.archiveSize && copying.crc == header.archiveCrc
                     ? FO_OK
                     : FO_ERROR_EXCHANGE_IO;
        break;
    case files::CopyEnd::WriteFailed:
        status = FO_ERROR_TARGET_UNWRITABLE;
        break;
    case files::CopyEnd::Stopped:
        status = FO_ERROR_TRANSFER_CANCELLED;
        break;
    case files::CopyEnd::NoMemory:
    case files::CopyEnd::ReadFailed:
        status = FO_ERROR_EXCHANGE_IO;
        break;
    }
    // Closed before the delete, because the handle was opened without sharing and would block it.
    target.Close();
    if (status != FO_OK)
        files::Delete(destPath);
    return status;
}

FO_STATUS ListEntries(const char* dataType, std::vector<exchange::EntryHeader>& entries) {
    std::string folder;
    FO_STATUS status = ExchangeFolder(ExchangeSubfolder::Files, folder);
    if (status != FO_OK)
        return status;
    std::vector<std::string> files;
    WIN32_FIND_DATAA data;
    FindHandle find(FindFirstFileA((folder + "\\*" + exchange::kEntryExtension).c_str(), &data));
    // A folder without entries gives no valid search handle; the result is then an empty list and
    // FO_OK.
    if (find.IsValid()) {
        do {
            if (!(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
                files.emplace_back(data.cFileName);
        } while (FindNextFileA(find.Get(), &data));
    }
    // The file system promises no particular order, and SearchEntries relies on this one for its
    // pages.
    std::sort(files.begin(), files.end());
    std::vector<exchange::EntryHeader> found;
    for (const std::string& file : files) {
        exchange::EntryHeader header;
        // The name in the header must lead back to this very file name. An entry file copied by
        // hand under another name is therefore skipped, and one that cannot be read does not stop
        // the listing.
        if (ReadEntryHeader(folder + "\\" + file, header, nullptr) != FO_OK ||
            exchange::EntryFileName(header.name.c_str()) != file)
            continue;
        // An entry without a data type is listed only when no type is asked for.
        const exchange::MetaDataEntry* type = header.record.Find(kDataTypeKey);
        if (dataType == nullptr || dataType[0] == '\0' ||
            (type != nullptr && EqualsNoCase(type->Text(), dataType)))
            found.push_back(std::move(header));
    }
    entries.swap(found);
    return FO_OK;
}

FO_STATUS SearchEntries(const exchange::SearchQuery& query, std::vector<exchange::EntryHeader>& entries,
                        std::string& next) {
    if (!query.ByName())
        return FO_ERROR_BAD_ARGUMENT; // a folder keeps its files in the order of their names
    // Already filtered by data type, so only the paging is left to do here.
    std::vector<exchange::EntryHeader> all;
    FO_STATUS status = ListEntries(query.dataType.c_str(), all);
    if (status != FO_OK)
        return status;
    // Gives a view into the header's own record, ending at the first zero byte or at the entry's
    // size, so a value without a terminator is not read past its end. A missing key gives an empty
    // view.
    auto text = [](const exchange::EntryHeader& header, const char* key) {
        const exchange::MetaDataEntry* entry = header.record.Find(key);
        return entry != nullptr
                   ? std::string_view(entry->Text(), strnlen(entry->Text(), entry->Size()))
                   : std::string_view();
    };
    std::vector<exchange::SearchItem> items;
    items.reserve(all.size());
    // Built in the order of all, because SearchPageOf answers with positions that are used as
    // indexes into all.
    for (const exchange::EntryHeader& header : all)
        items.push_back({exchange::EntryFileName(header.name.c_str()), header.name,
                         text(header, kAuthorNameKey), text(header, kDescriptionKey),
                         text(header, kOrigKey)});
    std::string following;
    std::vector<size_t> page = exchange::SearchPageOf(items, query, following);
    std::vector<exchange::EntryHeader> picked;
    picked.reserve(page.size());
    // The headers are moved out only now: the views made above point into their records and had to
    // stay valid while the page was chosen.
    for (size_t i : page)
        picked.push_back(std::move(all[i]));
    entries.swap(picked);
    next.swap(following);
    return FO_OK;
}

FO_STATUS FindAccount(const char* name, exchange::AccountRecord& account) {
    if (!exchange::IsValidAccountName(name))
        return FO_ERROR_BAD_NAME;
    std::string folder;
    FO_STATUS status = ExchangeFolder(ExchangeSubfolder::Accounts, folder);
    if (status != FO_OK)
        return status;
    std::string path = folder + "\\" + exchange::AccountFileName(name);
    FileHandle file(files::Create(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE,
                                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL));
    if (!file.IsValid()) {
        DWORD error = GetLastError();
        return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND
                   ? FO_ERROR_NOT_FOUND
                   : FO_ERROR_EXCHANGE_IO;
    }
    std::string text;
    exchange::AccountRecord parsed;
    // The size limit keeps an oversized file from being loaded. The name inside must match the one
    // asked for, so a file copied over another account's file name is refused instead of being
    // taken for that account.
    if (!files::ReadWhole(file.Get(), exchange::kMaxAccountFileSize, text) ||
        !exchange::ParseAccountFile(text.data(), text.size(), parsed) ||
        !EqualsNoCase(parsed.name.c_str(), name))
        return FO_ERROR_EXCHANGE_IO;
    account = parsed;
    return FO_OK;
}

namespace {

// The record is turned into text before any folder is touched; an empty text means it could not be
// formatted and is answered as a bad name.
FO_STATUS WriteAccount(const exchange::AccountRecord& account, bool replace) {
    std::string text = exchange::FormatAccountFile(account);
    if (text.empty())
        return FO_ERROR_BAD_NAME;
    std::string folder;
    FO_STATUS status = ExchangeFolder(ExchangeSubfolder::Accounts, folder);
    if (status != FO_OK)
        return status;
    return WriteFileAtomically(
        folder, exchange::AccountFileName(account.name.c_str()), replace,
        [&](HANDLE file) { return files::WriteWhole(file, text.data(), text.size()); });
}

} // namespace

// Does not look for an existing account first: the rename without replace is the check, which
// leaves no gap between looking and creating.
FO_STATUS CreateAccount(const exchange::AccountRecord& account) {
    return WriteAccount(account, false);
}

FO_STATUS ReplaceAccount(const exchange::AccountRecord& account) {
    return WriteAccount(account, true);
}

} // namespace orvfftp
