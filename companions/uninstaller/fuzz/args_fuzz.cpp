// libFuzzer target for the uninstaller's command line: values stay within their bound and a
// value is never longer than the line it came from.
#include "FuzzCheck.h"
#include "UninstallArgs.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string line = FuzzText(data, size);
    UninstallArgs args = ParseUninstallArgs(line.c_str());
    Require(args.productId.size() <= kMaxArgumentValue);
    Require(args.cleanupPath.size() <= kMaxArgumentValue);
    Require(args.productId.find('\0') == std::string::npos);
    Require(args.productId.size() <= line.size() && args.cleanupPath.size() <= line.size());
    return 0;
}
