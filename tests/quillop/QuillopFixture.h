// What the tests of Quillop.exe share: the programs under test, a game folder named by the
// game's key, a product folder of the test's own, installers made with the archive tool, and
// guards that remove every key an installation writes.
#pragma once

#include "ProductKeys.h"
#include "TestFiles.h"
#include "TestPaths.h"
#include "TestRegistry.h"
#include "WindowDriver.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

// Build products, as Windows paths.
std::string QuillopPath();
std::string StubPath();
std::string BuiltFile(const char* buildPath);

std::string Lower(std::string text);
bool EqualsIgnoringCase(const std::string& a, const std::string& b);
std::string FileText(const std::string& path);
// The lines of a text file without their line ends, empty lines left out.
std::vector<std::string> FileLines(const std::string& path);

// One member of a test installer: its stored name and the file it is made from.
struct PayloadMember {
    std::string storedName;
    std::string source;
};

// Writes installer: the bare program followed by an archive of members, made with the archive
// tool ("create", then "append"). False when the tool failed.
bool MakeInstaller(const std::string& installer, const std::vector<PayloadMember>& members,
                   const std::string& scratch);

// A test installation's surroundings: the game's key naming a game folder, an empty product
// folder path (a folder with a blank in its name, not made yet) and guards of every key an
// installation writes.
class QuillopTest : public ::testing::Test {
protected:
    QuillopTest();
    ~QuillopTest() override;

    // The product folder's path as Quillop reads it from -trazzledir= (lower case).
    std::string ProductFolder() const { return Lower(m_productFolder); }
    // The receiver folder that the game key gives.
    std::string ReceiverFolder() const { return m_game.Path() + "\\Orv"; }
    std::string ProductSwitch() const { return "-trazzledir=\"" + m_productFolder + "\""; }

    // Runs program with arguments to its end, answering every message box with its first
    // button; the boxes seen, in order. Fails the test when it does not end in time.
    std::vector<BoxSeen> RunToEnd(const std::string& program, const std::string& arguments,
                                  DWORD* exitCode);
    // RunToEnd, and checks that no box appeared and the exit code is 0.
    void InstallSilently(const std::string& program, const std::string& extraArguments = "");

    // Waits until nothing runs from the file at path any more (it can be opened for writing).
    static bool WaitUntilFree(const std::string& path, DWORD timeoutMs = 60000);

    TestDir m_root;
    TestDir m_game;
    TestDir m_scratch;
    std::string m_productFolder;
    std::optional<ScopedRegistryValue> m_gamePath;
    std::vector<std::unique_ptr<ScopedKeyRemoval>> m_keys;
    ProgramRun m_run;
};
