// What the tests of OrvDL over an exchange service share: the "Exchange" setting naming the
// service of the test run (the exchange_service fixture), and files put on it through the built
// transfer library, each by an account of its own.
#pragma once

#include "LoadedLibrary.h"
#include "OrvDLFixture.h"

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

class OrvDLServiceTest : public OrvDLTest {
protected:
    OrvDLServiceTest();
    ~OrvDLServiceTest() override;
    void SetUp() override;

    // Puts archive on the service under name, sent by the test's publisher (an account of its
    // own, signed in at the first call), with "FileDataType" = dataType and the author and
    // description given; the library's status. For a refusal of the service, refusal (when not
    // null) receives its text.
    FO_STATUS PublishOnService(const std::string& name, const std::vector<unsigned char>& archive,
                               const std::string& dataType, std::string* refusal = nullptr,
                               const std::string& author = "Ann Author",
                               const std::string& description = "A test file");

    // The publisher's replacement of the file name with archive (the record kept, with "Changes"
    // set to changes when they are not empty); the status.
    FO_STATUS ReplaceOnService(const std::string& name, const std::vector<unsigned char>& archive,
                               const std::string& changes = std::string());

    // Points the "Exchange" setting at setting for the rest of the test.
    void UseExchange(const std::string& setting);

    // The publisher's account name (the uploader the exchange lists).
    const std::string& PublisherName() const { return m_publisherName; }
    // Names the publisher's account name instead of a name of its own, before the first
    // PublishOnService (an account of that name is made, or signed in to, then).
    void NamePublisher(const std::string& name) { m_publisherName = name; }

    // The library's text for status.
    std::string StatusText(FO_STATUS status) const;

    // The "FileThumbnail" of each file the exchange finds for text (its first 200), by name; a
    // file without a thumbnail is there with an empty one.
    std::map<std::string, std::string> ThumbnailsOnService(const std::string& text) const;

    // The names in the first column of the browser dialog's list view.
    std::vector<std::string> ListedNames(HWND window) const;

    // As PublishOnService, the record holding the values given (key, value) alone.
    FO_STATUS
    PublishRecordOnService(const std::string& name, const std::vector<unsigned char>& archive,
                           const std::vector<std::pair<std::string, std::string>>& values);

    static const char* PublisherPassword();

    // A visible dialog of OrvDL with caption that holds the control id; null when none came.
    HWND WaitForDialogWith(const char* caption, int id) const;
    // Signs OrvDL in through the library's dialog as account with password; with create, answers
    // Yes to the question that offers to create it.
    void SignInThroughOrvDL(const std::string& account, const char* password, bool create);

private:
    // The publisher, signed in; 0 when the sign-in failed.
    FO_OBJECT Publisher();
    // archive written to a file named name in m_scratch; its path.
    std::string ScratchArchive(const std::string& name, const std::vector<unsigned char>& archive);
    // Puts archive on the service under name with a record of values; refusal as
    // PublishOnService's.
    FO_STATUS Upload(const std::string& name, const std::vector<unsigned char>& archive,
                     const std::vector<std::pair<std::string, std::string>>& values,
                     std::string* refusal);

    LoadedLibrary m_library;
    OrvfftpApi m_api;
    FO_OBJECT m_publisher = 0;
    std::string m_publisherName = UniqueName("Pub");
    TestDir m_scratch;
    std::optional<ScopedRegistryValue> m_serviceSetting;
};

// A text of size mixed bytes, the same for the same seed.
std::string MixedText(size_t size, unsigned seed);
