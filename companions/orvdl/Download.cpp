#include "Download.h"

#include "ArchiveCheck.h"
#include "ArchiveSettings.h"
#include "BoundedText.h"
#include "DownloadFolder.h"
#include "FileCalls.h"
#include "HandOver.h"
#include "InstalledStore.h"
#include "ListColumns.h"
#include "LocalNames.h"
#include "MappedFile.h"
#include "MetaDataKeys.h"
#include "MetaDataRecord.h"
#include "ProgressWindow.h"
#include "ReceiverReceipt.h"
#include "Registrations.h"
#include "Sha256.h"
#include "TemporaryFile.h"
#include "Win32Owners.h"

#include <cstring>
#include <string>
#include <vector>

using orvdl::MakeReport;
using orvdl::Outcome;
using orvdl::Report;

namespace {

// Room for a path handed to the receiving program, whose path buffers hold 255 characters.
constexpr size_t kHandedPathCapacity = 256;
constexpr size_t kDataTypeCapacity = orvfftp::kMaxDataTypeNameLength + 1;

constexpr char kTemporaryFilePrefix[] = "odl";
// A downloaded file is put in place whole, replacing what is there.
constexpr DWORD kPutInPlace = MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH;

bool WriteWholeFile(const char* path, const std::vector<uint8_t>& bytes) {
    FileHandle file(CreateFileA(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                FILE_ATTRIBUTE_NORMAL, nullptr));
    return file.IsValid() && files::WriteWhole(file.Get(), bytes.data(), bytes.size()) &&
           FlushFileBuffers(file.Get());
}

Report FolderReport(DownloadFolderStatus status, const char* folder) {
    switch (status) {
    case DownloadFolderStatus::Ready:
        break;
    case DownloadFolderStatus::Unusable:
        return MakeReport(Outcome::FolderUnusable, folder);
    case DownloadFolderStatus::NotCreated:
        return MakeReport(Outcome::FolderNotCreated, folder);
    case DownloadFolderStatus::NotFullPath:
        return MakeReport(Outcome::FolderNotFullPath, folder);
    }
    return MakeReport(Outcome::Done);
}

// The information file's bytes for the record; false when its raw form cannot be had.
bool InfoFileOf(const TransferLibrary& library, FFTP_META record, std::vector<uint8_t>& info) {
    uint32_t size = library.CallFFTP_GetRawMetaDataSize(record);
    if (size == 0 || size > exchange::kMaxRawMetaDataLength)
        return false;
    std::vector<uint8_t> raw(size);
    return library.CallFFTP_GetRawMetaDataCopy(record, raw.data(), size) == FO_OK &&
           orvdl::BuildInfoFile(raw.data(), raw.size(), info);
}

// Checks the downloaded archive at path, letting the progress window work between members; a
// good one's digest ("sha256:<hex>") goes to digest (empty when the system cannot compute it).
ozf::ArchiveCheckResult CheckDownloaded(const char* path, ProgressWindow& progress,
                                          std::string& digest) {
    MappedFile mapped;
    if (!mapped.Open(path)) {
        ozf::ArchiveCheckResult unreadable;
        unreadable.status = ozf::ArchiveCheckStatus::NotAnArchive;
        return unreadable;
    }
    ozf::MemoryByteSource records(mapped.Bytes(), mapped.Size());
    ozf::MemoryByteSource data(mapped.Bytes(), mapped.Size());
    ozf::ArchiveCheckResult checked =
        ozf::CheckArchive(records, data, ozf::ReadArchiveLimits(),
                            ProgressWindow::KeepGoing, &progress);
    if (checked.status == ozf::ArchiveCheckStatus::Good)
        digest = orvfftp::DigestTextOf(mapped.Bytes(), mapped.Size());
    return checked;
}

// Shows what the record describes and asks whether to download and install it.
bool PlayerConsents(const TransferLibrary& library, FFTP_META record, HWND owner) {
    const char* values[orvdl::kListColumnCount];
    for (size_t i = 0; i < orvdl::kListColumnCount; ++i)
        values[i] = orvdl::kListColumns[i].key != nullptr
                        ? library.CallFFTP_GetMetaDataValue(record, orvdl::kListColumns[i].key, 0)
                        : nullptr;
    char question[2048];
    orvdl::FormatConsentQuestion(values, question, sizeof question);
    return MessageBoxA(owner, question, orvdl::kCaption,
                       MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2) == IDYES;
}

// Starts the registered program and waits for its end, the progress window working meanwhile
// (its Cancel no longer counts: the files are the program's now). False when it could not be
// started; exitCode is then not set. A request to quit ends the wait with STILL_ACTIVE.
bool RunProgram(const DataTypeRegistration& registration, const char* archive, const char* info,
                ProgressWindow& progress, DWORD& exitCode) {
    std::string line;
    if (!orvdl::BuildProgramCommandLine(registration.program, registration.command, archive, info,
                                        line))
        return false;
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process = {};
    // The registered program by its full path, never through a shell or the search path.
    if (!CreateProcessA(registration.program, line.data(), nullptr, nullptr, FALSE, 0, nullptr,
                        nullptr, &startup, &process))
        return false;
    StartedProcess started(process);
    progress.EndCancel();
    HANDLE ended = started.process.Get();
    while (MsgWaitForMultipleObjects(1, &ended, FALSE, INFINITE, QS_ALLINPUT) ==
           WAIT_OBJECT_0 + 1) {
        progress.Pump();
        if (progress.QuitAsked())
            break;
    }
    if (!GetExitCodeProcess(ended, &exitCode))
        exitCode = STILL_ACTIVE;
    return true;
}

// DownloadArchive and DownloadArchiveVersion: the newest version of name when digest is null,
// else its kept version of that digest.
Report Download(const TransferLibrary& library, FO_OBJECT object, HINSTANCE instance, HWND owner,
                const char* name, const char* digest, bool askFirst) {
    char local[orvdl::kLocalNameCapacity];
    if (orvdl::MakeLocalFileName(name, local, sizeof local) == orvdl::LocalNameResult::Refused)
        return MakeReport(Outcome::BadName, name);

    char folder[MAX_PATH];
    DownloadFolderStatus folderStatus = PrepareDownloadFolder(folder, sizeof folder);
    if (folderStatus != DownloadFolderStatus::Ready)
        return FolderReport(folderStatus, folder);
    char archivePath[kHandedPathCapacity];
    char infoPath[kHandedPathCapacity];
    // A drive's root ("D:\") already ends in its backslash.
    bool rooted = folder[0] != '\0' && folder[std::strlen(folder) - 1] == '\\';
    if (!CopyText(archivePath, sizeof archivePath, folder) ||
        !AppendText(archivePath, sizeof archivePath, rooted ? "" : "\\") ||
        !AppendText(archivePath, sizeof archivePath, local) ||
        !CopyText(infoPath, sizeof infoPath, archivePath) ||
        !AppendText(infoPath, sizeof infoPath, orvdl::kInfoExtension))
        return MakeReport(Outcome::PathTooLong, name, folder);
    if (!orvdl::CanCarryPath(archivePath) || !orvdl::CanCarryPath(infoPath))
        return MakeReport(Outcome::FolderUnusable, folder);

    RecordHandle record(library);
    FO_STATUS status = library.CallFO_GetMetaData(object, name, record.Receive());
    if (status == FO_ERROR_NOT_FOUND || (status == FO_OK && record.Get() == 0))
        return MakeReport(Outcome::NotFound, name);
    if (status != FO_OK)
        return MakeReport(Outcome::LookUpFailed, name, library.StatusText(object, status));

    char dataType[kDataTypeCapacity];
    const char* value = library.CallFFTP_GetMetaDataValue(record.Get(), kDataTypeKey, 0);
    // Cut, the name could be another data type's: a name too long for one is registered nowhere.
    const bool whole = CopyText(dataType, sizeof dataType, value);
    DataTypeRegistration registration;
    if (!whole || !FindRegistration(dataType, registration))
        return MakeReport(Outcome::NotRegistered, name, dataType);
    if (askFirst && !PlayerConsents(library, record.Get(), owner))
        return MakeReport(Outcome::Declined, name);
    std::vector<uint8_t> info;
    if (!InfoFileOf(library, record.Get(), info))
        return MakeReport(Outcome::LookUpFailed, name,
                          library.StatusText(object, FO_ERROR_BAD_ARGUMENT));

    ProgressWindow progress(instance, owner);
    std::string text = std::string("Downloading \"") + name + "\"...";
    progress.SetText(text.c_str());
    TemporaryFile archiveTemp;
    TemporaryFile infoTemp;
    if (!archiveTemp.Create(folder, kTemporaryFilePrefix) ||
        !infoTemp.Create(folder, kTemporaryFilePrefix))
        return MakeReport(Outcome::NotSaved, name, folder);
    status = digest != nullptr
                 ? library.CallFO_GetFileVersion(object, name, digest, archiveTemp.Path(),
                                                 ProgressWindow::OnProgress, &progress)
                 : library.CallFO_GetFile(object, name, archiveTemp.Path(),
                                          ProgressWindow::OnProgress, &progress);
    if (progress.Cancelled() || status == FO_ERROR_TRANSFER_CANCELLED)
        return MakeReport(Outcome::Cancelled, name);
    if (status == FO_ERROR_NOT_FOUND)
        return MakeReport(Outcome::NotFound, name);
    if (status != FO_OK)
        return MakeReport(Outcome::TransferFailed, name, library.StatusText(object, status));

    text = std::string("Checking \"") + name + "\"...";
    progress.SetText(text.c_str());
    std::string checkedDigest;
    ozf::ArchiveCheckResult checked =
        CheckDownloaded(archiveTemp.Path(), progress, checkedDigest);
    if (checked.status == ozf::ArchiveCheckStatus::Stopped)
        return MakeReport(Outcome::Cancelled, name);
    if (checked.status != ozf::ArchiveCheckStatus::Good) {
        char fault[512];
        ozf::DescribeArchiveFault(checked, fault, sizeof fault);
        return MakeReport(Outcome::Damaged, name, fault);
    }
    if (!WriteWholeFile(infoTemp.Path(), info))
        return MakeReport(Outcome::NotSaved, name, folder);
    // The last moment a Cancel still counts: from here on the files are put in place.
    if (!progress.Pump())
        return MakeReport(Outcome::Cancelled, name);
    if (!archiveTemp.MoveTo(archivePath, kPutInPlace))
        return MakeReport(Outcome::NotSaved, name, folder);
    if (!infoTemp.MoveTo(infoPath, kPutInPlace)) {
        DeleteFileA(archivePath);
        return MakeReport(Outcome::NotSaved, name, folder);
    }
    text = std::string("Installing \"") + name + "\"...";
    progress.SetText(text.c_str());
    DWORD exitCode = 0;
    if (!RunProgram(registration, archivePath, infoPath, progress, exitCode)) {
        // Nobody will take the files: they do not stay behind.
        DeleteFileA(infoPath);
        DeleteFileA(archivePath);
        return MakeReport(Outcome::StartFailed, name, registration.program);
    }
    // The receiver's receipt, when it left one, says what became of the file; its exit code
    // otherwise.
    unsigned long outcome = exitCode;
    orvdl::Receipt receipt = orvdl::ReceiptOf(exitCode);
    {
        const std::string receiptPath = receipt::PathFor(infoPath);
        FileHandle file(CreateFileA(receiptPath.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
        std::string bytes;
        if (file.IsValid() && files::ReadWhole(file.Get(), receipt::kMaxBytes, bytes)) {
            if (std::optional<unsigned long> result = receipt::Parse(bytes.data(), bytes.size())) {
                outcome = *result;
                receipt = orvdl::ReceiptOfResult(*result);
            }
        }
        file.Close();
        DeleteFileA(receiptPath.c_str());
    }
    switch (receipt) {
    case orvdl::Receipt::Installed:
        break;
    case orvdl::Receipt::Kept:
        return MakeReport(Outcome::Kept, name);
    case orvdl::Receipt::NotInstalled:
        return MakeReport(Outcome::NotInstalled, name, std::to_string(outcome).c_str());
    }
    // Installed: what is remembered marks the file in the browser (a failure to remember takes
    // nothing from the download).
    RememberInstalledFile(name, checkedDigest);
    return MakeReport(Outcome::Done);
}

} // namespace

Report DownloadArchive(const TransferLibrary& library, FO_OBJECT object, HINSTANCE instance,
                       HWND owner, const char* name, bool askFirst) {
    return Download(library, object, instance, owner, name, nullptr, askFirst);
}

Report DownloadArchiveVersion(const TransferLibrary& library, FO_OBJECT object,
                              HINSTANCE instance, HWND owner, const char* name,
                              const char* digest) {
    if (digest == nullptr || digest[0] == '\0')
        return MakeReport(Outcome::NotFound, name);
    return Download(library, object, instance, owner, name, digest, false);
}

void ShowReport(HWND owner, const Report& report) {
    if (!orvdl::ShowsBox(report.outcome))
        return;
    char message[2048];
    orvdl::OutcomeMessage(report.outcome, report.subject, report.detail, message, sizeof message);
    UINT icon = orvdl::IsError(report.outcome) ? MB_ICONERROR : MB_ICONINFORMATION;
    MessageBoxA(owner, message, orvdl::kCaption, MB_OK | icon);
}
