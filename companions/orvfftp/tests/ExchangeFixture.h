// Tests of the built library against an exchange folder of their own: the "Exchange" setting
// points at a fresh test folder while a test runs and is put back when it ends.
#pragma once

#include "LoadedLibrary.h"
#include "TestFiles.h"
#include "TestRegistry.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

class ExchangeTest : public ::testing::Test {
protected:
    static void SetUpTestSuite();
    static void TearDownTestSuite();
    void SetUp() override;
    void TearDown() override;

    // A new transfer object, deleted when the test ends.
    FO_OBJECT NewObject();
    // A new transfer object signed in through the dialog as name (the account made when new).
    FO_OBJECT SignedIn(const std::string& name, const std::string& password = "Secret-42");

    std::string Exchange() const { return m_exchange->Path() + "\\exchange"; }
    // Every file below the exchange folder (full paths).
    std::vector<std::string> ExchangeFiles() const;

    const OrvfftpApi& api = *s_api;
    // The loaded library, for entry points beyond those of OrvfftpApi.
    static const LoadedLibrary& Library() { return *s_library; }
    std::unique_ptr<TestDir> m_exchange;

private:
    std::unique_ptr<ScopedRegistryValue> m_setting;
    std::vector<FO_OBJECT> m_objects;
    static LoadedLibrary* s_library;
    static OrvfftpApi* s_api;
};

// Every file below folder, full paths, in no particular order.
std::vector<std::string> FilesBelow(const std::string& folder);
// Whether the bytes of file contain text.
bool FileContains(const std::string& file, const std::string& text);

// The pages of a search (FO_Search) through the exchange with the query's keys, each page the
// "FileName"s of its records, walked by the query's "SearchNext" to the last page (at most 50
// pages). status receives the first status that is not FO_OK, else FO_OK.
using SearchKeys = std::vector<std::pair<std::string, std::string>>;
std::vector<std::vector<std::string>> SearchPages(const OrvfftpApi& api, FO_OBJECT object,
                                                  const SearchKeys& keys, FO_STATUS& status);
