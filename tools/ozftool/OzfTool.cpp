#include "OzfTool.h"

#include "BoundedText.h"
#include "FileCalls.h"
#include "MemberCheck.h"
#include "OrvZipFile.h"
#include "OzfFormat.h"
#include "OzfNames.h"
#include "OzfWin32.h"
#include "TemporaryFile.h"
#include "ToolArgs.h"
#include "ToolFormat.h"
#include "Win32Owners.h"

#include <windows.h>

#include <cinttypes>
#include <cstdio>
#include <cstring>

namespace ozftool {

namespace {

constexpr size_t kPath = ozf::kPathCapacity;

int Fail(const char* subject, const char* reason) {
    char printable[kPath + 32];
    PrintableName(subject, printable, sizeof printable);
    std::fprintf(stderr, "ozftool: %s: %s\n", printable, reason);
    return kExitFailed;
}

// A failure that concerns one member or input file of the archive.
int Fail(const char* archive, const char* item, const char* reason) {
    char line[kPath + 160];
    PrintableName(item, line, kPath + 8);
    AppendTextCut(line, sizeof line, ": "); // a message: cut to fit
    AppendTextCut(line, sizeof line, reason);
    return Fail(archive, line);
}

int FailArchive(const char* archive, OrvZipFile& zip) {
    return Fail(archive, OzfErrorText(zip.GetLastError()));
}

// The full path of path in out (kPath characters); false when the system cannot give one that
// fits.
bool FullPath(const char* path, char* out) {
    DWORD n = GetFullPathNameA(path, static_cast<DWORD>(kPath), out, nullptr);
    return n > 0 && n < kPath;
}

constexpr char kTooLong[] = "the path cannot be resolved or is longer than 259 characters";

uint64_t ToUint64(FILETIME t) {
    return static_cast<uint64_t>(t.dwHighDateTime) << 32 | t.dwLowDateTime;
}

HANDLE OpenShared(const char* path) {
    return files::Create(path, GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING,
                         FILE_ATTRIBUTE_NORMAL | FILE_FLAG_RANDOM_ACCESS);
}

// The size of a file and its last four bytes read as a 32-bit little-endian number (0 for a
// file shorter than four bytes).
bool SizeAndLastFour(const char* path, uint64_t* size, uint32_t* lastFour) {
    FileHandle file(OpenShared(path));
    if (!file.IsValid())
        return false;
    ozf::HandleByteSource source(file.Get());
    return ozf::ReadSizeAndLastFour(source, size, lastFour);
}

// Opens the archive named on the command line for reading at the offset that --offset gives.
// Prints the failure and returns its exit code, or kExitOk; *headerOffset is the offset used.
int OpenForReading(const Arguments& args, const char* fullPath, OrvZipFile& zip,
                   uint32_t* headerOffset) {
    *headerOffset = 0;
    if (args.offset.kind != OffsetKind::None) {
        uint64_t size = 0;
        uint32_t lastFour = 0;
        if (!SizeAndLastFour(fullPath, &size, &lastFour))
            return Fail(args.archive, OzfErrorText(OZF_ERROR_OPEN_FILE));
        if (args.offset.kind == OffsetKind::Auto) {
            *headerOffset = ozf::HeaderOffsetFromEnd(size, lastFour);
        } else if (args.offset.value > size) {
            char reason[128];
            std::snprintf(reason, sizeof reason,
                          "the offset %" PRIu32 " lies beyond the end of the file (%" PRIu64
                          " bytes)",
                          args.offset.value, size);
            return Fail(args.archive, reason);
        } else {
            *headerOffset = args.offset.value;
        }
    }
    zip.SetHeaderOffset(*headerOffset);
    if (!zip.Open(fullPath, OZF_MODE_READ))
        return FailArchive(args.archive, zip);
    return kExitOk;
}

// Puts a finished copy named after its target (TemporaryFile::CreateNamedAfter) in its place.
bool ReplaceTarget(TemporaryFile& temp, const char* targetFullPath) {
    return temp.MoveTo(targetFullPath, MOVEFILE_REPLACE_EXISTING);
}

// Adds every input file of the command line; prints the first failure.
int AddInputs(const Arguments& args, OrvZipFile& zip) {
    for (size_t i = 0; i < args.inputCount; ++i) {
        const InputFile& input = args.inputs[i];
        char full[kPath];
        if (!FullPath(input.path, full))
            return Fail(args.archive, input.path, kTooLong);
        char stored[kPath];
        bool named = input.storedName != nullptr;
        if (named && !NormaliseStoredName(input.storedName, stored))
            return Fail(args.archive, input.storedName, "a stored name holds 1 to 259 characters");
        if (!zip.AddFile(full, named ? stored : nullptr))
            return Fail(args.archive, input.path, OzfErrorText(zip.GetLastError()));
    }
    return kExitOk;
}

int List(const Arguments& args, const char* fullPath) {
    OrvZipFile zip;
    uint32_t offset = 0;
    if (int failed = OpenForReading(args, fullPath, zip, &offset))
        return failed;
    unsigned long count = zip.GetNumFiles();
    uint64_t total = 0, compressed = 0;
    std::printf("%s\n", kListHeading);
    for (unsigned long i = 0; i < count; ++i) {
        char line[1200];
        FormatMemberLine(zip.GetFileSize(i), zip.GetFileCompressedSize(i),
                         ToUint64(zip.GetFileTimeStamp(i)), zip.GetFileAttributesA(i),
                         zip.GetFileName(i), line, sizeof line);
        std::printf("%s\n", line);
        total += zip.GetFileSize(i);
        compressed += zip.GetFileCompressedSize(i);
    }
    std::printf("%lu member%s, %" PRIu64 " bytes, %" PRIu64 " compressed, archive at byte %" PRIu32
                "\n",
                count, count == 1 ? "" : "s", total, compressed, offset);
    return kExitOk;
}

int Create(const Arguments& args, const char* fullPath) {
    TemporaryFile temp;
    if (!temp.CreateNamedAfter(fullPath))
        return Fail(args.archive, OzfErrorText(OZF_ERROR_OPEN_TEMP_FILE));
    unsigned long count = 0;
    {
        // A new archive in a file of the same folder (so default names come out the same);
        // nothing older is at stake, so there is no work copy to keep.
        OrvZipFile zip;
        zip.SetUseBackupFile(false);
        if (!zip.Open(temp.Path(), OZF_MODE_READWRITE))
            return FailArchive(args.archive, zip);
        if (int failed = AddInputs(args, zip))
            return failed;
        if (args.inputCount == 0 && !zip.Save())
            return FailArchive(args.archive, zip);
        count = zip.GetNumFiles();
    }
    if (!ReplaceTarget(temp, fullPath))
        return Fail(args.archive, "the new archive cannot replace the file of that name");
    std::printf("%s: %lu member%s\n", args.archive, count, count == 1 ? "" : "s");
    return kExitOk;
}

// Makes a change to the archive at fullPath all or nothing. The change runs on a copy in the
// archive's own folder (so that default names come out the same), opened with the library's work
// copy off, so that the archive is copied once for the whole command and not twice for every
// file; the finished copy is flushed and replaces the archive in one rename with write-through.
// The archive is held, shared with no one, from before the copy to the rename. Whatever fails,
// and wherever the program dies, the archive's name holds the old archive byte for byte (none
// when there was none) or the whole new one. The copy is opened by its name, so it cannot be
// one that goes with its handle: it is named after the archive, and a crash may leave it there,
// for the next change of that archive to remove once it holds the archive. change(zip) prints
// its own failure and returns its exit code, or kExitOk.
template <typename Change>
int ChangeOnCopy(const Arguments& args, const char* fullPath, bool mayCreate, Change change,
                 unsigned long* count) {
    const DWORD found = GetFileAttributesA(fullPath);
    const bool exists = found != INVALID_FILE_ATTRIBUTES;
    if (exists && (found & FILE_ATTRIBUTE_DIRECTORY))
        return Fail(args.archive, OzfErrorText(OZF_ERROR_OPEN_FILE));
    if (!exists && !mayCreate)
        return Fail(args.archive, OzfErrorText(OZF_ERROR_OPEN_FILE));
    FileHandle held;
    if (exists) {
        held = FileHandle(files::Create(fullPath, GENERIC_READ | GENERIC_WRITE, 0, OPEN_EXISTING,
                                        FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN));
        if (!held.IsValid())
            return Fail(args.archive, OzfErrorText(OZF_ERROR_OPEN_FILE));
    }
    // Held, the archive is no other run's to change: what copies of it are left are no one's.
    RemoveLeftAfter(fullPath);
    TemporaryFile copy;
    if (!copy.CreateNamedAfter(fullPath))
        return Fail(args.archive, OzfErrorText(OZF_ERROR_OPEN_TEMP_FILE));
    if (exists) {
        FileHandle out(files::Create(copy.Path(), GENERIC_WRITE, 0, OPEN_EXISTING,
                                     FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN));
        uint64_t copied = 0;
        if (!out.IsValid() ||
            files::CopyRest(held.Get(), out.Get(), files::kToTheEnd, &copied) !=
                files::CopyEnd::Done)
            return Fail(args.archive, OzfErrorText(OZF_ERROR_BACKUP));
    }
    {
        OrvZipFile zip;
        zip.SetUseBackupFile(false);
        if (!zip.Open(copy.Path(), OZF_MODE_READWRITE) || zip.GetLastError() != OZF_ERROR_NONE)
            return FailArchive(args.archive, zip);
        if (int failed = change(zip))
            return failed;
        *count = zip.GetNumFiles();
    }
    {
        FileHandle written(files::Create(copy.Path(), GENERIC_READ | GENERIC_WRITE, 0,
                                         OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL));
        if (!written.IsValid() || !files::Flush(written.Get()))
            return Fail(args.archive, OzfErrorText(OZF_ERROR_COMMIT));
    }
    held.Close();
    if (!copy.MoveTo(fullPath, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        return Fail(args.archive, OzfErrorText(OZF_ERROR_COMMIT));
    return kExitOk;
}

int Add(const Arguments& args, const char* fullPath) {
    unsigned long count = 0;
    if (int failed = ChangeOnCopy(
            args, fullPath, true, [&](OrvZipFile& zip) { return AddInputs(args, zip); }, &count))
        return failed;
    std::printf("%s: %lu member%s\n", args.archive, count, count == 1 ? "" : "s");
    return kExitOk;
}

int Remove(const Arguments& args, const char* fullPath) {
    unsigned long count = 0;
    int failed = ChangeOnCopy(
        args, fullPath, false,
        [&](OrvZipFile& zip) {
            for (size_t i = 0; i < args.nameCount; ++i) {
                if (zip.GetFileIndex(args.names[i]) == 0xFFFFFFFFul)
                    return Fail(args.archive, args.names[i], "no member of that name");
            }
            if (!zip.RemoveFiles(static_cast<unsigned long>(args.nameCount), args.names.get()))
                return FailArchive(args.archive, zip);
            return kExitOk;
        },
        &count);
    if (failed)
        return failed;
    std::printf("%s: %lu member%s left\n", args.archive, count, count == 1 ? "" : "s");
    return kExitOk;
}

int Extract(const Arguments& args, const char* fullPath) {
    char dir[kPath];
    if (!FullPath(args.dir ? args.dir : ".", dir))
        return Fail(args.dir ? args.dir : ".", kTooLong);
    OrvZipFile zip;
    uint32_t offset = 0;
    if (int failed = OpenForReading(args, fullPath, zip, &offset))
        return failed;
    unsigned long count = zip.GetNumFiles();
    for (unsigned long i = 0; i < count; ++i) {
        // One member at a time through the folder extraction, so that a failure names it.
        const char* name = zip.GetFileName(i);
        if (!zip.ExtractFilesToDir(dir, 1, &name))
            return Fail(args.archive, name, OzfErrorText(zip.GetLastError()));
    }
    std::printf("%s: %lu member%s extracted to %s\n", args.archive, count, count == 1 ? "" : "s",
                dir);
    return kExitOk;
}

// Checks each member's data as the walk reports it; keeps the first failure.
class CheckingSink final : public ozf::CatalogueSink {
public:
    explicit CheckingSink(ozf::ByteSource& data) : m_data(data) {}

    bool AddMember(const ozf::MemberRecord& member, const char* name) override {
        ++m_members;
        if (m_failed)
            return true;
        m_result = ozf::CheckMemberData(m_data, member.dataOffset, member.compressedSize,
                                   member.uncompressedSize);
        if (m_result.status != ozf::MemberStatus::Good) {
            m_failed = true;
            CopyTextCut(m_name, sizeof m_name, name); // only printed
        }
        return true;
    }
    void SetFormatVersion(uint32_t) override {}
    void SetTrailerPosition(uint32_t) override {}

    bool Failed() const { return m_failed; }
    const char* FailedName() const { return m_name; }
    const ozf::MemberCheckResult& Result() const { return m_result; }
    unsigned long Members() const { return m_members; }

private:
    ozf::ByteSource& m_data;
    ozf::MemberCheckResult m_result;
    char m_name[kPath] = {};
    bool m_failed = false;
    unsigned long m_members = 0;
};

int Test(const Arguments& args, const char* fullPath) {
    OrvZipFile zip;
    uint32_t offset = 0;
    if (int failed = OpenForReading(args, fullPath, zip, &offset))
        return failed;
    zip.Close();
    // The records once more, for the positions of the member data; a second handle reads it.
    FileHandle records(OpenShared(fullPath));
    FileHandle data(OpenShared(fullPath));
    if (!records.IsValid() || !data.IsValid())
        return Fail(args.archive, OzfErrorText(OZF_ERROR_OPEN_FILE));
    ozf::HandleByteSource recordSource(records.Get());
    ozf::HandleByteSource dataSource(data.Get());
    CheckingSink sink(dataSource);
    OZF_ERROR walked = ozf::WalkCatalogue(recordSource, offset, sink);
    if (sink.Failed()) {
        const ozf::MemberCheckResult& r = sink.Result();
        char reason[256];
        std::snprintf(reason, sizeof reason, "%s: %s%s%s%s", OzfErrorText(OZF_ERROR_DECOMPRESS),
                      ozf::MemberStatusText(r.status), r.detail[0] ? " (" : "", r.detail,
                      r.detail[0] ? ")" : "");
        return Fail(args.archive, sink.FailedName(), reason);
    }
    if (walked != OZF_ERROR_NONE)
        return Fail(args.archive, OzfErrorText(walked));
    unsigned long count = sink.Members();
    std::printf("%s: %lu member%s, all good\n", args.archive, count, count == 1 ? "" : "s");
    return kExitOk;
}

// Copies the whole of source to the current end of out.
bool CopyWhole(const char* source, HANDLE out, uint64_t* copied) {
    FileHandle in(ozf::OpenForSequentialRead(source));
    return in.IsValid() &&
           files::CopyRest(in.Get(), out, files::kToTheEnd, copied) == files::CopyEnd::Done;
}

int Append(const Arguments& args) {
    char exe[kPath], archive[kPath], out[kPath];
    if (!FullPath(args.exe, exe))
        return Fail(args.exe, kTooLong);
    if (!FullPath(args.archive, archive))
        return Fail(args.archive, kTooLong);
    if (!FullPath(args.out, out))
        return Fail(args.out, kTooLong);
    {
        OrvZipFile zip(archive, OZF_MODE_READ);
        if (!zip.IsOpen() || zip.GetLastError() != OZF_ERROR_NONE)
            return FailArchive(args.archive, zip);
    }
    // Found from the end of the larger file only when its last four bytes are its length.
    uint64_t archiveSize = 0, exeSize = 0;
    uint32_t lastFour = 0, exeLastFour = 0;
    if (!SizeAndLastFour(archive, &archiveSize, &lastFour))
        return Fail(args.archive, OzfErrorText(OZF_ERROR_OPEN_FILE));
    if (archiveSize < ozf::kTrailerSize || lastFour != archiveSize)
        return Fail(args.archive,
                    "not a stand-alone archive: its last four bytes are not its length");
    if (!SizeAndLastFour(exe, &exeSize, &exeLastFour))
        return Fail(args.exe, "the file cannot be opened");
    if (exeSize + archiveSize > 0xFFFFFFFFull)
        return Fail(args.out, "the result would be larger than 4 GiB");

    // Written through the handle it was made with, and gone with it unless it takes out's name.
    HeldTemporaryFile temp;
    if (!ozf::MakeTempBeside(out, temp))
        return Fail(args.out, OzfErrorText(OZF_ERROR_OPEN_TEMP_FILE));
    uint64_t exeCopied = 0, archiveCopied = 0;
    if (!CopyWhole(exe, temp.Handle(), &exeCopied) || exeCopied != exeSize)
        return Fail(args.exe, "the file cannot be read whole, or the output written");
    if (!CopyWhole(archive, temp.Handle(), &archiveCopied) || archiveCopied != archiveSize)
        return Fail(args.archive, "the file cannot be read whole, or the output written");
    if (!temp.Commit(out, true))
        return Fail(args.out, "the output cannot replace the file of that name");
    std::printf("%s: %" PRIu64 " bytes of program, archive at byte %" PRIu64 " (%" PRIu64
                " bytes)\n",
                args.out, exeSize, exeSize, archiveSize);
    return kExitOk;
}

} // namespace

int RunTool(int argc, const char* const* argv) {
    Arguments args;
    char error[kErrorCapacity];
    if (!ParseArguments(argc, argv, &args, error)) {
        std::fprintf(stderr, "ozftool: %s; see ozftool --help\n", error);
        return kExitUsage;
    }
    if (args.help) {
        char help[kHelpCapacity];
        HelpText(args.command, help, sizeof help);
        std::fputs(help, stdout);
        return kExitOk;
    }
    if (args.command == Command::Append)
        return Append(args);

    char fullPath[kPath];
    if (!FullPath(args.archive, fullPath))
        return Fail(args.archive, kTooLong);
    switch (args.command) {
    case Command::List:
        return List(args, fullPath);
    case Command::Create:
        return Create(args, fullPath);
    case Command::Add:
        return Add(args, fullPath);
    case Command::Remove:
        return Remove(args, fullPath);
    case Command::Extract:
        return Extract(args, fullPath);
    case Command::Test:
        return Test(args, fullPath);
    default:
        break;
    }
    return kExitUsage;
}

} // namespace ozftool
