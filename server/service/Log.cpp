#include "Log.h"

#include <cstdio>
#include <mutex>

namespace exchange {

void Log(const std::string& line) {
    static std::mutex mutex;
    // One write of the whole line: standard error is not buffered, and a line is written at
    // each request.
    std::string whole;
    whole.reserve(line.size() + 1);
    whole += line;
    whole += '\n';
    std::lock_guard<std::mutex> lock(mutex);
    std::fwrite(whole.data(), 1, whole.size(), stderr);
    std::fflush(stderr);
}

} // namespace exchange
