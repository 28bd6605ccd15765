#include "Log.h"

#include <cerrno>
#include <climits>
#include <mutex>
#include <unistd.h>

namespace exchange {

namespace {

void WriteAll(const std::string& bytes) {
    size_t written = 0;
    while (written < bytes.size()) {
        ssize_t n = ::write(STDERR_FILENO, bytes.data() + written, bytes.size() - written);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return; // nowhere to log to: the line is lost, the request is not
        written += static_cast<size_t>(n);
    }
}

} // namespace

void Log(const std::string& line) {
    std::string whole;
    whole.reserve(line.size() + 1);
    whole += line;
    whole += '\n';
    // A line is written at each request, from every network thread: no lock is taken for one
    // write that the kernel keeps whole on its own (Linux keeps writes to a file apart, and to a
    // pipe or a socket each of up to PIPE_BUF bytes); only longer lines wait for each other.
    if (whole.size() <= PIPE_BUF) {
        WriteAll(whole);
        return;
    }
    static std::mutex mutex;
    std::lock_guard<std::mutex> lock(mutex);
    WriteAll(whole);
}

} // namespace exchange
