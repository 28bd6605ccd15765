// Command lines end to end: each reaches one result code, whose message box (or none) the user
// sees; the process ends with exit code 0 after every command line.
#include "ZendrelFixture.h"

#include "TestFiles.h"

namespace {

struct LineCase {
    const char* name;
    const char* arguments; // "{name}" stands for the received file of that name
    const char* caption;   // null: no message box
    const char* text;
};

constexpr const char* kNoFile = "Error: No such file";
constexpr const char* kNoFileText = "Error: File doesn't exist";
constexpr const char* kNoInfo = "Error: No such Meta file";
constexpr const char* kNoInfoText = "Meta file doesn't exist";
constexpr const char* kUnknown = "Error";
constexpr const char* kUnknownText = "There was a critical unknown error";
constexpr const char* kBadSwitch = "Error: Unkown registering error.";
constexpr const char* kBadSwitchText = "There was an error Registering the MIME types";
constexpr const char* kNotWritten = "File was not copied.";
constexpr const char* kNotWrittenText = "Unable to write file.";
constexpr const char* kSuccess = "Success";
constexpr const char* kSuccessText = "The file was installed successfully!";

const LineCase kLines[] = {
    // 35: no existing "-F" file.
    {"no switch at all", "hello", kNoFile, kNoFileText},
    {"relative names that do not exist", "-fA -iB", kNoFile, kNoFileText},
    {"lone -R at the end", "-R", kNoFile, kNoFileText},
    {"path cut at its '-'", "-f{MY-FILES\\red.ozf} -i{red.inf}", kNoFile, kNoFileText},
    // 36: no existing "-I" file.
    {"received file only", "-f{red.ozf}", kNoInfo, kNoInfoText},
    {"information file missing", "-f{red.ozf} -i{none.inf}", kNoInfo, kNoInfoText},
    // 42: installed.
    {"received logo", "-f{red.ozf} -i{red.inf}", kSuccess, kSuccessText},
    {"info before file", "-i{red.inf} -f{red.ozf}", kSuccess, kSuccessText},
    {"last -f with a value wins", "-f{none.ozf} -f{red.ozf} -f-i{red.inf}", kSuccess, kSuccessText},
    {"lone -R after a valid pair", "-f{red.ozf} -i{red.inf} -R", kSuccess, kSuccessText},
    // 71: a misspelt registration switch.
    {"-Rfoo", "-Rfoo", kBadSwitch, kBadSwitchText},
    {"-Ufoo", "-Ufoo", kBadSwitch, kBadSwitchText},
    {"misspelt switch after a valid pair", "-f{red.ozf} -i{red.inf} -Regist", kBadSwitch,
     kBadSwitchText},
    // 101: not written.
    {"received file that is no archive", "-f{plain.ozf} -i{red.inf}", kNotWritten, kNotWrittenText},
    // 0: no installable kind.
    {"upload launcher data type", "-f{red.ozf} -i{launcher.inf}", kUnknown, kUnknownText},
    {"record without a data type", "-f{red.ozf} -i{nokind.inf}", kUnknown, kUnknownText},
    {"information file without separator", "-f{red.ozf} -i{garbage.inf}", kUnknown, kUnknownText},
};

class CommandLineTest : public ZendrelTest {
protected:
    void SetUp() override {
        ASSERT_TRUE(CreateDirectoryA((m_received / "MY").c_str(), nullptr));
        ASSERT_TRUE(MakeArchive(m_received / "red.ozf", {{"red.bmp", "logo", StampOf(1)}},
                                m_received.Path()));
        ASSERT_TRUE(WriteText(m_received / "plain.ozf", "just some text, no archive"));
        ASSERT_TRUE(MakeInfoFile(m_received / "red.inf", "Gorvath_logofile"));
        ASSERT_TRUE(MakeInfoFile(m_received / "launcher.inf", "Gorvath_uploadlauncher"));
        ASSERT_TRUE(MakeInfoFile(m_received / "nokind.inf", nullptr));
        ASSERT_TRUE(WriteText(m_received / "garbage.inf", "no separator in here\r\n"));
    }

    // arguments with every "{name}" replaced by the path of the received file name.
    std::string Expand(const std::string& arguments) const {
        std::string out;
        for (size_t i = 0; i < arguments.size(); ++i) {
            size_t close = arguments.find('}', i);
            if (arguments[i] == '{' && close != std::string::npos) {
                out += m_received / arguments.substr(i + 1, close - i - 1);
                i = close;
            } else {
                out += arguments[i];
            }
        }
        return out;
    }
};

TEST_F(CommandLineTest, EachLineReachesItsResult) {
    ASSERT_EQ(m_received.Path().find('-'), std::string::npos);
    for (const LineCase& c : kLines) {
        SCOPED_TRACE(c.name);
        // A game folder of its own for every line, so that no logos folder is there yet.
        TestDir game;
        ScopedRegistryValue gamePath = ScopedRegistryValue::Text(kGameKey, "Path", game.Path());
        Start(Expand(c.arguments));
        if (c.caption != nullptr)
            ExpectBox(c.caption, c.text);
        ExpectEndWithoutBox(0);
        bool installed = c.caption == kSuccess;
        EXPECT_EQ(FileText(game / "logos\\red.bmp"), installed ? "logo" : "");
    }
}

// A path past 255 characters is refused, never cut: cut, these would name red.ozf and red.inf.
TEST_F(CommandLineTest, PathsTooLongAreRefusedNeverCut) {
    // A copy of the received file of the given name, reached through ".\\" levels by a path of
    // exactly 255 characters: the copy's name is one character longer where the levels alone
    // cannot make up the length.
    auto pathOf255 = [this](const std::string& stem, const std::string& extension) {
        std::string folder = m_received.Path() + "\\";
        std::string name = stem + extension;
        if ((255 - folder.size() - name.size()) % 2 != 0) {
            name = stem + "1" + extension;
            EXPECT_TRUE(CopyFileA((m_received / (stem + extension)).c_str(),
                                  (m_received / name).c_str(), FALSE));
        }
        while (folder.size() + name.size() < 255)
            folder += ".\\";
        EXPECT_EQ(folder.size() + name.size(), 255u);
        return folder + name;
    };
    const std::string file = pathOf255("red", ".ozf");
    const std::string info = pathOf255("red", ".inf");
    const struct {
        const char* label;
        std::string arguments;
        const char* caption;
        const char* text;
    } cases[] = {
        {"both exactly 255 characters", "-f" + file + " -i" + info, kSuccess, kSuccessText},
        {"the file's path longer", "-f" + file + "x.ozf -i" + info, kNoFile, kNoFileText},
        {"the information file's path longer", "-f" + file + " -i" + info + "x.inf", kNoInfo,
         kNoInfoText},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        TestDir game;
        ScopedRegistryValue gamePath = ScopedRegistryValue::Text(kGameKey, "Path", game.Path());
        Start(c.arguments);
        ExpectBox(c.caption, c.text);
        ExpectEndWithoutBox(0);
        EXPECT_EQ(FileText(game / "logos\\red.bmp"), c.caption == kSuccess ? "logo" : "");
    }
}

} // namespace
