// The downloader's registry of data types as the built Orvfftp.dll writes it, read back from the
// registry. Every key and value the tests make is removed again when the test ends.
#include "DownloaderRegistryLayout.h"
#include "LoadedLibrary.h"
#include "Win32Owners.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

// A key that is there but cannot be opened for reading counts as missing too.
bool KeyExists(const std::string& path) {
    RegistryKey key;
    return key.Open(HKEY_LOCAL_MACHINE, path.c_str(), KEY_READ);
}

std::string TypeKey(const std::string& name) {
    // The name is joined on as it stands. One with a backslash therefore leads to a key further
    // down, which the test of refused registrations has to allow for.
    return std::string(orvfftp::kFileDataTypesKey) + "\\" + name;
}

// An empty result means that the key or the value is missing, which keeps a missing number apart
// from a stored 0.
std::optional<DWORD> ReadNumber(const std::string& path, const char* name) {
    RegistryKey key;
    DWORD value = 0;
    if (!key.Open(HKEY_LOCAL_MACHINE, path.c_str(), KEY_READ) || !key.ReadNumber(name, &value))
        return std::nullopt;
    return value;
}

std::optional<std::string> ReadText(const std::string& path, const char* name) {
    RegistryKey key;
    // One character more than the longest registered text, for the terminator.
    char text[orvfftp::kMaxRegisteredTextLength + 1];
    if (!key.Open(HKEY_LOCAL_MACHINE, path.c_str(), KEY_READ) ||
        !key.ReadText(name, text, sizeof text))
        return std::nullopt;
    return std::string(text);
}

// Puts the downloader's keys back as they were: deletes the test's data type keys and every key
// on the way to them that the test made, and restores NextSequence.
class DownloaderKeysGuard {
public:
    // Has to be constructed before the test registers anything, since NextSequence and the list of
    // missing keys must show the state from before the test.
    explicit DownloaderKeysGuard(std::vector<std::string> names)
        : m_names(std::move(names)),
          m_nextSequence(ReadNumber(orvfftp::kDownloaderKey, orvfftp::kNextSequenceValue)) {
        const std::string chain[] = {"SOFTWARE\\Orv", "SOFTWARE\\Orv\\Trazzle",
                                     orvfftp::kDownloaderKey, orvfftp::kFileDataTypesKey};
        // Walks from the outside in, so m_made ends up in that order and the destructor can go
        // through it backwards.
        for (const std::string& key : chain) {
            if (!KeyExists(key))
                m_made.push_back(key);
        }
        // Clears what a run that was cut short may have left behind under the same process id.
        for (const std::string& name : m_names)
            RegDeleteKeyA(HKEY_LOCAL_MACHINE, TypeKey(name).c_str());
    }
    ~DownloaderKeysGuard() {
        // The data type keys go first, because RegDeleteKeyA refuses a key that still has subkeys
        // and their parent may have to go as well.
        for (const std::string& name : m_names)
            RegDeleteKeyA(HKEY_LOCAL_MACHINE, TypeKey(name).c_str());
        RegistryKey downloader;
        if (downloader.Open(HKEY_LOCAL_MACHINE, orvfftp::kDownloaderKey, KEY_READ | KEY_WRITE)) {
            // A counter that existed gets its old number back; one that the test brought into
            // being is removed, not set to 0.
            if (m_nextSequence)
                downloader.WriteNumber(orvfftp::kNextSequenceValue, *m_nextSequence);
            else
                RegDeleteValueA(downloader.Get(), orvfftp::kNextSequenceValue);
        }
        // Closed before the deletions, since Windows keeps a deleted key until its last open
        // handle is closed.
        downloader.Close();
        // Innermost first: where all four keys were missing, the key of the data types goes first
        // and "SOFTWARE\Orv" last.
        for (auto key = m_made.rbegin(); key != m_made.rend(); ++key)
            RegDeleteKeyA(HKEY_LOCAL_MACHINE, key->c_str()); // only when left empty
    }
    DownloaderKeysGuard(const DownloaderKeysGuard&) = delete;
    DownloaderKeysGuard& operator=(const DownloaderKeysGuard&) = delete;

private:
    std::vector<std::string> m_names;
    // Empty when the value did not exist at the start.
    std::optional<DWORD> m_nextSequence;
    std::vector<std::string> m_made; // outermost first
};

