// An upload into the exchange folder, new and over the sender's own entry, with each file call
// failed in turn and then crashed at in turn: the entry's name holds nothing or the old entry byte
// for byte, or the whole new one; a failure says FO_ERROR_EXCHANGE_IO (or
// FO_ERROR_SOURCE_UNREADABLE when the archive to send cannot be read); nothing else is left but,
// after a crash or a failed delete, our temporary files under their own names.
#include "ExchangeFolder.h"
#include "FaultSweep.h"
#include "MetaDataKeys.h"
#include "TestFiles.h"
#include "TestRegistry.h"
#include "Win32Owners.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <cstring>
#include <optional>
#include <string>

namespace {

// Points the exchange setting at dir\Exchange; the value the suite found is put back at its end
// (SweepEnvironment below).
void UseExchangeIn(const std::string& dir) {
    const std::string root = dir + "\\Exchange";
    RegistryKeyHandle key;
    if (RegCreateKeyExA(HKEY_LOCAL_MACHINE, kExchangeKey, 0, nullptr, 0, KEY_SET_VALUE, nullptr,
                        key.Receive(), nullptr) == ERROR_SUCCESS)
        RegSetValueExA(key.Get(), kExchangeValue, 0, REG_SZ,
                       reinterpret_cast<const BYTE*>(root.c_str()),
                       static_cast<DWORD>(root.size() + 1));
}

class SweepEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        m_setting.emplace(ScopedRegistryValue::Text(kExchangeKey, kExchangeValue, ""));
    }
    void TearDown() override { m_setting.reset(); }

private:
    std::optional<ScopedRegistryValue> m_setting;
};

exchange::MetaDataRecord Record(const char* description) {
    exchange::MetaDataRecord record;
    record.Set(kDescriptionKey, description, std::strlen(description) + 1);
    record.Set(kDataTypeKey, "Gorvath_skinfile", sizeof "Gorvath_skinfile");
    return record;
}

// The exchange with ann's red.ozf and an archive up.ozf to send, outside it.
void ExchangeWithOneEntry(const std::string& dir) {
    UseExchangeIn(dir);
    CreateDirectoryA((dir + "\\Exchange").c_str(), nullptr);
    CreateDirectoryA((dir + "\\Exchange\\Files").c_str(), nullptr);
    WriteBytes(dir + "\\red.ozf", MixedBytes(20000, 1));
    orvfftp::StoreEntry("ann", "red.ozf", Record("first"), (dir + "\\red.ozf").c_str(), false);
    DeleteFileA((dir + "\\red.ozf").c_str());
    WriteBytes(dir + "\\up.ozf", MixedBytes(150000, 2));
}

bool RightExchangeError(long error, bool) {
    const FO_STATUS status = static_cast<FO_STATUS>(error);
    return status == FO_ERROR_EXCHANGE_IO || status == FO_ERROR_SOURCE_UNREADABLE;
}

bool Store(const std::string& dir, const char* name, bool replace, long* error) {
    UseExchangeIn(dir);
    FO_STATUS status = orvfftp::StoreEntry("ann", name, Record("second"),
                                           (dir + "\\up.ozf").c_str(), replace);
    *error = static_cast<long>(status);
    return status == FO_OK;
}

const SweepOperation kOperations[] = {
    {"exchange-new-entry", 1, true, ExchangeWithOneEntry,
     [](const std::string& dir, int steps, long* error) {
         *error = 0;
         return steps < 1 || Store(dir, "up.ozf", false, error);
     },
     RightExchangeError},
    {"exchange-replaced-entry", 1, true, ExchangeWithOneEntry,
     [](const std::string& dir, int steps, long* error) {
         *error = 0;
         return steps < 1 || Store(dir, "RED.ozf", true, error);
     },
     RightExchangeError},
};

class ExchangeSweep : public ::testing::TestWithParam<SweepOperation> {};

TEST_P(ExchangeSweep, EveryFailedCallLeavesACompleteStateAndTheRightError) {
    SweepEveryFailedCall(GetParam());
}

TEST_P(ExchangeSweep, ACrashAtEveryCallLeavesACompleteState) {
    SweepACrashAtEveryCall(GetParam());
}

INSTANTIATE_TEST_SUITE_P(Exchange, ExchangeSweep, ::testing::ValuesIn(kOperations),
                         [](const ::testing::TestParamInfo<SweepOperation>& info) {
                             return SweepTestName(info.param);
                         });

} // namespace

int main(int argc, char** argv) {
    ::testing::AddGlobalTestEnvironment(new SweepEnvironment);
    return SweepMain(argc, argv, kOperations, sizeof kOperations / sizeof kOperations[0]);
}
