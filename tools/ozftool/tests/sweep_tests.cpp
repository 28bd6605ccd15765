// ozftool add and remove, each file call of the real program failed in turn and then crashed at in
// turn: the archive's name holds the old archive byte for byte or the whole new one, a failure
// exits with 1, and nothing else is left but (after a crash or a failed delete) our temporary
// files under their own names; the next run on the archive after a crash removes what the crash
// left, so that no file of ours is left in the folder or the temporary folder.
#include "FaultSweep.h"
#include "OrvZipFile.h"
#include "TestFiles.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <initializer_list>
#include <string>

namespace {

// ozftool.exe lies in the folder above this test program's.
std::string ToolPath() {
    char path[MAX_PATH];
    DWORD n = GetModuleFileNameA(nullptr, path, sizeof path);
    std::string p(path, n);
    p = p.substr(0, p.find_last_of('\\'));
    p = p.substr(0, p.find_last_of('\\'));
    return p + "\\ozftool.exe";
}

void Source(const std::string& dir, const std::string& name, size_t size, unsigned seed) {
    std::string path = dir + "\\" + name;
    WriteBytes(path, MixedBytes(size, seed));
    SetLastWriteTime(path, MakeFileTime(0x01D5000012345678ull + seed));
}

// old.ozf of a.txt, b.txt and c.txt, and d.txt and e.txt to add.
void ThreeMembersAndTwoFiles(const std::string& dir) {
    Source(dir, "a.txt", 3000, 1);
    Source(dir, "b.txt", 30000, 2);
    Source(dir, "c.txt", 20000, 3);
    {
        OrvZipFile zip((dir + "\\old.ozf").c_str(), OZF_MODE_READWRITE);
        zip.AddFile((dir + "\\a.txt").c_str(), "a.txt");
        zip.AddFile((dir + "\\b.txt").c_str(), "b.txt");
        zip.AddFile((dir + "\\c.txt").c_str(), "c.txt");
    }
    Source(dir, "d.txt", 40000, 4);
    Source(dir, "e.txt", 5000, 5);
}

// The tool's command line: its path and each argument, quoted.
std::string ToolCommand(std::initializer_list<std::string> args) {
    std::string line = '"' + ToolPath();
    line += '"';
    for (const std::string& arg : args) {
        line += " \"";
        line += arg;
        line += '"';
    }
    return line;
}

bool ExitsWithOne(long error, bool) {
    return error == 1;
}

std::string AddCommand(const std::string& dir) {
    return ToolCommand({"add", dir + "\\old.ozf", dir + "\\d.txt", dir + "\\e.txt", "--name",
                        "B.TXT", dir + "\\e.txt"});
}

std::string RemoveCommand(const std::string& dir) {
    return ToolCommand({"remove", dir + "\\old.ozf", "a.txt", "C.TXT"});
}

// The next run of the tool after a crash: the same command once more, without faults.
template <std::string (*command)(const std::string&)> void RunAgain(const std::string& dir) {
    RunWithFaultPlan(command(dir), "ozftool.exe", "count");
}


const SweepOperation kOperations[] = {
    {"ozftool-add", 1, true, ThreeMembersAndTwoFiles, nullptr, ExitsWithOne, AddCommand,
     "ozftool.exe", nullptr, RunAgain<AddCommand>},
    {"ozftool-remove", 1, true, ThreeMembersAndTwoFiles, nullptr, ExitsWithOne, RemoveCommand,
     "ozftool.exe", nullptr, RunAgain<RemoveCommand>},
};

class ToolSweep : public ::testing::TestWithParam<SweepOperation> {};

TEST_P(ToolSweep, EveryFailedCallLeavesACompleteStateAndExitsWithOne) {
    SweepEveryFailedCall(GetParam());
}

TEST_P(ToolSweep, ACrashAtEveryCallLeavesACompleteState) {
    SweepACrashAtEveryCall(GetParam());
}

INSTANTIATE_TEST_SUITE_P(OzfTool, ToolSweep, ::testing::ValuesIn(kOperations),
                         [](const ::testing::TestParamInfo<SweepOperation>& info) {
                             return SweepTestName(info.param);
                         });

} // namespace

int main(int argc, char** argv) {
    return SweepMain(argc, argv, kOperations, sizeof kOperations / sizeof kOperations[0]);
}
