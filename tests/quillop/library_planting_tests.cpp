// A version.dll planted beside the installer is not the one it reads version information with.
//
// Wine loads its own version.dll first unless told otherwise, so the test tells it, for the two
// programs it runs, to prefer a version.dll of their folder, as Windows would pick one beside a
// program that does not guard against it. Wine's own user32.dll then imports the planted library
// into every such process, so whether it was loaded says nothing; what counts is which library
// answers the installer's questions. The planted one answers "no version information" for every
// file, which would make the installer replace a newer existing file.
#include "QuillopFixture.h"

#include "Win32Owners.h"

namespace {

const char kInstallerName[] = "QuillopBesidePlanted.exe";
const char kControlName[] = "LoadsVersionBesidePlanted.exe";

// Prefers a version.dll beside the program named name while it lives.
class PreferLocalVersionLibrary {
public:
    explicit PreferLocalVersionLibrary(const char* name)
        : m_key(std::string(kAppDefaults) + "\\" + name) {
        RegistryKey existing;
        m_madeAppDefaults = !existing.OpenForReading(HKEY_CURRENT_USER, kAppDefaults);
        RegistryKey overrides;
        m_set = overrides.Create(HKEY_CURRENT_USER, (m_key + "\\DllOverrides").c_str()) &&
                overrides.WriteText("version", "native,builtin");
    }
    ~PreferLocalVersionLibrary() {
        RegDeleteKeyA(HKEY_CURRENT_USER, (m_key + "\\DllOverrides").c_str());
        RegDeleteKeyA(HKEY_CURRENT_USER, m_key.c_str());
        if (m_madeAppDefaults)
            RegDeleteKeyA(HKEY_CURRENT_USER, kAppDefaults);
    }
    PreferLocalVersionLibrary(const PreferLocalVersionLibrary&) = delete;
    PreferLocalVersionLibrary& operator=(const PreferLocalVersionLibrary&) = delete;

    bool IsSet() const { return m_set; }

private:
    static constexpr const char* kAppDefaults = "Software\\Wine\\AppDefaults";
    std::string m_key;
    bool m_set = false;
    bool m_madeAppDefaults = false;
};

class LibraryPlantingTest : public QuillopTest {
protected:
    LibraryPlantingTest() {
        EXPECT_TRUE(CopyFileA(BuiltFile(PLANTED_VERSION_DLL).c_str(),
                              (m_planted / "version.dll").c_str(), FALSE));
    }

    TestDir m_planted;
    PreferLocalVersionLibrary m_installerOverride{kInstallerName};
    PreferLocalVersionLibrary m_controlOverride{kControlName};
};

TEST_F(LibraryPlantingTest, InstallerReadsVersionsWithTheSystemLibrary) {
    ASSERT_TRUE(m_installerOverride.IsSet());
    ASSERT_TRUE(m_controlOverride.IsSet());
    const std::string newer = BuiltFile(VERSIONED_200);

    // The planted library works: a program importing version.dll by name gets its answer.
    std::string control = m_planted / kControlName;
    ASSERT_TRUE(CopyFileA(BuiltFile(LOADS_VERSION_EXE).c_str(), control.c_str(), FALSE));
    DWORD exitCode = 0;
    RunToEnd(BuiltFile(LOADS_VERSION_EXE), newer, &exitCode);
    ASSERT_EQ(exitCode, 0u) << "without the planted library the version is found";
    RunToEnd(control, newer, &exitCode);
    ASSERT_EQ(exitCode, 1u) << "beside it the planted library answers";
    ASSERT_TRUE(FileExists(m_planted / "planted.mark"));

    // The installer beside it keeps an existing file of 2.0.0.0 against a member of 1.5.0.0.
    std::string installer = m_planted / kInstallerName;
    ASSERT_TRUE(MakeInstaller(installer, {{"[TRAZZLE]\\library.dll", BuiltFile(VERSIONED_150A)}},
                              m_scratch.Path()));
    ASSERT_TRUE(CreateDirectoryA(m_productFolder.c_str(), nullptr));
    const std::string existing = m_productFolder + "\\library.dll";
    ASSERT_TRUE(CopyFileA(newer.c_str(), existing.c_str(), FALSE));
    InstallSilently(installer);
    EXPECT_TRUE(ReadBytes(existing) == ReadBytes(newer))
        << "the newer file was replaced: the version was read with the planted library";
}

} // namespace
