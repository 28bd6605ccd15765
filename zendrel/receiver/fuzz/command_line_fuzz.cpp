// libFuzzer target for Zendrel's command line: the two paths always fit their fields, and a path
// that is taken is a piece of the upper-cased line.
#include "CommandLine.h"
#include "FuzzCheck.h"

#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string line = FuzzText(data, size);
    std::string upper = line;
    for (char& c : upper)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    CommandRequest request = ParseCommandLine(line.data());
    Require(line == upper);
    Require(Terminated(request.filePath, sizeof request.filePath));
    Require(Terminated(request.infoPath, sizeof request.infoPath));
    if (request.filePath[0] != '\0')
        Require(upper.find(request.filePath) != std::string::npos);
    if (request.infoPath[0] != '\0')
        Require(upper.find(request.infoPath) != std::string::npos);
    if (request.fileRefused)
        Require(request.filePath[0] == '\0');
    if (request.infoRefused)
        Require(request.infoPath[0] == '\0');
    Require(ParseCommandLine(nullptr).action == CommandAction::Install);
    return 0;
}
