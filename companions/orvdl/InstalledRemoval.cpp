/*
 * Undoes an install by checking everything first and deleting afterwards. RemoveInstalledFile
 * matches the kept archive against the remembered digest, finds the kind and the game folder, and
 * sorts the members that kind installs into files still as installed and files changed since.
 * Compare does the sorting by decoding a member to a temporary file and comparing bytes. No
 * installed file is deleted before the player says Yes. After that the installed files go first,
 * then the remembered entry, then the archive and its information file, so a removal cut short can
 * be run again.
 */
#include "InstalledRemoval.h"

#include "Browse.h"
#include "DownloadFolder.h"
#include "FileCalls.h"
#include "FileKindTable.h"
#include "HandOver.h"
#include "InstalledStore.h"
#include "LocalNames.h"
#include "MappedFile.h"
#include "MetaDataKeys.h"
#include "Outcome.h"
#include "OrvZipFile.h"
#include "Removal.h"
#include "RegistryLayout.h"
#include "Sha256.h"
#include "TemporaryFile.h"
#include "Win32Owners.h"

#include <cstring>
#include <vector>

namespace {

constexpr char kTemporaryPrefix[] = "odr";
// The bytes compared at a time of a file installed and the member it came from.
constexpr size_t kCompareChunk = files::kChunkSize;
// The longest information file read: its header and the longest raw record.
constexpr size_t kMaxInfoFileSize = 64 + exchange::kMaxRawMetaDataLength;

using Status = RemovalResult::Status;

RemovalResult Failure(std::string text) {
    return {Status::Failed, std::move(text)};
}

// The system's text for error, without its line end.
std::string SystemText(DWORD error) {
    char text[512] = {};
    // Inserts are ignored because no arguments are passed for placeholders such as %1.
    DWORD length = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                                  nullptr, error, 0, text, sizeof text, nullptr);
    // The full stop goes too, since the text is set in parentheses inside a sentence: "Access is
    // denied.\r\n" becomes "Access is denied".
    while (length > 0 && (text[length - 1] == '\r' || text[length - 1] == '\n' ||
                          text[length - 1] == ' ' || text[length - 1] == '.'))
        text[--length] = '\0';
    // A code the system has no text for still shows its number, for instance "error 12345".
    return length > 0 ? text : "error " + std::to_string(error);
}

