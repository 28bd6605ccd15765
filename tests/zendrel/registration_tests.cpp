// "-REGISTER" and "-UNREGISTER": the five data type registrations with the downloader, read back
// from the downloader's registry where the transfer library keeps them.
#include "ZendrelFixture.h"

#include <memory>

namespace {

struct Registration {
    const char* dataType;
    const char* command;
    DWORD installable;
};

// In the order in which they are made.
const Registration kExpected[] = {
    {"Gorvath_skinfile", "-f<file> -i<info>", 1},
    {"Gorvath_logofile", "-f<file> -i<info>", 1},
    {"Gorvath_vehfile", "-f<file> -i<info>", 1},
    {"Gorvath_facefile", "-f<file> -i<info>", 1},
    {"Gorvath_uploadlauncher", "", 0},
};

class RegistrationTest : public ZendrelTest {
protected:
    RegistrationTest() {
        for (const Registration& r : kExpected)
            m_keys.push_back(std::make_unique<ScopedKeyRemoval>(DataTypeKey(r.dataType)));
    }

    static std::string DataTypeKey(const char* dataType) { return kDataTypesKey + "\\" + dataType; }

    void Run(const std::string& arguments) {
        Start(arguments);
        ExpectEndWithoutBox(0);
    }

    // Checks the five registrations and that they were made in order after sequence; returns
    // the last one's sequence number.
    DWORD ExpectRegistered(DWORD after) {
        for (const Registration& r : kExpected) {
            SCOPED_TRACE(r.dataType);
            std::string key = DataTypeKey(r.dataType);
            EXPECT_EQ(ReadRegistryText(key, "Program"), std::optional<std::string>(ZendrelPath()));
            EXPECT_EQ(ReadRegistryText(key, "Command"), std::optional<std::string>(r.command));
            EXPECT_EQ(ReadRegistryNumber(key, "Installable"), std::optional<DWORD>(r.installable));
            EXPECT_EQ(ReadRegistryNumber(key, "Flags"), std::optional<DWORD>(0));
            EXPECT_EQ(ReadRegistryNumber(key, "Level"), std::optional<DWORD>(125));
            DWORD sequence = ReadRegistryNumber(key, "Sequence").value_or(0);
            EXPECT_GT(sequence, after);
            after = sequence;
        }
        return after;
    }

    void ExpectNoneRegistered() {
        for (const Registration& r : kExpected)
            EXPECT_FALSE(RegistryKeyExists(DataTypeKey(r.dataType))) << r.dataType;
    }

    // Keys the program makes through the library, removed when the test ends.
    ScopedKeyRemoval m_downloader{"SOFTWARE\\Orv"};
    std::vector<std::unique_ptr<ScopedKeyRemoval>> m_keys;
};

TEST_F(RegistrationTest, RegisterSwitchesMakeTheFiveRegistrationsInOrder) {
    const char* const lines[] = {"-register", "-Register", "-REGISTERED",
                                 "-fA.OZF -iA.INF -register"};
    ExpectNoneRegistered();
    DWORD last = 0;
    // Every run registers all five again, each time after the run before.
    for (const char* line : lines) {
        SCOPED_TRACE(line);
        Run(line);
        last = ExpectRegistered(last);
    }
}

TEST_F(RegistrationTest, UnregisterSwitchesRemoveThem) {
    for (const char* line : {"-unregister", "-UNREGISTERX"}) {
        SCOPED_TRACE(line);
        Run("-register");
        ExpectRegistered(0);
        Run(line);
        ExpectNoneRegistered();
    }
    // Nothing registered is no error either.
    Run("-unregister");
    ExpectNoneRegistered();
}

} // namespace
