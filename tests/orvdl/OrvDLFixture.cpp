#include "OrvDLFixture.h"

#include "BrowserLayout.h"
#include "ExchangeFolder.h"
#include "MetaDataRecord.h"
#include "OrvfftpApi.h"
#include "OzfBytes.h"
#include "Sha256.h"
#include "Thumbnails.h"
#include "Win32Owners.h"

#include <cstring>

const std::string kExchangeSettingKey = "SOFTWARE\\Orv\\Trazzle";
const std::string kDownloaderSettingKey = "SOFTWARE\\Orv\\Trazzle\\Downloader";
const std::string kBrowserSettingsKey = "SOFTWARE\\Orv\\Trazzle\\Downloader\\Settings";

namespace {

// How long the stand-in may take to be started and to write its record.
constexpr DWORD kStandInWaitMs = 30000;

// Builds both kinds of archive. With gzip the stored data is the packed form, but the size given
// beside it and the total in the trailer remain those of the unpacked content: members of 3 and 5
// bytes give a trailer of 2 members and 8 bytes either way.
std::vector<unsigned char>
ArchiveOf(const std::vector<std::pair<std::string, std::string>>& members, bool gzip) {
    OzfBytes bytes;
    bytes.Header();
    uint32_t total = 0;
    for (const auto& [name, content] : members) {
        std::string data = content;
        if (gzip) {
            std::vector<unsigned char> packed =
                GzipFileBytes(std::vector<unsigned char>(content.begin(), content.end()));
            data.assign(packed.begin(), packed.end());
        }
        bytes.Member(name, data, static_cast<uint32_t>(content.size()));
        total += static_cast<uint32_t>(content.size());
    }
    bytes.Trailer(static_cast<uint32_t>(members.size()), total);
    return bytes.Bytes();
}

} // namespace

std::string Quoted(const std::string& text) {
    // Built by appending: a concatenation starting at a literal trips a false -Wrestrict.
    std::string quoted;
    // Room for the text and its two quotes. Quotes already inside text are copied as they are, not
    // escaped.
    quoted.reserve(text.size() + 2);
    quoted.push_back('"');
    quoted.append(text);
    quoted.push_back('"');
    return quoted;
}

std::string ScreenshotPath(const char* name) {
    return BuildPath(ORVDL_SCREENSHOT_DIR) + "\\" + name;
}

std::vector<unsigned char>
PlainArchive(const std::vector<std::pair<std::string, std::string>>& members) {
    return ArchiveOf(members, false);
}

std::vector<unsigned char>
GzipArchive(const std::vector<std::pair<std::string, std::string>>& members) {
    return ArchiveOf(members, true);
}

// Loads the built library at run time and looks up its functions by name. If the library or a
// function is not there, made stays false, just as it does when the bytes are refused.
RecordValues ReadRawRecord(const std::vector<unsigned char>& raw) {
    RecordValues values;
    ModuleHandle library(LoadLibraryA(BuildPath(ORVFFTP_DLL).c_str()));
    if (!library.IsValid())
        return values;
    auto newRaw = reinterpret_cast<PFN_FFTP_NewMetaDataRaw>(
        reinterpret_cast<void*>(GetProcAddress(library.Get(), "FFTP_NewMetaDataRaw")));
    auto value = reinterpret_cast<PFN_FFTP_GetMetaDataValue>(
        reinterpret_cast<void*>(GetProcAddress(library.Get(), "FFTP_GetMetaDataValue")));
    auto release = reinterpret_cast<PFN_FFTP_ReleaseMetaData>(
        reinterpret_cast<void*>(GetProcAddress(library.Get(), "FFTP_ReleaseMetaData")));
    // Empty input never reaches the library, since data() of an empty vector may be null.
    FFTP_META record = newRaw != nullptr && !raw.empty() ? newRaw(raw.data()) : 0;
    if (record != 0 && value != nullptr && release != nullptr) {
        values.made = true;
        // A null answer leaves the optional without a value, so a missing key differs from an
        // empty text. The texts are copied into values before the record that supplied them is
        // released.
        if (const char* type = value(record, "FileDataType", 0))
            values.fileDataType = type;
        if (const char* author = value(record, "AUTHNAME", 0))
            values.author = author;
        release(record);
    }
    return values;
}