// The kind named by the information file at path; null when it cannot be read or names none.
const FileKindRow* KindOfInfoFile(const std::string& path) {
    FileHandle file(CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    std::vector<uint8_t> bytes;
    exchange::MetaDataRecord record;
    if (!file.IsValid() || !files::ReadWhole(file.Get(), kMaxInfoFileSize, bytes) ||
        !orvdl::ReadInfoFile(bytes.data(), bytes.size(), record))
        return nullptr;
    const exchange::MetaDataEntry* type = record.Find(kDataTypeKey);
    if (type == nullptr)
        return nullptr;
    // The value ends at its first null or at its stored size, whichever comes first, so one
    // without a terminator is not read past its end.
    const std::string_view dataType(type->Text(), strnlen(type->Text(), type->Size()));
    for (const FileKindRow& kind : kFileKinds) {
        if (file_kind_checks::SameNoCase(kind.dataType, dataType))
            return &kind;
    }
    return nullptr;
}

// The game folder ("Path" of the game's key), without a trailing backslash; empty when unknown.
std::string GameFolder() {
    char path[MAX_PATH] = {};
    RegistryKey key;
    if (!key.OpenForReading(HKEY_LOCAL_MACHINE, registry::kGameKey) ||
        !key.ReadText(registry::kGamePathValue, path, sizeof path))
        return std::string();
    std::string folder = path;
    while (!folder.empty() && folder.back() == '\\')
        folder.pop_back();
    return folder;
}

// Each result has its own consequence in RemoveInstalledFile: Missing is passed over, AsInstalled
// is put down for deletion, Changed is kept and handed to the question text, and Unreadable stops
// the whole removal.
enum class Found { Missing, AsInstalled, Changed, Unreadable };

// Sharing writes lets the comparison open a file that another program already has open for
// writing; without it the open would fail and the file would count as unreadable.
FileHandle OpenForComparing(const char* path) {
    return FileHandle(CreateFileA(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
}

// Whether the files at a and b, both size bytes long, hold the same bytes; false as well when
// either cannot be read.
bool SameBytes(const char* a, const char* b, unsigned long size, bool& readable) {
    FileHandle first = OpenForComparing(a), second = OpenForComparing(b);
    readable = first.IsValid() && second.IsValid();
    std::vector<char> one(kCompareChunk), other(kCompareChunk);
    // The last round takes only what is left: with chunks of 4 bytes, a size of 10 is compared as
    // 4, 4 and 2. A size of 0 skips the loop, and two files that opened then count as the same.
    for (unsigned long left = size; readable && left > 0;) {
        const size_t chunk = left < kCompareChunk ? left : kCompareChunk;
        readable = files::ReadExactly(first.Get(), one.data(), chunk) &&
                   files::ReadExactly(second.Get(), other.data(), chunk);
        if (readable && std::memcmp(one.data(), other.data(), chunk) != 0)
            return false;
        left -= static_cast<unsigned long>(chunk);
    }
    return readable;
}

// Whether the file at path holds what member index of zip decodes to.
Found Compare(OrvZipFile& zip, unsigned long index, const std::string& path,
              const char* scratchFolder) {
    WIN32_FILE_ATTRIBUTE_DATA data;
    // Only a missing file or folder means there is nothing to remove. Another error, such as
    // denied access, leaves the file's state unknown and must not pass for Missing.
    if (!GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data)) {
        DWORD error = GetLastError();
        return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ? Found::Missing
                                                                              : Found::Unreadable;
    }
    const unsigned long size = zip.GetFileSize(index);
    // The cheap checks come first and spare the decoding: a member of 300 bytes against a file of
    // 301 is Changed at once. The member's size is compared with the low 32 bits, so a nonzero
    // high half already means a different size. A directory of that name counts as Changed and is
    // thus left alone.
    if ((data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) || data.nFileSizeHigh != 0 ||
        data.nFileSizeLow != size)
        return Found::Changed;
    TemporaryFile decoded;
    if (!decoded.Create(scratchFolder, kTemporaryPrefix) ||
        !zip.ExtractFile(zip.GetFileName(index), decoded.Path()))
        return Found::Unreadable;
    bool readable = false;
    const bool same = SameBytes(decoded.Path(), path.c_str(), size, readable);
    // A false from SameBytes means either different bytes or a failed read, so readable has to be
    // asked first.
    return !readable ? Found::Unreadable : same ? Found::AsInstalled : Found::Changed;
}

// Deletes the file at path; one the install wrote read-only (its member's attributes) loses
// that attribute first. False, GetLastError telling why, when it stays.
bool DeleteInstalled(const std::string& path) {
    if (DeleteFileA(path.c_str()))
        return true;
    // Kept at once, because the attribute calls below can overwrite the last error the caller will
    // read.
    const DWORD error = GetLastError();
    const DWORD attributes = GetFileAttributesA(path.c_str());
    if (error == ERROR_ACCESS_DENIED && attributes != INVALID_FILE_ATTRIBUTES &&
        (attributes & FILE_ATTRIBUTE_READONLY) &&
        SetFileAttributesA(path.c_str(), attributes & ~FILE_ATTRIBUTE_READONLY)) {
        if (DeleteFileA(path.c_str()))
            return true;
        const DWORD again = GetLastError();
        // The file stays, so it gets its read-only attribute back; the error of the second delete
        // is saved around this call and set again.
        SetFileAttributesA(path.c_str(), attributes);
        SetLastError(again);
        return false;
    }
    SetLastError(error);
    return false;
}

} // namespace

RemovalResult RemoveInstalledFile(HWND owner, const orvdl::InstalledFile& installed) {
    const std::string shown = orvdl::ShownName(installed.name);
    char local[orvdl::kLocalNameCapacity];
    char prepared[MAX_PATH];
    if (orvdl::MakeLocalFileName(installed.name.c_str(), local, sizeof local) ==
            orvdl::LocalNameResult::Refused ||
        PrepareDownloadFolder(prepared, sizeof prepared) != DownloadFolderStatus::Ready)
        return Failure("The download folder that holds what \"" + shown +
                       "\" installed cannot be had: nothing was removed.");
    std::string folder = prepared;
    // A backslash is added only where the folder lacks one: "C:\Down" gets it, "C:\" does not.
    const std::string archivePath = folder + (folder.back() == '\\' ? "" : "\\") + local;
    const std::string infoPath = archivePath + orvdl::kInfoExtension;

    // The archive kept is the record of what was installed, when it is the one installed.
    const std::string lost = "The archive that installed \"" + shown + "\" (" + archivePath +
                             ") is no longer as it was installed, so what its install wrote is "
                             "not known: nothing was removed.";
    {
        // The block lets the mapping go before the archive is opened as a zip and later deleted;
        // Windows does not delete a file that is still mapped.
        MappedFile mapped;
        if (!mapped.Open(archivePath.c_str()) ||
            orvfftp::DigestTextOf(mapped.Bytes(), mapped.Size()) != installed.digest)
            return Failure(lost);
    }
    const FileKindRow* kind = KindOfInfoFile(infoPath);
    if (kind == nullptr)
        return Failure("The information file " + infoPath + " does not say which kind \"" +
                       shown + "\" is: nothing was removed.");
    const std::string game = GameFolder();
    if (game.empty())
        return Failure("The game's folder is not known (HKEY_LOCAL_MACHINE\\" +
                       std::string(registry::kGameKey) + " \"" + registry::kGamePathValue +
                       "\"): nothing was removed.");
    // No separator is added here or before the member name below, so subFolder has to bring its
    // own backslashes at both ends: "C:\Game", "\Sub\" and "a.dat" would give "C:\Game\Sub\a.dat".
    const std::string kindFolder = game + kind->subFolder;

    OrvZipFile zip;
    if (!zip.Open(archivePath.c_str(), OZF_MODE_READ))
        return Failure(lost);
    // Both lists are complete before the question is asked, so the player decides on the whole
    // removal and an unreadable member is found while the installed files are still untouched.
    std::vector<std::string> remove, changed;
    const unsigned long count = zip.GetNumFiles();
    for (unsigned long i = 0; i < count; ++i) {
        const char* member = zip.GetFileName(i);
        // The receiver installs no other member: no other name is its.
        if (!KindInstalls(*kind, member))
            continue;
        const std::string path = kindFolder + member;
        switch (Compare(zip, i, path, folder.c_str())) {
        case Found::Missing:
            break;
        case Found::AsInstalled:
            remove.push_back(path);
            break;
        case Found::Changed:
            changed.push_back(path);
            break;
        case Found::Unreadable:
            return Failure("The file " + path + " cannot be read to tell whether it is as \"" +
                           shown + "\" installed it: nothing was removed.");
        }
    }
    // Closed here so that the archive is not held open when it is deleted at the end.
    zip.Close();

    // Asked even when no file is left to delete; Yes then only forgets the entry and drops the
    // archive. No is the default button, so a stray Enter removes nothing.
    const std::string question = orvdl::RemovalQuestion(shown, kindFolder, remove.size(), changed);
    if (MessageBoxA(owner, question.c_str(), orvdl::kCaption,
                    MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2) != IDYES)
        return {Status::Declined, std::string()};
    for (const std::string& path : remove) {
        if (DeleteInstalled(path))
            continue;
        const DWORD error = GetLastError();
        // A file that vanished while the question was open is as good as removed. Another error
        // stops here with the entry still remembered: if the second of three files is refused, the
        // first is already gone, and a later run finds it Missing and goes on with the rest.
        if (error != ERROR_FILE_NOT_FOUND)
            return Failure("The file " + path + " could not be removed (" + SystemText(error) +
                           "): \"" + shown + "\" stays installed.");
    }
    // Forgotten before the archive is deleted: if the list cannot be written, the archive and
    // information file are still there for another try.
    if (!ForgetInstalledFile(installed.name))
        return Failure("The files of \"" + shown + "\" were removed, but the list of what is "
                       "installed (" + std::string(orvdl::kInstalledFileName) +
                       " in " + folder + ") could not be written: it stays listed.");
    // The results are not checked, since the entry is already forgotten and a copy left behind
    // does not change the outcome.
    DeleteFileA(infoPath.c_str());
    DeleteFileA(archivePath.c_str());
    return {Status::Removed, orvdl::RemovedText(shown, changed)};
}
