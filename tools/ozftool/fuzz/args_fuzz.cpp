// libFuzzer target for ozftool's arguments (the input split at its NUL bytes): a refused command
// line says why within its buffer; an accepted one names its files and holds its own counts.
#include "FuzzCheck.h"
#include "ToolArgs.h"

#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<std::string> words = FuzzWords(data, size, 64);
    std::vector<const char*> argv;
    argv.push_back("ozftool");
    for (const std::string& w : words)
        argv.push_back(w.c_str());
    ozftool::Arguments args;
    char error[ozftool::kErrorCapacity];
    std::memset(error, 0x5A, sizeof error);
    const bool parsed =
        ozftool::ParseArguments(static_cast<int>(argv.size()), argv.data(), &args, error);
    if (!parsed) {
        Require(Terminated(error, sizeof error));
        Require(error[0] != '\0');
        return 0;
    }
    Require(args.inputCount <= argv.size() && args.nameCount <= argv.size());
    for (size_t i = 0; i < args.inputCount; ++i)
        Require(args.inputs[i].path != nullptr);
    char help[ozftool::kHelpCapacity];
    ozftool::HelpText(args.command, help, sizeof help);
    Require(Terminated(help, sizeof help));
    char name[260];
    if (ozftool::NormaliseStoredName(words[0].c_str(), name))
        Require(std::strlen(name) >= 1 && std::strlen(name) <= 259);
    return 0;
}
