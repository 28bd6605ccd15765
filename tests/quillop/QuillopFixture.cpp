/*
 * Runs the built installer as a separate process and drives it from outside: installers are made
 * by running the archive tool, message boxes are answered by pressing their buttons, and results
 * are read back from files and the registry. The fixture sets up the folders and the game's key
 * before a test and holds a guard for each written key. RunToEnd is the path of a whole run, and
 * InstallSilently adds the checks of a clean silent one. A test's end first waits for the receiver
 * and downloader programs to let go of their files.
 */
#include "QuillopFixture.h"

#include "Win32Owners.h"

#include <algorithm>
#include <cctype>

namespace {

// Keys an installation writes and the programs it starts write: removed when a test ends.
const char* const kWrittenKeys[] = {
    "Software\\Quenlar\\Setup\\Trazzle",
    "Software\\Quenlar\\Setup\\Zendrel",
    "Software\\Quenlar",
    "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Trazzle",
    "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Trazzle for Gorvath",
    "SOFTWARE\\Orv",
    "Software\\Classes\\orvdl",
};

} // namespace

std::string QuillopPath() {
    return BuildPath(QUILLOP_EXE);
}
std::string StubPath() {
    return BuildPath(QUILLOP_STUB_EXE);
}
std::string BuiltFile(const char* buildPath) {
    return BuildPath(buildPath);
}

std::string Lower(std::string text) {
    // The cast to unsigned char is needed: tolower is undefined for negative values, which a plain
    // char above ASCII would give.
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

bool EqualsIgnoringCase(const std::string& a, const std::string& b) {
    return Lower(a) == Lower(b);
}

std::string FileText(const std::string& path) {
    std::vector<unsigned char> bytes = ReadBytes(path);
    return std::string(bytes.begin(), bytes.end());
}

std::vector<std::string> FileLines(const std::string& path) {
    return NonEmptyLines(FileText(path));
}

bool MakeInstaller(const std::string& installer, const std::vector<PayloadMember>& members,
                   const std::string& scratch) {
    std::string archive = scratch + "\\payload.ozf";
    // A test may make several installers in one scratch folder, so an archive left by an earlier
    // call goes first.
    DeleteFileA(archive.c_str());
    std::string create = "create \"" + archive + "\"";
    for (const PayloadMember& member : members)
        create += " --name \"" + member.storedName + "\" \"" + member.source + "\"";
    // The order counts: append reads the archive that create has just written, so the loop stops
    // at the first step that fails.
    const std::string steps[] = {
        create, "append \"" + StubPath() + "\" \"" + archive + "\" \"" + installer + "\""};
    for (const std::string& arguments : steps) {
        ProgramRun tool;
        DWORD exitCode = 1;
        if (!tool.Start(BuiltFile(OZFTOOL_EXE), arguments) || !tool.WaitForExit(&exitCode) ||
            exitCode != 0) {
            ADD_FAILURE() << "ozftool " << arguments << " ended with " << exitCode;
            return false;
        }
    }
    return true;
}

// Members are initialised in the order of their declaration, so m_root and m_game exist before
// their paths are used here.
QuillopTest::QuillopTest()
    : m_productFolder(m_root / "Trazzle Product"),
      m_gamePath(ScopedRegistryValue::Text(kGameKey, "Path", m_game.Path())) {
    for (const char* key : kWrittenKeys)
        m_keys.push_back(std::make_unique<ScopedKeyRemoval>(key));
}

// This body runs before any member is destroyed, so the wait comes ahead of the folders' and key
// guards' own clean-up.
QuillopTest::~QuillopTest() {
    // Programs the installation started may still be running from the test's folders.
    WaitUntilFree(ReceiverFolder() + "\\Zendrel.exe");
    WaitUntilFree(m_productFolder + "\\OrvDL.exe");
}

std::vector<BoxSeen> QuillopTest::RunToEnd(const std::string& program,
                                           const std::string& arguments, DWORD* exitCode) {
    std::vector<BoxSeen> boxes;
    *exitCode = 0xDEADBEEF;
    if (!m_run.Start(program, arguments)) {
        ADD_FAILURE() << "cannot start " << program;
        return boxes;
    }
    DWORD deadline = GetTickCount() + 120000;
    while (!m_run.WaitForExit(exitCode, 100)) {
        for (HWND box : m_run.Windows(kDialogClass)) {
            if (!IsWindowVisible(box))
                continue;
            // Read before a button is pressed, since the box is gone afterwards.
            boxes.push_back(ReadBox(box));
            // The first button a box has: OK, or Yes.
            if (!PressButton(box, IDOK) && !PressButton(box, IDYES))
                PressButton(box, IDCANCEL);
            // Without this wait the next round could find the same box again and record it twice.
            m_run.WaitUntilGone(box);
        }
        // The signed difference stays right when the tick count wraps: a deadline that wrapped to
        // 100 still gives a negative result at tick 0xFFFFFFF0.
        if (static_cast<LONG>(GetTickCount() - deadline) > 0) {
            ADD_FAILURE() << program << " " << arguments << " did not end";
            return boxes;
        }
    }
    return boxes;
}

void QuillopTest::InstallSilently(const std::string& program, const std::string& extraArguments) {
    DWORD exitCode = 0;
    std::string arguments = "-silent " + ProductSwitch();
    if (!extraArguments.empty())
        arguments += " " + extraArguments;
    std::vector<BoxSeen> boxes = RunToEnd(program, arguments, &exitCode);
    for (const BoxSeen& box : boxes)
        ADD_FAILURE() << "box \"" << box.caption << "\": " << box.text;
    EXPECT_EQ(exitCode, 0u);
}

bool QuillopTest::WaitUntilFree(const std::string& path, DWORD timeoutMs) {
    DWORD start = GetTickCount();
    for (;;) {
        // Share mode 0 with write access fails while the file is running or open elsewhere, so a
        // successful open shows that it is free.
        FileHandle file(CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                    FILE_ATTRIBUTE_NORMAL, nullptr));
        if (file.IsValid())
            return true;
        // A file or folder that does not exist has nothing running from it and counts as free.
        if (GetLastError() == ERROR_FILE_NOT_FOUND || GetLastError() == ERROR_PATH_NOT_FOUND)
            return true;
        if (GetTickCount() - start > timeoutMs)
            return false;
        Sleep(50); // poll interval of the deadline wait
    }
}
