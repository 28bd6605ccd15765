// What the tests of OrvDL.exe share: the program with the transfer library and a stand-in for a
// receiving program copied into a folder of their own, an exchange folder and a download folder
// of their own named by their settings, and archives put on the exchange through the library's
// own store.
#pragma once

#include "InstalledFiles.h"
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

extern const std::string kExchangeSettingKey;   // value "Exchange"
extern const std::string kDownloaderSettingKey; // value "DownloadFolder"
extern const std::string kBrowserSettingsKey;   // the browser's remembered size and columns

// text in double quotes.
std::string Quoted(const std::string& text);

// Where the build leaves its screenshots.
std::string ScreenshotPath(const char* name);

// The bytes of an archive of members (name, content), each stored as plain bytes, which the
// archive reader takes as they are.
std::vector<unsigned char>
PlainArchive(const std::vector<std::pair<std::string, std::string>>& members);
// The same with each member's content as zlib's gzip file writer makes it.
std::vector<unsigned char>
GzipArchive(const std::vector<std::pair<std::string, std::string>>& members);

// One record's values read back through the built library's FFTP_NewMetaDataRaw.
struct RecordValues {
    bool made = false; // FFTP_NewMetaDataRaw accepted the bytes
    std::optional<std::string> fileDataType;
    std::optional<std::string> author;
};
RecordValues ReadRawRecord(const std::vector<unsigned char>& raw);

// The bytes of a bitmap file of width x height pixels, 24 bits a pixel: red, with blue growing
// from left to right and green from bottom to top.
std::string BitmapFile(int width, int height, unsigned char red);

// The digest of bytes as the exchange and the downloader write it, "sha256:<hex>".
std::string DigestOf(const std::vector<unsigned char>& bytes);

class OrvDLTest : public ::testing::Test {
protected:
    OrvDLTest();

    std::string OrvDLPath() const { return m_program / "OrvDL.exe"; }
    std::string StandInPath() const { return m_program / "StandIn.exe"; }
    std::string StandInRecord() const { return m_program / "commandline.txt"; }

    // Starts OrvDL.exe with arguments as its command line.
    void Start(const std::string& arguments);

    // Puts archive bytes on the exchange under name, with "FileDataType" = dataType and the
    // author and description given.
    void Publish(const std::string& name, const std::vector<unsigned char>& archive,
                 const std::string& dataType, const std::string& author = "Ann Author",
                 const std::string& description = "A test file");

    // Registers the stand-in for dataType with command template "-f<file> -i<info>", for the
    // life of the test; with an exitCode, " -e<exitCode>" follows and the stand-in ends with it.
    void RegisterStandIn(const std::string& dataType, DWORD installable = 1,
                         std::optional<DWORD> exitCode = std::nullopt);

    // Waits for the stand-in's record of its command line; empty when it did not come.
    std::string WaitForStandIn() const;

    // Waits for the next box (caption "Trazzle Download"), checks its text and that it has OK
    // alone, and presses OK.
    void ExpectBox(const std::string& text);
    // Waits for the question that a link's download asks first (caption "Trazzle Download", Yes
    // and No), presses button and gives its text.
    std::string AnswerConsent(int button);
    // Waits for the end of OrvDL with no window left open on the way, and checks its exit code.
    void ExpectExit(DWORD exitCode);

    // The names of the files in the download folder (the browser's thumbnail cache, a folder
    // there, is none of them).
    std::vector<std::string> DownloadedFiles() const;
    // What the downloader remembers having installed under name; none when nothing.
    std::optional<orvdl::InstalledFile> InstalledRecord(const std::string& name) const;

    // The browser's remembered layout: none at the start, and none left behind.
    ScopedKeyRemoval m_browserSettingsKey{kBrowserSettingsKey};
    std::vector<ScopedRegistryValue> m_browserSettings;
    TestDir m_program;
    TestDir m_exchange;
    TestDir m_downloads;
    ScopedRegistryValue m_exchangeSetting;
    std::optional<ScopedRegistryValue> m_downloadSetting;
    std::vector<ScopedRegistryValue> m_registration;
    ProgramRun m_run;
};
