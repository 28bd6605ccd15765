// What the tests of OrvDL over an exchange service share: the "Exchange" setting naming the
// service of the test run (the exchange_service fixture), and files put on it through the built
// transfer library, each by an account of its own.
#pragma once

#include "LoadedLibrary.h"
#include "OrvDLFixture.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

class OrvDLServiceTest : public OrvDLTest {
protected:
    OrvDLServiceTest();
    ~OrvDLServiceTest() override;
    void SetUp() override;

    // Puts archive on the service under name, sent by a new account, with "FileDataType" =
    // dataType and the author and description given; the library's status. For a refusal of the
    // service, refusal (when not null) receives its text.
    FO_STATUS PublishOnService(const std::string& name, const std::vector<unsigned char>& archive,
                               const std::string& dataType, std::string* refusal = nullptr,
                               const std::string& author = "Ann Author",
                               const std::string& description = "A test file");

    // Points the "Exchange" setting at setting for the rest of the test.
    void UseExchange(const std::string& setting);

    // The library's text for status.
    std::string StatusText(FO_STATUS status) const;

    // The names in the first column of the list window's list view.
    std::vector<std::string> ListedNames(HWND window) const;

private:
    LoadedLibrary m_library;
    OrvfftpApi m_api;
    std::optional<ScopedRegistryValue> m_serviceSetting;
};

// A text of size mixed bytes, the same for the same seed.
std::string MixedText(size_t size, unsigned seed);