// Names of this process's own, so that no real registration is touched.
std::string TestName(const char* suffix) {
    return "OrvfftpTest_" + std::to_string(GetCurrentProcessId()) + "_" + suffix;
}

class DownloaderRegistryTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(library.IsLoaded());
        ASSERT_TRUE(api.Complete());
    }

    const std::string skin = TestName("skin");
    const std::string logo = TestName("logo");
    const std::string launcher = TestName("launcher");
    // The place in the class matters. Members are built in the order of declaration, so the names
    // exist before the guard copies them, and they are destroyed in reverse, so the registry is
    // put back after the library object is gone. GoogleTest makes a new fixture for each test, and
    // with it a new guard.
    DownloaderKeysGuard guard{{skin, logo, launcher}};
    LoadedLibrary library{BuiltLibraryPath("Orvfftp.dll")};
    OrvfftpApi api{library};
    const char* program = "C:\\Program Files\\Orv\\Zendrel.exe";
    const char* command = "-f<file> -i<info>";
};

TEST_F(DownloaderRegistryTest, RegistrationsAreWrittenWithTheirOrder) {
    api.FO_DownloaderRegisterFileDataType(skin.c_str(), program, command, 1, 0, 125);
    // Flags and level differ here from each other and from the other rows, so numbers stored under
    // the wrong value name would show.
    api.FO_DownloaderRegisterFileDataType(logo.c_str(), program, command, 1, 7, 9);
    // An empty command is accepted and stored as an empty text, unlike an empty program, which a
    // later test expects to be refused.
    api.FO_DownloaderRegisterFileDataType(launcher.c_str(), program, "", 0, 0, 125);

    struct Expected {
        const std::string& name;
        const char* command;
        DWORD installable, flags, level;
    };
    const Expected expected[] = {
        {skin, command, 1, 0, 125},
        {logo, command, 1, 7, 9},
        {launcher, "", 0, 0, 125},
    };
    // The first number depends on what the machine has registered before, so only the steps are
    // checked: if the first type gets 5, the others must get 6 and 7, and NextSequence must then
    // be 8.
    std::optional<DWORD> previous;
    for (const Expected& e : expected) {
        SCOPED_TRACE(e.name);
        std::string key = TypeKey(e.name);
        EXPECT_EQ(ReadText(key, "Program"), std::optional<std::string>(program));
        EXPECT_EQ(ReadText(key, "Command"), std::optional<std::string>(e.command));
        // An empty optional never equals a number, so a missing value fails even where 0 is
        // expected.
        EXPECT_EQ(ReadNumber(key, "Installable"), e.installable);
        EXPECT_EQ(ReadNumber(key, "Flags"), e.flags);
        EXPECT_EQ(ReadNumber(key, "Level"), e.level);
        std::optional<DWORD> sequence = ReadNumber(key, "Sequence");
        ASSERT_TRUE(sequence.has_value());
        if (previous) {
            EXPECT_EQ(*sequence, *previous + 1);
        }
        previous = sequence;
    }
    EXPECT_EQ(ReadNumber(orvfftp::kDownloaderKey, "NextSequence"), *previous + 1);
}

TEST_F(DownloaderRegistryTest, RegisteringAgainReplacesTheValuesWithANewSequence) {
    api.FO_DownloaderRegisterFileDataType(skin.c_str(), program, command, 1, 0, 125);
    api.FO_DownloaderRegisterFileDataType(logo.c_str(), program, command, 1, 0, 125);
    // Another program may take over a registered name, and each of its values must change with it.
    api.FO_DownloaderRegisterFileDataType(skin.c_str(), "D:\\Other\\Zendrel.exe", "-x<file>", 0, 3,
                                          4);
    EXPECT_EQ(ReadText(TypeKey(skin), "Program"),
              std::optional<std::string>("D:\\Other\\Zendrel.exe"));
    EXPECT_EQ(ReadText(TypeKey(skin), "Command"), std::optional<std::string>("-x<file>"));
    EXPECT_EQ(ReadNumber(TypeKey(skin), "Installable"), 0u);
    EXPECT_EQ(ReadNumber(TypeKey(skin), "Flags"), 3u);
    EXPECT_EQ(ReadNumber(TypeKey(skin), "Level"), 4u);
    std::optional<DWORD> skinSequence = ReadNumber(TypeKey(skin), "Sequence");
    std::optional<DWORD> logoSequence = ReadNumber(TypeKey(logo), "Sequence");
    ASSERT_TRUE(skinSequence && logoSequence);
    // The skin was registered first and so started below the logo. It can only be above it now if
    // the second registration took a new number: with 5 and 6 at first, it moves to 7.
    EXPECT_GT(*skinSequence, *logoSequence);
}

