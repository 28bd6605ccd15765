// OrvDL over an exchange service (the exchange_service fixture): a download cut once resumes and
// is handed over as from a folder; the service gone in the middle of a download (a relay that cuts
// the connection and then refuses every other, so the resumptions fail too) is one clear box and
// leaves no file; a corrupt archive is refused by the service before it counts, so the downloader
// never sees it.
#include "ServiceFixture.h"

#include "CuttingProxy.h"
#include "ListViewDriver.h"
#include "ResourceIds.h"

#include <algorithm>
#include <memory>

namespace {

const std::string kSkin = "Gorvath_skinfile";

class CutDownloadTest : public OrvDLServiceTest {
protected:
    // Puts a skin of mixed bytes (seed) on the service and starts "orvdl:" for it through a
    // relay with fault after 200,000 bytes of an answer; m_name and m_archive are then the
    // file's.
    void StartThroughRelay(CuttingProxy::Fault fault, unsigned seed) {
        m_name = UniqueName("Cut") + ".ozf";
        m_archive = PlainArchive({{"cut.bmp", MixedText(500000, seed)}});
        ASSERT_EQ(PublishOnService(m_name, m_archive, kSkin), FO_OK);
        RegisterStandIn(kSkin);
        m_proxy =
            std::make_unique<CuttingProxy>(PortOfAddress(ExchangeServiceAddress()), fault, 200000);
        ASSERT_TRUE(m_proxy->Listening());
        // The relay sits in the TLS connection, as a network that breaks it would.
        UseExchange("https://localhost:" + std::to_string(m_proxy->Port()) + "/");
        Start("orvdl:" + m_name);
    }

    std::string m_name;
    std::vector<unsigned char> m_archive;
    std::unique_ptr<CuttingProxy> m_proxy;
};

// A download whose connection is cut once resumes where it broke and is handed over whole.
TEST_F(CutDownloadTest, ADownloadCutOnceResumesAndIsHandedOver) {
    StartThroughRelay(CuttingProxy::Fault::CutOnce, 2);
    // The record looked up on the service says what the list would.
    EXPECT_EQ(AnswerConsent(IDYES),
              "A web page asks to download this file and install it into the game:\n\nName: " +
                  m_name + "\nKind: Skin\nAuthor: Ann Author\nSize: " +
                  std::to_string((m_archive.size() + 1023) / 1024) +
                  " KB\nUploader: " + PublisherName() + "\n\nDownload and install it?");
    std::string saved = m_downloads / m_name;
    EXPECT_EQ(WaitForStandIn(), Quoted(StandInPath()) + " -f" + saved + " -i" + saved + ".inf");
    ExpectExit(0);
    EXPECT_TRUE(m_proxy->Struck());
    EXPECT_EQ(ReadBytes(saved), m_archive);
    std::vector<std::string> saved_files = {"Installed.txt", m_name, m_name + ".inf"};
    std::sort(saved_files.begin(), saved_files.end()); // as DownloadedFiles lists them
    EXPECT_EQ(DownloadedFiles(), saved_files);
}

TEST_F(CutDownloadTest, TheServiceGoneMidDownloadIsOneBoxAndLeavesNoFile) {
    StartThroughRelay(CuttingProxy::Fault::CutAndStop, 3);
    AnswerConsent(IDYES);
    ExpectBox("\"" + m_name + "\" could not be downloaded. Nothing was saved.\n\n" +
              StatusText(FO_ERROR_CONNECTION_BROKEN));
    ExpectExit(1);
    EXPECT_TRUE(m_proxy->Struck());
    EXPECT_TRUE(DownloadedFiles().empty()) << "neither the file nor a partial one";
    EXPECT_FALSE(FileExists(StandInRecord()));
}

TEST_F(OrvDLServiceTest, ACorruptArchiveIsRefusedBeforeItCounts) {
    // As the list shows them, and as the exchange names them.
    const std::string goodShown = UniqueName("Good");
    const std::string badShown = UniqueName("Bad");
    const std::string good = goodShown + ".ozf";
    const std::string bad = badShown + ".ozf";
    ASSERT_EQ(PublishOnService(good, GzipArchive({{"good.bmp", "good"}}), kSkin), FO_OK);
    std::vector<unsigned char> corrupt = GzipArchive({{"red.bmp", std::string(4000, 'r')}});
    corrupt[corrupt.size() - 21 - 9] ^= 0xFF; // the gzip data no longer matches its CRC
    std::string refusal;
    ASSERT_EQ(PublishOnService(bad, corrupt, kSkin, &refusal), FO_ERROR_SERVICE_REFUSED);
    EXPECT_NE(refusal, StatusText(FO_ERROR_SERVICE_REFUSED)) << "the service's own text";
    EXPECT_FALSE(refusal.empty());

    Start("");
    HWND window = m_run.WaitForWindow(kDialogClass, ORVDL_BROWSER_CAPTION);
    ASSERT_NE(window, nullptr);
    std::vector<std::string> names = ListedNames(window);
    EXPECT_NE(std::find(names.begin(), names.end(), goodShown), names.end());
    EXPECT_EQ(std::find(names.begin(), names.end(), badShown), names.end());
    ASSERT_TRUE(PressButton(window, IDCANCEL));
    ExpectExit(0);

    RegisterStandIn(kSkin);
    Start("orvdl:" + bad);
    ExpectBox("The file \"" + bad + "\" is not on the exchange.");
    ExpectExit(1);
    EXPECT_TRUE(DownloadedFiles().empty());
}

} // namespace
