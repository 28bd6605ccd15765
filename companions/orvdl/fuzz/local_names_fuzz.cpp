// libFuzzer target for the downloader's local names: a name that is not refused becomes a plain
// file name that fits, holds no '-' or blank, no folder part and no drive, and can be carried on
// the receiving program's command line with its information file's extension.
#include "FuzzCheck.h"
#include "LocalNames.h"

#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace orvdl;
    std::string name = FuzzText(data, size);
    char out[kLocalNameCapacity];
    std::memset(out, 0x5A, sizeof out);
    LocalNameResult result = MakeLocalFileName(name.c_str(), out, sizeof out);
    Require(Terminated(out, sizeof out));
    if (result == LocalNameResult::Refused) {
        Require(out[0] == '\0');
        return 0;
    }
    Require(out[0] != '\0');
    Require(std::strpbrk(out, "\\/:*?\"<>|") == nullptr);
    Require(std::strcmp(out, ".") != 0 && std::strcmp(out, "..") != 0);
    Require(CanCarryPath(out));
    Require(result != LocalNameResult::Same || name == out);
    Require(std::strlen(out) == name.size());
    std::string info = std::string(out) + kInfoExtension;
    Require(CanCarryPath(info.c_str()));
    char small[4];
    MakeLocalFileName(name.c_str(), small, sizeof small);
    Require(Terminated(small, sizeof small));
    return 0;
}
