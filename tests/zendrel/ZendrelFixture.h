// What the tests of Zendrel.exe share: the program and libraries under test, a game folder of
// their own named by the game's registry key, the product's setup key pointing at the transfer
// library, and the received files a downloader would leave (an archive and its information file).
#pragma once

#include "ProductKeys.h"
#include "TestFiles.h"
#include "TestPaths.h"
#include "TestRegistry.h"
#include "WindowDriver.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <optional>
#include <string>
#include <vector>

extern const std::string kSetupKey;    // the product's setup key, value "Directory"
extern const std::string kSettingsKey; // the downloader's settings, value "Language"

std::string ZendrelPath();
std::string LibraryFolder();
std::string IncompleteLibraryFolder();

// One member of a test archive: its stored name, its content and the time stamp of its source.
struct TestMember {
    std::string name;
    std::string content;
    unsigned long long time; // FILETIME ticks
};

// A time stamp on a whole second, distinct per n, for members whose stamps are compared.
unsigned long long StampOf(int n);

// Writes an archive at path holding members, made with OrvZipFile from source files in scratch.
bool MakeArchive(const std::string& path, const std::vector<TestMember>& members,
                 const std::string& scratch);

// Writes an information file at path: a header, the separator, four bytes and the raw record
// with "FileDataType" = dataType (no such key when dataType is null).
bool MakeInfoFile(const std::string& path, const char* dataType);

// Whole content of a file as text; empty when it cannot be read.
std::string FileText(const std::string& path);

class ZendrelTest : public ::testing::Test {
protected:
    ZendrelTest();

    // Starts Zendrel.exe with arguments as its command line.
    void Start(const std::string& arguments);

    // Reads the next message box, presses button and checks its caption and text, its buttons
    // (Yes and No when button is one of them, else OK alone) and that it shows no icon.
    void ExpectBox(const char* caption, const char* text, int button = IDOK);

    // Waits for the end of the program with no message box left on the way, and checks its exit
    // code.
    void ExpectEndWithoutBox(DWORD exitCode);

    // The received files of one test, in a folder of their own.
    TestDir m_received;
    // The game's installation folder, named by the game's key.
    TestDir m_game;
    std::optional<ScopedRegistryValue> m_gamePath;
    ScopedRegistryValue m_library;
    ScopedRegistryValue m_language;
    ProgramRun m_run;
};
