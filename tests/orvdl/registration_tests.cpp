// OrvDL -register and -unregister: the "orvdl:" link protocol for the whole machine.
#include "OrvDLFixture.h"

#include <cctype>

namespace {

const std::string kCommandKey = "Software\\Classes\\orvdl\\shell\\open\\command";

std::string Upper(std::string text) {
    for (char& c : text)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

class ProtocolTest : public OrvDLTest {
protected:
    // Runs OrvDL with arguments and expects it to end with exit code 0 before any box could be
    // answered: it shows nothing.
    void RunQuietly(const std::string& arguments) {
        Start(arguments);
        DWORD code = 1;
        ASSERT_TRUE(m_run.WaitForExit(&code));
        EXPECT_EQ(code, 0u);
    }

    ScopedKeyRemoval m_cleanUp{kProtocolKey};
};

} // namespace

TEST_F(ProtocolTest, RegisterWritesTheProtocolAndUnregisterRemovesIt) {
    RunQuietly("-register");
    EXPECT_EQ(ReadRegistryText(kProtocolKey, ""), "URL:Trazzle download");
    EXPECT_EQ(ReadRegistryText(kProtocolKey, "URL Protocol"), "");
    EXPECT_EQ(ReadRegistryText(kCommandKey, ""), Quoted(OrvDLPath()) + " \"%1\"");

    RunQuietly("-unregister");
    EXPECT_FALSE(RegistryKeyExists(kProtocolKey));
}

// The installer starts it in any letter case; a second -register writes the same again.
TEST_F(ProtocolTest, RegisterTwiceInAnyLetterCase) {
    RunQuietly("-REGISTER");
    RunQuietly("-Register");
    EXPECT_EQ(ReadRegistryText(kCommandKey, ""), Quoted(OrvDLPath()) + " \"%1\"");
    RunQuietly("-UNREGISTER");
    EXPECT_FALSE(RegistryKeyExists(kProtocolKey));
}

// Unregistering compares the registered program with this one ignoring letter case, and leaves a
// registration of another program alone.
TEST_F(ProtocolTest, UnregisterRemovesOnlyItsOwnRegistration) {
    const struct {
        const char* label;
        std::string command;
        bool removed;
    } cases[] = {
        {"this program in other letter case", Quoted(Upper(OrvDLPath())) + " \"%1\"", true},
        {"another program", "\"C:\\Other\\OrvDL.exe\" \"%1\"", false},
        {"a longer path", Quoted(OrvDLPath() + ".old") + " \"%1\"", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        {
            ScopedRegistryValue other = ScopedRegistryValue::Text(kCommandKey, "", c.command);
            RunQuietly("-unregister");
            EXPECT_EQ(RegistryKeyExists(kCommandKey), !c.removed);
            if (!c.removed) {
                EXPECT_EQ(ReadRegistryText(kCommandKey, ""), c.command);
            }
        }
        DeleteRegistryTree(kProtocolKey);
    }
}

TEST_F(ProtocolTest, UnregisterWithoutRegistrationIsNoError) {
    RunQuietly("-unregister");
    EXPECT_FALSE(RegistryKeyExists(kProtocolKey));
}

// The installer compares versions of the files it installs: OrvDL carries the product's.
TEST_F(OrvDLTest, CarriesTheProductVersion) {
    DWORD ignored = 0;
    DWORD size = GetFileVersionInfoSizeA(OrvDLPath().c_str(), &ignored);
    ASSERT_GT(size, 0u);
    std::vector<char> block(size);
    ASSERT_TRUE(GetFileVersionInfoA(OrvDLPath().c_str(), 0, size, block.data()));
    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT length = 0;
    ASSERT_TRUE(VerQueryValueA(block.data(), "\\", reinterpret_cast<void**>(&fixed), &length));
    EXPECT_EQ(fixed->dwFileType, static_cast<DWORD>(VFT_APP));
    EXPECT_EQ(fixed->dwFileVersionMS, MAKELONG(TRAZZLE_VERSION_MINOR, TRAZZLE_VERSION_MAJOR));
    char* name = nullptr;
    ASSERT_TRUE(VerQueryValueA(block.data(), "\\StringFileInfo\\040904B0\\OriginalFilename",
                               reinterpret_cast<void**>(&name), &length));
    EXPECT_STREQ(name, "OrvDL.exe");
}
