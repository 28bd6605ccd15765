// What the uninstaller's tests share: an installation laid out as the installer makes it (its
// folders, files, registry keys and values, and the install log in the installer's format and
// order), a temporary folder of the test's own, and driving TrazzleUninstall.exe.
#pragma once

#include "ProductKeys.h"
#include "TestFiles.h"
#include "TestPaths.h"
#include "TestRegistry.h"
#include "WindowDriver.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <memory>
#include <string>
#include <vector>

extern const char* const kCaption;

// Whole content of a file as text; empty when it cannot be read.
std::string FileText(const std::string& path);
// Every file and folder below root, sorted, as paths relative to it (folders end in a
// backslash).
std::vector<std::string> Tree(const std::string& root);

// A file, folder or registry entry an installation made, as the log records it.
struct Installed {
    std::string section;
    std::string key;
};

class UninstallTest : public ::testing::Test {
protected:
    UninstallTest();
    ~UninstallTest() override;

    // Lays out the installation: folders, the five files (the uninstaller, the transfer library,
    // Zendrel, the recorder as the downloader, a data file), the registry values, the log; then
    // registers Zendrel's data types (Zendrel -register) and the downloader's link protocol.
    void Install();

    // Starts the product folder's TrazzleUninstall.exe with arguments.
    void StartUninstaller(const std::string& arguments);
    // Waits for the next box, saves its picture as shot (a file name under the build's
    // screenshot folder) when not null, and answers it with button.
    BoxSeen Answer(int button, const char* shot = nullptr);
    // Waits for the end with no box on the way; the exit code.
    DWORD EndWithoutBox();
    DWORD ExitCode();

    // Waits until no file is left in the test's temporary folder; what is left at the deadline.
    std::vector<std::string> TempFilesLeft();

    // Adds key = value under section to the log, as the installer's profile writes do.
    void Log(const std::string& section, const std::string& key, const std::string& value = "");

    std::string ProductFolder() const { return m_programs / "Orv\\Trazzle"; }
    std::string ReceiverFolder() const { return m_game / "Orv"; }
    std::string LogPath() const { return ProductFolder() + "\\TrazzleInstall.inf"; }
    std::string RecordPath() const { return m_record / "commands.txt"; }
    // Every file, folder, key and value the installation made.
    const std::vector<Installed>& InstalledEntries() const { return m_installed; }

    // Checks that nothing the installation made is left, but keep (paths).
    void ExpectAllGone(const std::vector<std::string>& keep = {});
    bool Exists(const Installed& entry) const;

    TestDir m_record;   // the recorder's output
    TestDir m_programs; // stands for "Program Files": there before the installation
    TestDir m_game;     // the game's folder: there before the installation
    PrivateTemp m_temp; // made last: the folders above are not in it
    std::vector<std::unique_ptr<ScopedKeyRemoval>> m_keyGuards;
    std::vector<Installed> m_installed;
    ProgramRun m_run;

private:
    void CreateFolderLogged(const std::string& path, const std::string& section);
    void InstallFile(const std::string& source, const std::string& destination,
                     const std::string& section);
    void SetValueLogged(const std::string& key, const char* name, const std::string& data,
                        const std::string& prefix);
};
