/*
 * Turns build paths into Windows form and finds the exchange service's addresses, ports and logs
 * through one folder, taken from TRAZZLE_SERVICE_URL_FILE and looked up again at each call.
 */
#include "TestPaths.h"

#include "TestFiles.h"

#include <windows.h>

#include <cstdlib>
#include <vector>

std::string BuildPath(const char* path) {
    std::string windows = path[0] == '/' ? std::string("Z:") + path : std::string(path);
    for (char& c : windows) {
        if (c == '/')
            c = '\\';
    }
    return windows;
}

namespace {

// The text of the file name beside the service's address file; empty when there is none.
std::string BesideAddressFile(const std::string& name) {
    const char* file = std::getenv("TRAZZLE_SERVICE_URL_FILE");
    if (file == nullptr)
        return std::string();
    std::string path = file;
    size_t slash = path.find_last_of("\\/");
    path = (slash == std::string::npos ? std::string() : path.substr(0, slash + 1)) + name;
    std::vector<unsigned char> bytes = ReadBytes(path);
    return std::string(bytes.begin(), bytes.end());
}

} // namespace

std::string ExchangeServiceAddress() {
    return BesideAddressFile("url");
}

std::string ExchangeServiceDirectAddress() {
    return BesideAddressFile("direct-url");
}

uint16_t RefusedServerPort(const std::string& name) {
    // atoi makes 0 of empty text and stops at a line end after the digits.
    return static_cast<uint16_t>(std::atoi(BesideAddressFile("refused\\" + name + ".port").c_str()));
}

std::string RefusedServerLog(const std::string& name) {
    return BesideAddressFile("refused\\" + name + ".log");
}

std::string ExchangeServiceRequestLog() {
    return BesideAddressFile("tls\\nginx\\access.log");
}

std::string UniqueName(const std::string& stem) {
    static unsigned counter = 0;
    // The "x" keeps 12, 3 and 1, 23 apart; the counter separates calls within one tick.
    return stem + std::to_string(GetTickCount()) + "x" + std::to_string(GetCurrentProcessId()) +
           "x" + std::to_string(++counter);
}
