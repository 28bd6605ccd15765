// libFuzzer target for Quillop's command line: the folders always fit, come out in lower case,
// and a refused text sets no switch.
#include "FuzzCheck.h"
#include "SwitchGrammar.h"

#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string text = FuzzText(data, size);
    InstallerSwitches switches;
    std::memset(&switches, 0x5A, sizeof switches);
    const bool read = ParseCommandLine(text.c_str(), &switches);
    Require(Terminated(switches.receiverFolder, sizeof switches.receiverFolder));
    Require(Terminated(switches.productFolder, sizeof switches.productFolder));
    for (const char* p : {switches.receiverFolder, switches.productFolder})
        for (; *p != '\0'; ++p)
            Require(!(*p >= 'A' && *p <= 'Z'));
    if (!read)
        Require(!switches.silent && switches.receiverFolder[0] == '\0' &&
                switches.productFolder[0] == '\0');
    char value[16];
    const bool fits = GetSwitchValue(text.c_str(), "-trazzledir=", value, sizeof value);
    Require(Terminated(value, sizeof value));
    if (!fits)
        Require(value[0] == '\0');
    return 0;
}
