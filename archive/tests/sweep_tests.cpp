// Every file call of the archive's changes and of extraction, failed in turn and then crashed at
// in turn: whatever call goes wrong, the folder afterwards holds the state before the operation
// or one it completed, never a cut archive or a cut file, and nothing of ours but (after a failed
// delete) temporary files under their own names; after a crash, once the archive is opened again,
// no file of ours is left in the folder or the temporary folder. The crash runs start this program again with
// "--operation NAME FOLDER" and a fault plan; it then runs that one operation and ends.
#include "FaultSweep.h"
#include "FileCalls.h"
#include "OrvZipFile.h"
#include "OzfBytes.h"
#include "TestFiles.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<unsigned char>;


void Source(const std::string& dir, const std::string& name, size_t size, unsigned seed) {
    std::string path = dir + "\\" + name;
    WriteBytes(path, MixedBytes(size, seed));
    SetLastWriteTime(path, MakeFileTime(0x01D5000012345678ull + seed));
}

// An archive of a.txt, b.txt and c.txt with a record of an unknown type between a and b.
Bytes ThreeMembersAndAnUnknownRecord(const std::string& dir) {
    OzfBytes b;
    b.Header();
    uint32_t total = 0;
    const char* names[] = {"a.txt", "b.txt", "c.txt"};
    for (int i = 0; i < 3; ++i) {
        Bytes data = ReadBytes(dir + "\\" + names[i]);
        Bytes gz = GzipFileBytes(data);
        b.Member(names[i], std::string(gz.begin(), gz.end()), static_cast<uint32_t>(data.size()));
        total += static_cast<uint32_t>(data.size());
        if (i == 0)
            b.U32(40).U8(7).Raw(Bytes(35, 7));
    }
    return b.Trailer(3, total).Bytes();
}

// A failure says why; when the change is in but the archive cannot be opened again afterwards,
// that is what it says.
bool RightArchiveError(long error, bool doneYetFailed) {
    return error != OZF_ERROR_NONE && (!doneYetFailed || error == OZF_ERROR_OPEN_FILE);
}

bool AddAndSave(const std::string& dir, int steps, long* error, bool workCopy) {
    OrvZipFile zip((dir + "\\new.ozf").c_str(), OZF_MODE_READWRITE);
    zip.SetUseBackupFile(workCopy);
    bool ok = zip.IsOpen();
    if (ok && steps >= 1)
        ok = zip.AddFile((dir + "\\a.txt").c_str(), "a.txt");
    if (ok && steps >= 2)
        ok = zip.AddFile((dir + "\\b.txt").c_str(), "b.txt");
    if (ok && steps >= 3)
        ok = zip.Save();
    *error = zip.GetLastError();
    return ok;
}

// The next use of a folder after a crash: each archive in it opened again and closed.
void OpenEachArchive(const std::string& dir) {
    for (const FolderEntry& entry : ListFolder(dir)) {
        if (!entry.isFolder && entry.name.size() > 4 &&
            entry.name.compare(entry.name.size() - 4, 4, ".ozf") == 0) {
            OrvZipFile zip((dir + "\\" + entry.name).c_str(), OZF_MODE_READ);
            EXPECT_TRUE(zip.IsOpen()) << entry.name;
        }
    }
}

const SweepOperation kOperations[] = {
    {"add-and-save", 3, true,
     [](const std::string& dir) {
         Source(dir, "a.txt", 3000, 1);
         Source(dir, "b.txt", 40000, 2);
     },
     [](const std::string& dir, int steps, long* error) {
         return AddAndSave(dir, steps, error, true);
     },
     RightArchiveError, nullptr, nullptr, nullptr, OpenEachArchive},
    {"add-and-save-without-work-copy", 3, false,
     [](const std::string& dir) {
         Source(dir, "a.txt", 3000, 1);
         Source(dir, "b.txt", 40000, 2);
     },
     [](const std::string& dir, int steps, long* error) {
         return AddAndSave(dir, steps, error, false);
     },
     RightArchiveError, nullptr, nullptr, nullptr, OpenEachArchive},
    {"add-to-existing", 1, true,
     [](const std::string& dir) {
         Source(dir, "a.txt", 3000, 1);
         Source(dir, "b.txt", 30000, 2);
         Source(dir, "c.txt", 20000, 3);
         WriteBytes(dir + "\\old.ozf", ThreeMembersAndAnUnknownRecord(dir));
         Source(dir, "d.txt", 50000, 4);
     },
     [](const std::string& dir, int steps, long* error) {
         OrvZipFile zip((dir + "\\old.ozf").c_str(), OZF_MODE_READWRITE);
         bool ok = zip.GetLastError() == OZF_ERROR_NONE;
         if (ok && steps >= 1)
             ok = zip.AddFile((dir + "\\d.txt").c_str(), "d.txt");
         *error = zip.GetLastError();
         return ok;
     },
     RightArchiveError, nullptr, nullptr, nullptr, OpenEachArchive},
    {"remove", 1, true,
     [](const std::string& dir) {
         Source(dir, "a.txt", 3000, 1);
         Source(dir, "b.txt", 30000, 2);
         Source(dir, "c.txt", 20000, 3);
         WriteBytes(dir + "\\old.ozf", ThreeMembersAndAnUnknownRecord(dir));
     },
     [](const std::string& dir, int steps, long* error) {
         OrvZipFile zip((dir + "\\old.ozf").c_str(), OZF_MODE_READWRITE);
         bool ok = zip.GetLastError() == OZF_ERROR_NONE;
         if (ok && steps >= 1)
             ok = zip.RemoveFile("a.txt");
         *error = zip.GetLastError();
         return ok;
     },
     RightArchiveError, nullptr, nullptr, nullptr, OpenEachArchive},
    {"extract", 3, true,
     [](const std::string& dir) {
         Source(dir, "a.txt", 3000, 1);
         Source(dir, "b.txt", 30000, 2);
         Source(dir, "c.txt", 20000, 3);
         WriteBytes(dir + "\\old.ozf", ThreeMembersAndAnUnknownRecord(dir));
         CreateDirectoryA((dir + "\\out").c_str(), nullptr);
         WriteText(dir + "\\out\\a.txt", "the old a");
         WriteText(dir + "\\out\\c.txt", "the old c");
     },
     [](const std::string& dir, int steps, long* error) {
         OrvZipFile zip((dir + "\\old.ozf").c_str(), OZF_MODE_READ);
         const char* names[] = {"a.txt", "b.txt", "c.txt"};
         bool ok = zip.GetLastError() == OZF_ERROR_NONE && zip.IsOpen() &&
                   zip.ExtractFilesToDir((dir + "\\out").c_str(), static_cast<unsigned long>(steps),
                                         names);
         *error = zip.GetLastError();
         return ok;
     },
     RightArchiveError, nullptr, nullptr, nullptr, OpenEachArchive},
};

class FaultSweep : public ::testing::TestWithParam<SweepOperation> {};

TEST_P(FaultSweep, EveryFailedCallLeavesACompleteStateAndTheRightError) {
    SweepEveryFailedCall(GetParam());
}

TEST_P(FaultSweep, ACrashAtEveryCallLeavesACompleteState) {
    SweepACrashAtEveryCall(GetParam());
}

INSTANTIATE_TEST_SUITE_P(Archive, FaultSweep, ::testing::ValuesIn(kOperations),
                         [](const ::testing::TestParamInfo<SweepOperation>& info) {
                             return SweepTestName(info.param);
                         });

} // namespace

int main(int argc, char** argv) {
    return SweepMain(argc, argv, kOperations, sizeof kOperations / sizeof kOperations[0]);
}
