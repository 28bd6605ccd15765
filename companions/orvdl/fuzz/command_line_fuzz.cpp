// libFuzzer target for OrvDL's command line: whatever it reads, the archive name fits its field,
// and a download names an archive.
#include "CommandLine.h"
#include "FuzzCheck.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace orvdl;
    std::string line = FuzzText(data, size);
    Command command = ParseCommandLine(line.c_str());
    Require(Terminated(command.name, sizeof command.name));
    if (command.kind == CommandKind::Download)
        Require(command.name[0] != '\0');
    else
        Require(command.name[0] == '\0');
    Require(ParseCommandLine(nullptr).name[0] == '\0');
    return 0;
}
