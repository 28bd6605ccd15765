/*
 * Builds an installation with its log, runs the uninstaller on it and checks what is left. Install
 * makes folders, files and registry values through helpers that write the log and note the same
 * item in m_installed. A test then calls StartUninstaller, goes through the boxes with Answer, or
 * ends with EndWithoutBox or ExitCode, all of which work on m_run. ExpectAllGone walks m_installed
 * afterwards, so an item that is logged but not noted there escapes the check. The registry guards
 * are made in the constructor, before anything is installed.
 */
#include "UninstallFixture.h"

#include "MachineRegistrations.h"
#include "Win32Owners.h"

#include <algorithm>
#include <cstdio>

const char* const kCaption = "Trazzle for Gorvath Uninstall";

namespace {

const char* const kDataTypes[] = {"Gorvath_skinfile", "Gorvath_logofile", "Gorvath_vehfile",
                                  "Gorvath_facefile", "Gorvath_uploadlauncher"};

// How long the whole uninstallation may take on a loaded machine.
constexpr DWORD kRunMs = 120000;

bool FolderExists(const std::string& path) {
    const DWORD attributes = GetFileAttributesA(path.c_str());
    // A plain file of that name does not count as a folder.
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// Splits item at its last backslash: "Software\A\Name" is the value "Name" in the key
// "Software\A". A value name with a backslash in it would be split in the wrong place.
bool ValueExists(const std::string& item) {
    const size_t slash = item.rfind('\\');
    const std::string key = item.substr(0, slash);
    RegistryKey open;
    if (!open.OpenForReading(HKEY_LOCAL_MACHINE, key.c_str()))
        return false;
    return RegQueryValueExA(open.Get(), item.substr(slash + 1).c_str(), nullptr, nullptr, nullptr,
                            nullptr) == ERROR_SUCCESS;
}

} // namespace

namespace {

// relative is empty or ends with a backslash. Folders are listed with a trailing backslash, so
// that empty ones show up too: a folder "a" with the file "b.txt" gives "a\" and "a\b.txt".
void ListTree(const std::string& root, const std::string& relative, std::vector<std::string>* out) {
    for (const FolderEntry& entry : ListFolder(root + "\\" + relative)) {
        if (entry.isFolder) {
            out->push_back(relative + entry.name + "\\");
            ListTree(root, relative + entry.name + "\\", out);
        } else {
            out->push_back(relative + entry.name);
        }
    }
}

} // namespace

std::vector<std::string> Tree(const std::string& root) {
    std::vector<std::string> names;
    ListTree(root, "", &names);
    // Sorted so that two trees can be compared whatever order the folder listing had.
    std::sort(names.begin(), names.end());
    return names;
}

std::string FileText(const std::string& path) {
    std::vector<unsigned char> bytes = ReadBytes(path);
    return std::string(bytes.begin(), bytes.end());
}

UninstallTest::UninstallTest() {
    // Whatever the installation or the test makes in the registry goes when the test ends.
    for (const std::string& key : {std::string("Software\\Quenlar"), kProductSetupKey,
                                   kReceiverSetupKey, kProductUninstallKey, kReceiverUninstallKey,
                                   kProtocolKey, std::string("Software\\TrazzleUninstallTest")})
        m_keyGuards.push_back(std::make_unique<ScopedKeyRemoval>(key));
    // Guarded one by one rather than through kDataTypesKey, so that other entries below that key
    // stay.
    for (const char* dataType : kDataTypes)
        m_keyGuards.push_back(std::make_unique<ScopedKeyRemoval>(kDataTypesKey + "\\" + dataType));
    // Set in the test's own process: programs started from it inherit the variable, as ProgramRun
    // passes no environment of its own.
    SetEnvironmentVariableA("TRAZZLE_UNINSTALL_RECORD", RecordPath().c_str());
}

UninstallTest::~UninstallTest() {
    SetEnvironmentVariableA("TRAZZLE_UNINSTALL_RECORD", nullptr);
}

void UninstallTest::Log(const std::string& section, const std::string& key,
                        const std::string& value) {
    // A failed ASSERT leaves only this function, and the caller goes on. A key logged twice in one
    // section keeps a single line with the later value.
    ASSERT_TRUE(WritePrivateProfileStringA(section.c_str(), key.c_str(), value.c_str(),
                                           LogPath().c_str()));
}

// Creates the missing levels of path and logs them, parents first, as the installer does.
void UninstallTest::CreateFolderLogged(const std::string& path, const std::string& section) {
    std::vector<std::string> created;
    // Goes through "C:", "C:\T" and "C:\T\P" for the path "C:\T\P". The end is tested after the
    // work, so that the full path gets its turn as well.
    for (size_t end = path.find('\\'); ; end = path.find('\\', end + 1)) {
        const std::string level = path.substr(0, end);
        if (!FolderExists(level)) {
            ASSERT_TRUE(CreateDirectoryA(level.c_str(), nullptr)) << level;
            created.push_back(level);
        }
        if (end == std::string::npos)
            break;
    }
    // Logged only when the whole path exists: the profile functions create no folders, so a log
    // that lies inside the new folder could not be written earlier.
    for (const std::string& level : created) {
        Log(section, level);
        m_installed.push_back({section, level});
    }
}

void UninstallTest::InstallFile(const std::string& source, const std::string& destination,
                                const std::string& section) {
    // TRUE makes the copy fail when the destination exists, so a file is logged only when this
    // call put it there.
    ASSERT_TRUE(CopyFileA(source.c_str(), destination.c_str(), TRUE)) << destination;
    Log(section, destination);
    m_installed.push_back({section, destination});
}

void UninstallTest::SetValueLogged(const std::string& key, const char* name,
                                   const std::string& data, const std::string& prefix) {
    const std::string keysSection = prefix + " Registry Keys";
    bool missing = false;
    for (size_t end = key.find('\\'); ; end = key.find('\\', end + 1)) {
        const std::string level = key.substr(0, end);
        // Once one level is missing, all deeper ones count as missing too. This has to run before
        // RegCreateKeyA, which makes all levels at once and would hide which of them are new.
        missing = missing || !RegistryKeyExists(level);
        if (missing) {
            Log(keysSection, level);
            m_installed.push_back({keysSection, level});
        }
        if (end == std::string::npos)
            break;
    }
    RegistryKeyHandle open;
    ASSERT_EQ(RegCreateKeyA(HKEY_LOCAL_MACHINE, key.c_str(), open.Receive()), ERROR_SUCCESS) << key;
    // Looked up before the value is written. One that existed already is overwritten but not
    // logged, since the log names only what the installation added.
    if (!ValueExists(key + "\\" + name)) {
        Log(prefix + " Registry Items", key + "\\" + name);
        m_installed.push_back({prefix + " Registry Items", key + "\\" + name});
    }
    RegSetValueExA(open.Get(), name, 0, REG_SZ, reinterpret_cast<const BYTE*>(data.c_str()),
                   static_cast<DWORD>(data.size() + 1));
}

void UninstallTest::Install() {
    // The product folder and the log, then the members in the installer's archive order.
    CreateFolderLogged(ProductFolder(), "Trazzle Dirs");
    Log("Trazzle Files", LogPath());
    m_installed.push_back({"Trazzle Files", LogPath()});

    const std::string uninstaller = ProductFolder() + "\\TrazzleUninstall.exe";
    const std::string zendrel = ReceiverFolder() + "\\Zendrel.exe";
    const std::string downloader = ProductFolder() + "\\OrvDL.exe";
    InstallFile(BuildPath(UNINSTALLER_EXE), uninstaller, "Trazzle Files");
    InstallFile(BuildPath(ORVFFTP_DLL), ProductFolder() + "\\Orvfftp.dll", "Trazzle Files");
    // Command lines are logged but not noted in m_installed, which holds only items that Exists
    // can look up.
    Log("Uninstall Command Line", zendrel, zendrel + " -unregister");
    CreateFolderLogged(ReceiverFolder(), "Zendrel Dirs");
    InstallFile(BuildPath(ZENDREL_EXE), zendrel, "Zendrel Files");
    Log("Uninstall Command Line", downloader, downloader + " -unregister");
    InstallFile(BuildPath(RECORDER_EXE), downloader, "Trazzle Files");
    ASSERT_TRUE(WriteText(ProductFolder() + "\\ReadMe.txt", "Trazzle for Gorvath\r\n"));
    Log("Trazzle Files", ProductFolder() + "\\ReadMe.txt");
    m_installed.push_back({"Trazzle Files", ProductFolder() + "\\ReadMe.txt"});

    // The registration, as the installer writes it.
    const std::string quoted = "\"" + uninstaller + "\"";
    // The first value in a key logs the missing key levels as well; the next call finds them there
    // and logs only its value.
    SetValueLogged(kProductSetupKey, "Directory", ProductFolder(), "Trazzle");
    SetValueLogged(kProductSetupKey, "Full Name", "Trazzle", "Trazzle");
    SetValueLogged(kProductUninstallKey, "DisplayName", "Trazzle", "Trazzle");
    SetValueLogged(kProductUninstallKey, "UninstallString", quoted, "Trazzle");
    SetValueLogged(kReceiverSetupKey, "Directory", ReceiverFolder(), "Zendrel");
    SetValueLogged(kReceiverSetupKey, "Full Name", "Trazzle for Gorvath", "Zendrel");
    Log("Dependents", "Zendrel");
    SetValueLogged(kReceiverUninstallKey, "DisplayName", "Trazzle for Gorvath", "Zendrel");
    SetValueLogged(kReceiverUninstallKey, "UninstallString", quoted + " -productid=Zendrel",
                   "Zendrel");
    // With null for section, key and value the call flushes the cached profile to disk, so that
    // another process reads the full log.
    WritePrivateProfileStringA(nullptr, nullptr, nullptr, LogPath().c_str());

    // The install command of Zendrel: its data types registered with the downloader.
    ProgramRun registering;
    ASSERT_TRUE(registering.Start(zendrel, "-register"));
    DWORD code = 1;
    ASSERT_TRUE(registering.WaitForExit(&code, kRunMs));
    ASSERT_EQ(code, 0u);
    // Checked here because ExpectAllGone later wants these keys gone, which would also hold if
    // they had never been registered.
    for (const char* dataType : kDataTypes)
        ASSERT_TRUE(RegistryKeyExists(kDataTypesKey + "\\" + dataType)) << dataType;
    // The downloader's: its link protocol, as its -register writes it (the recorder that stands
    // in for it records starts and registers nothing).
    ASSERT_TRUE(WriteProtocolRegistration(downloader.c_str()));
    ASSERT_TRUE(RegistryKeyExists(kProtocolCommandKey));
}

void UninstallTest::StartUninstaller(const std::string& arguments) {
    const std::string program = ProductFolder() + "\\TrazzleUninstall.exe";
    ASSERT_TRUE(m_run.Start(program, arguments)) << program;
}

BoxSeen UninstallTest::Answer(int button, const char* shot) {
    BoxSeen seen;
    // Uses the long limit, since a box may appear only after much of the uninstallation is done.
    // When none comes, the failure is recorded and an empty BoxSeen returned, so the test goes on.
    HWND box = m_run.WaitForWindow(kDialogClass, nullptr, kRunMs);
    if (box == nullptr) {
        ADD_FAILURE() << "no box appeared";
        return seen;
    }
    // The picture and the texts are taken before the button is pressed, while the box is still
    // there.
    if (shot != nullptr) {
        const std::string folder = BuildPath(SCREENSHOT_DIR);
        // The result is not looked at, as the folder may exist from an earlier run; a folder that
        // is really missing shows when the picture is saved.
        CreateDirectoryA(folder.c_str(), nullptr);
        EXPECT_TRUE(SaveWindowPng(box, (folder + "\\" + shot).c_str())) << shot;
    }
    seen.caption = WindowCaption(box);
    seen.text = MessageBoxText(box);
    EXPECT_TRUE(PressButton(box, button)) << seen.text;
    EXPECT_TRUE(m_run.WaitUntilGone(box, kRunMs));
    return seen;
}

DWORD UninstallTest::EndWithoutBox() {
    // Ends early when the process ends, so the 3 seconds are used up only by a program that is
    // still running. A box that comes later is answered by nobody, and the wait in ExitCode then
    // fails.
    HWND box = m_run.WaitForWindow(kDialogClass, nullptr, 3000);
    EXPECT_EQ(box, nullptr) << "unexpected box: " << WindowCaption(box) << " / "
                            << MessageBoxText(box);
    return ExitCode();
}

DWORD UninstallTest::ExitCode() {
    // WaitForExit leaves code alone when it fails, so a timeout cannot be taken for exit code 0.
    DWORD code = 0xDEAD;
    EXPECT_TRUE(m_run.WaitForExit(&code, kRunMs));
    return code;
}

std::vector<std::string> UninstallTest::TempFilesLeft() {
    // Woken by every change of the folder, with a deadline.
    ChangeNotificationHandle change(
        FindFirstChangeNotificationA(m_temp.Path().c_str(), FALSE, FILE_NOTIFY_CHANGE_FILE_NAME));
    const DWORD start = GetTickCount();
    std::vector<std::string> left = m_temp.Files();
    while (!left.empty() && change.IsValid()) {
        const DWORD spent = GetTickCount() - start;
        if (spent >= kRunMs)
            break;
        // A short bound as well: a change notification may be missed between two reads.
        const DWORD wait = kRunMs - spent < 500 ? kRunMs - spent : 500;
        if (WaitForSingleObject(change.Get(), wait) == WAIT_OBJECT_0)
            FindNextChangeNotification(change.Get());
        left = m_temp.Files();
    }
    return left;
}

// The section name decides how the entry is looked up, whatever prefix it has: "Trazzle Registry
// Keys" and "Zendrel Registry Keys" are both keys. An entry of no known kind is taken as a file.
bool UninstallTest::Exists(const Installed& entry) const {
    const std::string& s = entry.section;
    if (s.find("Registry Keys") != std::string::npos)
        return RegistryKeyExists(entry.key);
    if (s.find("Registry Items") != std::string::npos)
        return ValueExists(entry.key);
    if (s.find("Dirs") != std::string::npos)
        return FolderExists(entry.key);
    return GetFileAttributesA(entry.key.c_str()) != INVALID_FILE_ATTRIBUTES;
}

void UninstallTest::ExpectAllGone(const std::vector<std::string>& keep) {
    for (const Installed& entry : m_installed) {
        bool kept = false;
        for (const std::string& k : keep)
            kept = kept || k == entry.key;
        // Works both ways: an entry in keep has to be still there, any other has to be gone. The
        // names in keep must match the logged ones exactly, including case.
        EXPECT_EQ(Exists(entry), kept) << entry.section << ": " << entry.key;
    }
    // The data types and the protocol were registered without a log entry, so they are checked by
    // name, and keep has no effect on them.
    for (const char* dataType : kDataTypes)
        EXPECT_FALSE(RegistryKeyExists(kDataTypesKey + "\\" + dataType)) << dataType;
    EXPECT_FALSE(RegistryKeyExists(kProtocolKey));
}
