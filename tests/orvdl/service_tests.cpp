// OrvDL over an exchange service (the exchange_service fixture): a download cut once resumes and
// is handed over as from a folder; the service gone in the middle of a download (a relay that cuts
// the connection and then refuses every other, so the resumptions fail too) is one clear box and
// leaves no file; a corrupt archive is refused by the service before it counts, so the downloader
// never sees it.
#include "ServiceFixture.h"

#include "CuttingProxy.h"
#include "ListViewDriver.h"
#include "ResourceIds.h"

namespace {

const std::string kSkin = "Gorvath_skinfile";

// A download whose connection is cut once resumes where it broke and is handed over whole.
TEST_F(OrvDLServiceTest, ADownloadCutOnceResumesAndIsHandedOver) {
    std::string name = UniqueName("Red") + ".ozf";
    std::vector<unsigned char> archive =
        PlainArchive({{"red.bmp", std::string(MixedText(500000, 2))}});
    ASSERT_EQ(PublishOnService(name, archive, kSkin), FO_OK);
    RegisterStandIn(kSkin);
    CuttingProxy proxy(PortOfAddress(ExchangeServiceAddress()), CuttingProxy::Fault::CutOnce,
                       200000);
    ASSERT_TRUE(proxy.Listening());
    UseExchange("http://127.0.0.1:" + std::to_string(proxy.Port()) + "/");
    Start("orvdl:" + name);
    // The record looked up on the service says what the list would.
    EXPECT_EQ(AnswerConsent(IDYES),
              "A web page asks to download this file and install it into the game:\n\nName: " +
                  name + "\nKind: Skin\nAuthor: Ann Author\nSize: " +
                  std::to_string((archive.size() + 1023) / 1024) + " KB\nUploader: " +
                  PublisherName() + "\n\nDownload and install it?");
    std::string saved = m_downloads / name;
    EXPECT_EQ(WaitForStandIn(), Quoted(StandInPath()) + " -f" + saved + " -i" + saved + ".inf");
    ExpectExit(0);
    EXPECT_TRUE(proxy.Struck());
    EXPECT_EQ(ReadBytes(saved), archive);
    EXPECT_EQ(DownloadedFiles(), (std::vector<std::string>{"Installed.txt", name, name + ".inf"}));
}

TEST_F(OrvDLServiceTest, TheServiceGoneMidDownloadIsOneBoxAndLeavesNoFile) {
    std::string name = UniqueName("Big") + ".ozf";
    std::vector<unsigned char> archive =
        PlainArchive({{"big.bmp", std::string(MixedText(600000, 3))}});
    ASSERT_EQ(PublishOnService(name, archive, kSkin), FO_OK);
    RegisterStandIn(kSkin);
    CuttingProxy proxy(PortOfAddress(ExchangeServiceAddress()), CuttingProxy::Fault::CutAndStop,
                       200000);
    ASSERT_TRUE(proxy.Listening());
    UseExchange("http://127.0.0.1:" + std::to_string(proxy.Port()) + "/");
    Start("orvdl:" + name);
    AnswerConsent(IDYES);
    ExpectBox("\"" + name + "\" could not be downloaded. Nothing was saved.\n\n" +
              StatusText(FO_ERROR_CONNECTION_BROKEN));
    ExpectExit(1);
    EXPECT_TRUE(proxy.Struck());
    EXPECT_TRUE(DownloadedFiles().empty()) << "neither the file nor a partial one";
    EXPECT_FALSE(FileExists(StandInRecord()));
}

TEST_F(OrvDLServiceTest, ACorruptArchiveIsRefusedBeforeItCounts) {
    std::string good = UniqueName("Good") + ".ozf";
    std::string bad = UniqueName("Bad") + ".ozf";
    ASSERT_EQ(PublishOnService(good, GzipArchive({{"good.bmp", "good"}}), kSkin), FO_OK);
    std::vector<unsigned char> corrupt = GzipArchive({{"red.bmp", std::string(4000, 'r')}});
    corrupt[corrupt.size() - 21 - 9] ^= 0xFF; // the gzip data no longer matches its CRC
    std::string refusal;
    ASSERT_EQ(PublishOnService(bad, corrupt, kSkin, &refusal), FO_ERROR_SERVICE_REFUSED);
    EXPECT_NE(refusal, StatusText(FO_ERROR_SERVICE_REFUSED)) << "the service's own text";
    EXPECT_FALSE(refusal.empty());

    Start("");
    HWND window = m_run.WaitForWindow(kDialogClass, ORVDL_LIST_CAPTION);
    ASSERT_NE(window, nullptr);
    std::vector<std::string> names = ListedNames(window);
    EXPECT_NE(std::find(names.begin(), names.end(), good), names.end());
    EXPECT_EQ(std::find(names.begin(), names.end(), bad), names.end());
    ASSERT_TRUE(PressButton(window, IDCANCEL));
    ExpectExit(0);

    RegisterStandIn(kSkin);
    Start("orvdl:" + bad);
    ExpectBox("The file \"" + bad + "\" is not on the exchange.");
    ExpectExit(1);
    EXPECT_TRUE(DownloadedFiles().empty());
}

} // namespace