TEST_F(DownloaderRegistryTest, OnlyTheRegisteringProgramRemovesARegistration) {
    api.FO_DownloaderRegisterFileDataType(skin.c_str(), program, command, 1, 0, 125);
    // The file name is the same and only the folder differs, so the whole path has to be compared.
    api.FO_DownloaderUnregisterFileDataType(skin.c_str(), "C:\\Evil\\Zendrel.exe");
    api.FO_DownloaderUnregisterFileDataType(skin.c_str(), "");
    api.FO_DownloaderUnregisterFileDataType(skin.c_str(), nullptr);
    EXPECT_TRUE(KeyExists(TypeKey(skin)));
    EXPECT_EQ(ReadText(TypeKey(skin), "Program"), std::optional<std::string>(program));

    // The same path in other capitals counts as the same program.
    api.FO_DownloaderUnregisterFileDataType(skin.c_str(), "c:\\PROGRAM FILES\\orv\\zendrel.EXE");
    EXPECT_FALSE(KeyExists(TypeKey(skin)));
}

TEST_F(DownloaderRegistryTest, UnregisteringWhatIsNotRegisteredChangesNothing) {
    api.FO_DownloaderRegisterFileDataType(logo.c_str(), program, command, 1, 0, 125);
    api.FO_DownloaderUnregisterFileDataType(skin.c_str(), program);
    // The second call meets whatever the first one left, which must still be nothing.
    api.FO_DownloaderUnregisterFileDataType(skin.c_str(), program);
    EXPECT_FALSE(KeyExists(TypeKey(skin)));
    EXPECT_TRUE(KeyExists(TypeKey(logo)));
}

TEST_F(DownloaderRegistryTest, RefusedRegistrationsWriteNothing) {
    // If this were accepted, it would make a key below that of the skin and so the skin's key as
    // well, which is why the loop looks for that one.
    std::string nested = skin + "\\" + logo;
    // Longer than the limit by the whole length of the launcher's name. The loop also looks for
    // the name cut off at the limit, in case it was shortened and not refused.
    std::string tooLong = launcher + std::string(orvfftp::kMaxDataTypeNameLength, 'x');
    std::string longProgram(orvfftp::kMaxRegisteredTextLength + 1, 'p');
    struct Case {
        const char* label;
        const char* name;
        const char* program;
    };
    const Case cases[] = {
        {"name with a backslash", nested.c_str(), program},
        {"name above the limit", tooLong.c_str(), program},
        {"empty name", "", program},
        {"null name", nullptr, program},
        {"null program", launcher.c_str(), nullptr},
        {"empty program", launcher.c_str(), ""},
        {"program above the limit", launcher.c_str(), longProgram.c_str()},
    };
    // May be empty on a machine without the counter; it must then stay empty, so a refused call
    // may not even create it.
    std::optional<DWORD> next = ReadNumber(orvfftp::kDownloaderKey, "NextSequence");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // The other arguments are good in each case, so the name or the program is the only ground
        // for refusal.
        api.FO_DownloaderRegisterFileDataType(c.name, c.program, command, 1, 0, 125);
        EXPECT_FALSE(KeyExists(TypeKey(skin)));
        EXPECT_FALSE(KeyExists(TypeKey(launcher)));
        EXPECT_FALSE(KeyExists(TypeKey(tooLong.substr(0, orvfftp::kMaxDataTypeNameLength))));
        EXPECT_EQ(ReadNumber(orvfftp::kDownloaderKey, "NextSequence"), next);
    }
    api.FO_DownloaderRegisterFileDataType(skin.c_str(), program, command, 1, 0, 125);
    // Here the program matches the registered one, so only the name can stop the removal. An empty
    // name would lead to the key that holds all the data types, which must still be there at the
    // end.
    api.FO_DownloaderUnregisterFileDataType(nested.c_str(), program);
    api.FO_DownloaderUnregisterFileDataType("", program);
    EXPECT_TRUE(KeyExists(TypeKey(skin)));
    EXPECT_TRUE(KeyExists(orvfftp::kFileDataTypesKey));
}

} // namespace
