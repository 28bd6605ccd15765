// A transfer library that cannot be used stops the program before it looks at its command line:
// one box captioned "Trazzle Error", then exit code -1.
#include "ZendrelFixture.h"

namespace {

// The states of the setup key's "Directory" value that a case can ask for;
// LoadErrorTest::Directory turns each into a registry value.
enum class Library { None, EmptyFolder, Incomplete, TooLong };

struct LoadCase {
    const char* name;
    const char* arguments;
    Library library;
    // Without a number the "Language" value is absent, which must give the same texts as 0; with 1
    // the box says "Unknown Language." whatever is wrong with the library.
    std::optional<DWORD> language;
    const char* text;
};

// The command line is not looked at: neither the wizard opens nor a misspelt switch is reported
// nor anything registered.
const LoadCase kLoadCases[] = {
    {"no Directory value", "", Library::None, std::nullopt, "Unable to locate Orvfftp.DLL."},
    {"folder without the library", "-Rfoo", Library::EmptyFolder, std::nullopt,
     "Unable to locate Orvfftp.DLL."},
    {"folder too long for the file name", "", Library::TooLong, std::nullopt,
     "Unable to locate Orvfftp.DLL."},
    {"library without FO_GetLatestVersion", "", Library::Incomplete, std::nullopt,
     "Old version of Orvfftp.DLL."},
    {"old library, registration switch", "-register", Library::Incomplete, std::nullopt,
     "Old version of Orvfftp.DLL."},
    {"language 0 is the known one", "-Rfoo", Library::Incomplete, 0, "Old version of Orvfftp.DLL."},
    {"language 1, no library", "", Library::EmptyFolder, 1, "Unknown Language."},
    {"language 1, old library", "-Rfoo", Library::Incomplete, 1, "Unknown Language."},
};

class LoadErrorTest : public ZendrelTest {
protected:
    // The caller must hold the returned object until the program has ended, since it keeps the
    // value in place.
    ScopedRegistryValue Directory(Library library) const {
        switch (library) {
        case Library::None:
            break;
        case Library::EmptyFolder:
            return ScopedRegistryValue::Text(kSetupKey, "Directory", m_received.Path());
        case Library::Incomplete:
            return ScopedRegistryValue::Text(kSetupKey, "Directory", IncompleteLibraryFolder());
        // 3 + 250 = 253 characters; a backslash and the 11 of "Orvfftp.DLL" make 265, past
        // MAX_PATH (260).
        case Library::TooLong:
            return ScopedRegistryValue::Text(kSetupKey, "Directory",
                                             std::string("C:\\").append(250, 'd'));
        }
        return ScopedRegistryValue::Absent(kSetupKey, "Directory");
    }
};

TEST_F(LoadErrorTest, OneBoxThenExitCodeMinusOne) {
    // Registrations already present would make the check at the end of the loop fail without the
    // program's doing.
    ScopedKeyRemoval registrations(kDataTypesKey);
    for (const LoadCase& c : kLoadCases) {
        SCOPED_TRACE(c.name);
        // Overrides the fixture's m_library, which names a usable library, for this case only.
        ScopedRegistryValue directory = Directory(c.library);
        ScopedRegistryValue language =
            c.language ? ScopedRegistryValue::Number(kSettingsKey, "Language", *c.language)
                       : ScopedRegistryValue::Absent(kSettingsKey, "Language");
        Start(c.arguments);
        ExpectBox("Trazzle Error", c.text);
        // Exit codes are unsigned, so -1 arrives as 0xFFFFFFFF.
        ExpectEndWithoutBox(static_cast<DWORD>(-1));
        // Matters most for "-register", which would register the types if the command line were
        // read.
        EXPECT_FALSE(RegistryKeyExists(kDataTypesKey + "\\Gorvath_skinfile"));
    }
}

} // namespace
