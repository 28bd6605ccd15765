#include "Receiving.h"

#include "ArchiveSettings.h"
#include "FileCalls.h"
#include "GameFolder.h"
#include "InfoFile.h"
#include "OrvZipFile.h"
#include "ProgramState.h"
#include "ReceivedArchive.h"
#include "ResultCodes.h"
#include "StagedInstall.h"
#include "TransferCalls.h"
#include "Win32Owners.h"

#include <vector>

namespace {

constexpr const char* kReplaceCaption = "File was not copied.";

// The whole file at path; false when it cannot be read whole or is larger than
// kInfoFileSizeLimit.
bool ReadWholeFile(const char* path, std::vector<uint8_t>& bytes) {
    FileHandle file(
        files::Create(path, GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL));
    return file.IsValid() && files::ReadWhole(file.Get(), kInfoFileSizeLimit, bytes);
}

} // namespace

MetaDataRef ReadInfoFile(const char* path) {
    std::vector<uint8_t> bytes;
    if (!ReadWholeFile(path, bytes))
        return MetaDataRef();
    const uint8_t* raw = InfoFileRawRecord(bytes.data(), bytes.size());
    if (raw == nullptr)
        return MetaDataRef();
    FFTP_META made = CallFFTP_NewMetaDataRaw(raw);
    std::vector<uint8_t>().swap(bytes);
    if (made == 0)
        return MetaDataRef();
    MetaDataRef record = MetaDataRef::CopyOf(made);
    CallFFTP_ReleaseMetaData(made);
    return record;
}

int InstallReceivedFile(FileKind kind, const char* archivePath) {
    OrvZipFile zip(archivePath, OZF_MODE_READ);
    // A file that is not a readable archive installs nothing, which is no success.
    if (!zip.IsOpen() || zip.GetLastError() != OZF_ERROR_NONE)
        return RESULT_NOT_WRITTEN;

    // What the archive holds is checked whole before anything is asked or written.
    ReceivedArchiveCheck check(KindInfo(kind), ozf::ReadArchiveLimits());
    unsigned long count = zip.GetNumFiles();
    for (unsigned long i = 0; i < count; ++i) {
        if (!check.Add(zip.GetFileName(i), zip.GetFileSize(i)))
            break;
    }
    if (check.Fault() != ReceivedFault::None) {
        char text[512];
        check.Describe(text, sizeof text);
        MessageBoxA(MainWindow(), text, kReplaceCaption, MB_OK);
        return RESULT_REFUSED;
    }

    char gameFolder[kGameFolderCapacity];
    CopyGameFolder(gameFolder);
    char folder[kKindFolderCapacity];
    if (!BuildKindFolder(gameFolder, kind, folder, sizeof folder))
        return RESULT_NOT_WRITTEN;

    // What an install that a crash cut short left in any kind's folder is finished first.
    for (const FileKindInfo& other : kFileKinds) {
        char otherFolder[kKindFolderCapacity];
        if (BuildKindFolder(gameFolder, other.kind, otherFolder, sizeof otherFolder))
            RecoverUnfinishedInstalls(otherFolder);
    }

    if (CallFO_FileExists(folder) != 0 &&
        MessageBoxA(MainWindow(), KindInfo(kind).replaceQuery, kReplaceCaption, MB_YESNO) == IDNO)
        return RESULT_DECLINED;

    return InstallAllOrNothing(zip, folder) ? RESULT_INSTALLED : RESULT_NOT_WRITTEN;
}