// The settings take their text from m_exchange and m_downloads, which must therefore be declared
// before them in the class. Members are destroyed in reverse order, so the settings end while the
// folders still exist.
OrvDLTest::OrvDLTest()
    : m_exchangeSetting(
          ScopedRegistryValue::Text(kExchangeSettingKey, kExchangeValue, m_exchange.Path())),
      m_downloadSetting(
          ScopedRegistryValue::Text(kDownloaderSettingKey, "DownloadFolder", m_downloads.Path())) {
    for (const char* value :
         {orvdl::kBrowserWidthValue, orvdl::kBrowserHeightValue, orvdl::kBrowserColumnsValue})
        m_browserSettings.push_back(ScopedRegistryValue::Absent(kBrowserSettingsKey, value));
    // EXPECT rather than ASSERT, because GoogleTest's fatal checks return from the function and
    // cannot be used in a constructor. The library is copied next to the program because Windows
    // looks for a program's DLLs in its own folder first.
    EXPECT_TRUE(CopyFileA(BuildPath(ORVDL_EXE).c_str(), OrvDLPath().c_str(), FALSE));
    EXPECT_TRUE(
        CopyFileA(BuildPath(ORVFFTP_DLL).c_str(), (m_program / "Orvfftp.dll").c_str(), FALSE));
    EXPECT_TRUE(CopyFileA(BuildPath(ORVDL_STANDIN_EXE).c_str(), StandInPath().c_str(), FALSE));
}

void OrvDLTest::Start(const std::string& arguments) {
    ASSERT_TRUE(m_run.Start(OrvDLPath(), arguments)) << OrvDLPath();
}

// Stores the entry directly through the library's store code, with no program running and no
// sign-in. The archive passes through a scratch file whose folder lasts until the function
// returns, after StoreEntry is done.
void OrvDLTest::Publish(const std::string& name, const std::vector<unsigned char>& archive,
                        const std::string& dataType, const std::string& author,
                        const std::string& description) {
    TestDir scratch;
    std::string path = scratch / "upload.ozf";
    ASSERT_TRUE(WriteBytes(path, archive));
    exchange::MetaDataRecord record;
    // Sizes include the terminating null, so a type of 4 characters is stored with size 5.
    ASSERT_TRUE(record.Set("FileDataType", dataType.c_str(), dataType.size() + 1));
    ASSERT_TRUE(record.Set("AUTHNAME", author.c_str(), author.size() + 1));
    ASSERT_TRUE(record.Set("OBJDESC", description.c_str(), description.size() + 1));
    ASSERT_EQ(orvfftp::StoreEntry("tester", name.c_str(), record, path.c_str(), false), FO_OK)
        << name;
}

void OrvDLTest::RegisterStandIn(const std::string& dataType, DWORD installable,
                                std::optional<DWORD> exitCode) {
    std::string key = kDataTypesKey + "\\" + dataType;
    std::string command = "-f<file> -i<info>";
    if (exitCode)
        command += " -e" + std::to_string(*exitCode);
    // The entries are kept in m_registration so that they last beyond this call, until the fixture
    // is destroyed.
    m_registration.push_back(ScopedRegistryValue::Text(key, "Program", StandInPath()));
    m_registration.push_back(ScopedRegistryValue::Text(key, "Command", command));
    m_registration.push_back(ScopedRegistryValue::Number(key, "Installable", installable));
}

std::string OrvDLTest::WaitForStandIn() const {
    // The elapsed time is an unsigned difference, so it stays right even if the tick count wraps
    // to 0 during the wait.
    DWORD start = GetTickCount();
    // The stand-in is a process of its own, started by OrvDL: its record is what shows it ran.
    EventHandle waitable(CreateEventA(nullptr, FALSE, FALSE, nullptr));
    std::string text;
    while (GetTickCount() - start < kStandInWaitMs) {
        // The stand-in renames its record into place whole; a read that meets the rename (or
        // finds nothing) is tried again.
        if (FileExists(StandInRecord())) {
            std::vector<unsigned char> bytes = ReadBytes(StandInRecord());
            text.assign(bytes.begin(), bytes.end());
            if (!text.empty())
                break;
        }
        // Nothing ever signals this event; the wait is simply a pause of 20 ms between two looks.
        WaitForSingleObject(waitable.Get(), 20);
    }
    return text;
}

