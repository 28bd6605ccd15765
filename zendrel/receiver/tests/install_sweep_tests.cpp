// Zendrel's install of a received archive, each file call failed in turn and then crashed at in
// turn. A failure leaves the game's folder as it was, byte for byte, and no folder the install
// made; a crash leaves every file whole: the old one, or the new one once it took its place.
// Nothing else is left but, after a crash or a failed delete, our temporary files.
#include "FaultSweep.h"
#include "OrvZipFile.h"
#include "ResultCodes.h"
#include "StagedInstall.h"
#include "TestFiles.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <string>

namespace {

void Source(const std::string& dir, const std::string& name, size_t size, unsigned seed) {
    std::string path = dir + "\\" + name;
    WriteBytes(path, MixedBytes(size, seed));
    SetLastWriteTime(path, MakeFileTime(0x01D5000012345678ull + seed));
}

// received.ozf of red.bmp, red.txt and maps\red.map; the skins folder holds an older red.bmp
// and a read-only red.txt, and no maps folder.
void ReceivedOverOldFiles(const std::string& dir) {
    CreateDirectoryA((dir + "\\src").c_str(), nullptr);
    CreateDirectoryA((dir + "\\src\\maps").c_str(), nullptr);
    Source(dir, "src\\red.bmp", 30000, 1);
    Source(dir, "src\\red.txt", 2000, 2);
    Source(dir, "src\\maps\\red.map", 9000, 3);
    {
        OrvZipFile zip((dir + "\\received.ozf").c_str(), OZF_MODE_READWRITE);
        zip.AddFile((dir + "\\src\\red.bmp").c_str(), "red.bmp");
        zip.AddFile((dir + "\\src\\red.txt").c_str(), "red.txt");
        zip.AddFile((dir + "\\src\\maps\\red.map").c_str(), "maps\\red.map");
    }
    RemoveTree(dir + "\\src");
    CreateDirectoryA((dir + "\\skins").c_str(), nullptr);
    Source(dir, "skins\\red.bmp", 12000, 4);
    Source(dir, "skins\\red.txt", 500, 5);
    SetFileAttributesA((dir + "\\skins\\red.txt").c_str(), FILE_ATTRIBUTE_READONLY);
}

bool NotWritten(long error, bool) {
    return error == RESULT_NOT_WRITTEN;
}

const SweepOperation kOperations[] = {
    {"zendrel-install", 1, true, ReceivedOverOldFiles,
     [](const std::string& dir, int steps, long* error) {
         OrvZipFile zip((dir + "\\received.ozf").c_str(), OZF_MODE_READ);
         bool ok = zip.IsOpen() && zip.GetLastError() == OZF_ERROR_NONE &&
                   (steps < 1 || InstallAllOrNothing(zip, (dir + "\\skins\\").c_str()));
         *error = ok ? RESULT_INSTALLED : RESULT_NOT_WRITTEN;
         return ok;
     },
     NotWritten, nullptr, nullptr, MixOfWholeFiles},
};

class InstallSweep : public ::testing::TestWithParam<SweepOperation> {};

TEST_P(InstallSweep, EveryFailedCallLeavesTheFolderAsItWasOrInstalled) {
    SweepEveryFailedCall(GetParam());
}

TEST_P(InstallSweep, ACrashAtEveryCallLeavesEveryFileWhole) {
    SweepACrashAtEveryCall(GetParam());
}

INSTANTIATE_TEST_SUITE_P(Zendrel, InstallSweep, ::testing::ValuesIn(kOperations),
                         [](const ::testing::TestParamInfo<SweepOperation>& info) {
                             return SweepTestName(info.param);
                         });

} // namespace

int main(int argc, char** argv) {
    return SweepMain(argc, argv, kOperations, sizeof kOperations / sizeof kOperations[0]);
}