// Returns a string, so it cannot use ASSERT: a missing box is recorded as a failure and gives an
// empty text. The text is read before the button is pressed, while the box still exists. Waiting
// until it is gone keeps a later wait for the same caption from finding this box again.
std::string OrvDLTest::AnswerConsent(int button) {
    HWND box = m_run.WaitForWindow(kDialogClass, "Trazzle Download");
    if (box == nullptr) {
        ADD_FAILURE() << "no question before the download";
        return std::string();
    }
    std::string text = MessageBoxText(box);
    HWND yes = GetDlgItem(box, IDYES);
    HWND no = GetDlgItem(box, IDNO);
    EXPECT_TRUE(yes != nullptr && IsWindowVisible(yes)) << text;
    EXPECT_TRUE(no != nullptr && IsWindowVisible(no)) << text;
    EXPECT_TRUE(PressButton(box, button));
    EXPECT_TRUE(m_run.WaitUntilGone(box));
    return text;
}

void OrvDLTest::ExpectBox(const std::string& text) {
    // By its caption: the progress window is a dialog too.
    HWND box = m_run.WaitForWindow(kDialogClass, "Trazzle Download");
    ASSERT_NE(box, nullptr) << "no box: " << text;
    EXPECT_EQ(MessageBoxText(box), text);
    HWND ok = GetDlgItem(box, IDOK);
    HWND cancel = GetDlgItem(box, IDCANCEL);
    EXPECT_TRUE(ok != nullptr && IsWindowVisible(ok));
    // A Cancel button may exist as long as it is hidden; only a visible one fails the check.
    EXPECT_FALSE(cancel != nullptr && IsWindowVisible(cancel));
    // Fatal, unlike the checks above: if OK cannot be pressed, waiting for the box to close is
    // pointless.
    ASSERT_TRUE(PressButton(box, IDOK));
    EXPECT_TRUE(m_run.WaitUntilGone(box));
}

void OrvDLTest::ExpectExit(DWORD exitCode) {
    DWORD code = 0;
    ASSERT_TRUE(m_run.WaitForExit(&code)) << "OrvDL did not end";
    EXPECT_EQ(code, exitCode);
}

std::vector<std::string> OrvDLTest::DownloadedFiles() const {
    std::vector<std::string> names = SortedNames(m_downloads.Path());
    // Removes only the entry with exactly this name; anything else that SortedNames lists stays in
    // the result.
    std::erase(names, std::string(orvdl::kThumbnailFolderName));
    return names;
}

std::optional<orvdl::InstalledFile> OrvDLTest::InstalledRecord(const std::string& name) const {
    std::vector<unsigned char> bytes = ReadBytes(m_downloads / orvdl::kInstalledFileName);
    orvdl::InstalledFiles installed;
    installed.Read(std::string(bytes.begin(), bytes.end()));
    const orvdl::InstalledFile* file = installed.Find(name);
    if (file == nullptr)
        return std::nullopt;
    // Returns a copy, because installed is local and goes when the function ends.
    return *file;
}

std::string DigestOf(const std::vector<unsigned char>& bytes) {
    return orvfftp::DigestTextOf(bytes.data(), bytes.size());
}

std::string BitmapFile(int width, int height, unsigned char red) {
    // Each row is padded to a multiple of 4 bytes, as the bitmap format requires: a width of 5
    // needs 15 bytes and takes 16, while a width of 4 needs 12 and takes 12.
    int row = (width * 3 + 3) / 4 * 4;
    uint32_t pixels = static_cast<uint32_t>(row * height);
    std::string bytes = "BM";
    // Writes the low size bytes of value, lowest first: put(86, 4) gives 56 00 00 00 in
    // hexadecimal.
    auto put = [&](uint32_t value, int size) {
        for (int i = 0; i < size; ++i)
            bytes.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
    };
    // The file's size: 14 bytes of file header, 40 of information header, then the pixels. A 5 x 2
    // bitmap has 2 rows of 16 bytes, so 54 + 32 = 86. The second 54 below is the offset where the
    // pixels start.
    put(54 + pixels, 4);
    put(0, 4);
    put(54, 4);
    put(40, 4);
    put(static_cast<uint32_t>(width), 4);
    // A positive height means that the rows are stored from the bottom up, so y = 0 in the loop
    // below is the lowest row.
    put(static_cast<uint32_t>(height), 4);
    put(1, 2);
    put(24, 2);
    put(0, 4);
    put(pixels, 4);
    put(2835, 4);
    put(2835, 4);
    put(0, 4);
    put(0, 4);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // The bytes of a pixel go blue, green, red. The scaling keeps the first two below 160:
            // at width 5, x = 4 gives 4 * 160 / 5 = 128.
            bytes.push_back(static_cast<char>(x * 160 / width));
            bytes.push_back(static_cast<char>(y * 160 / height));
            bytes.push_back(static_cast<char>(red));
        }
        bytes.append(static_cast<size_t>(row - width * 3), '\0');
    }
    return bytes;
}
