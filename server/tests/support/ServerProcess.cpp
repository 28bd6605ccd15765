/*
 * Starts a server as a child process, finds its port by polling its log, and collects it with
 * waitpid when it ends. m_pid is above zero only while a child is still to be waited for, and
 * Start, Stop and the destructor go by it. The free functions run shell commands and psql, make
 * unique names and folders, and read a process's memory, CPU time and descriptors from /proc.
 */
#include "ServerProcess.h"

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace exchange_test {

namespace {

std::string Env(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? value : "";
}

} // namespace

ServerProcess::ServerProcess(std::string blobDir, std::vector<std::string> options)
    : m_blobDir(std::move(blobDir)), m_options(std::move(options)) {
    // The log lies beside the blob folder, not in it; the path goes through blobDir, so that
    // folder must exist before Start.
    m_logPath = m_blobDir + "/../server-" + UniqueName("log") + ".log";
}

ServerProcess::~ServerProcess() {
    if (m_pid > 0)
        Stop(SIGKILL);
}

bool ServerProcess::Start() {
    // Port 0 lets the system pick a free port, so several instances can run at once; Start learns
    // the number from the log.
    std::vector<std::string> args = {
        EXCHANGE_BINARY, "--listen", "127.0.0.1:0", "--blob-dir", m_blobDir, "--workers", "4",
        // the tests make many accounts from one address; the sign-up limit's test sets its own
        "--max-signups", "1000",
        // one instance serves each suite, so its list pages may be kept (off by default)
        "--list-cache-size", "16M"};
    args.insert(args.end(), m_options.begin(), m_options.end());
    pid_t parent = getpid();
    pid_t pid = fork();
    if (pid == 0) {
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        // A parent that ended before prctl took effect would send no signal; a changed parent id
        // reveals that case.
        if (getppid() != parent)
            _exit(127);
        FILE* log = std::fopen(m_logPath.c_str(), "a");
        // Standard error becomes the log that the parent polls below for the port.
        if (log != nullptr)
            dup2(fileno(log), 2);
        std::vector<char*> argv;
        for (auto& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        setenv("TRAZZLE_DATABASE_URL", DatabaseUrl().c_str(), 1);
        execv(argv[0], argv.data());
        _exit(127);
    }
    if (pid < 0)
        return false;
    m_pid = pid;
    size_t searched = 0;
    bool up = WaitFor(
        [&] {
            std::string log = Log();
            size_t at = log.find("listening on 127.0.0.1:", searched);
            if (at != std::string::npos) {
                // The text searched for is 23 characters long, so atoi starts at the first digit
                // of the port.
                m_port = static_cast<uint16_t>(std::atoi(log.c_str() + at + 23));
                return true;
            }
            int status = 0;
            // A child that has already ended stops the wait at once instead of using up the 30
            // seconds. It is reaped here, so m_pid is cleared and the final check returns false.
            if (waitpid(m_pid, &status, WNOHANG) == m_pid) {
                m_pid = -1;
                return true;
            }
            return false;
        },
        30);
    // After a timeout m_pid stays set, so Stop or the destructor can still end the child.
    return up && m_pid > 0 && m_port != 0;
}

// Returns the raw status from waitpid, to be read with WIFEXITED and its kin, or -1 when no child
// is held. It blocks until the child ends, however long that takes after sig.
int ServerProcess::Stop(int sig) {
    if (m_pid <= 0)
        return -1;
    kill(m_pid, sig);
    int status = 0;
    waitpid(m_pid, &status, 0);
    m_pid = -1;
    return status;
}

std::string ServerProcess::Log() const {
    std::ifstream in(m_logPath);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

std::string DatabaseUrl() {
    return Env("TRAZZLE_DATABASE_URL");
}
std::string ClusterDir() {
    return Env("TRAZZLE_DEV_CLUSTER");
}

std::string MakeTestDir(const std::string& what) {
    std::string dir = std::string(EXCHANGE_TEST_ROOT) + "/" + UniqueName(what);
    RunCommand("rm -rf '" + dir + "' && mkdir -p '" + dir + "/blobs'");
    return dir;
}

// Reads to the end of the output before pclose waits for the shell. status receives the raw wait
// status and is left untouched when the pipe cannot be opened.
std::string RunCommand(const std::string& command, int* status) {
    std::string out;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr)
        return out;
    char block[4096];
    size_t n;
    while ((n = std::fread(block, 1, sizeof block, pipe)) > 0)
        out.append(block, n);
    int rc = pclose(pipe);
    if (status != nullptr)
        *status = rc;
    return out;
}

// Inside single quotes the shell needs each quote closed, escaped and reopened: it's becomes
// it'\''s. Error messages are joined to the output, so a failed statement returns its error text.
std::string Psql(const std::string& sql) {
    std::string quoted;
    for (char c : sql)
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return RunCommand("/usr/lib/postgresql/15/bin/psql '" + DatabaseUrl() + "' -Atqc '" + quoted +
                      "' 2>&1");
}

std::string UniqueName(const std::string& prefix) {
    static std::atomic<unsigned> counter{0};
    return prefix + "-" + std::to_string(getpid()) + "-" + std::to_string(++counter);
}

// done() runs before the clock is checked, so it is called at least once even with a timeout of
// zero. A slow call can overrun the limit, since time is looked at only between calls.
bool WaitFor(const std::function<bool()>& done, double timeoutSeconds) {
    auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(timeoutSeconds);
    while (!done()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

uint64_t ResidentBytes(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line)) {
        // Parsing starts after the six characters of the label, skips the blanks and stops at the
        // unit: 2048 kB gives 2097152 bytes.
        if (line.rfind("VmRSS:", 0) == 0)
            return std::strtoull(line.c_str() + 6, nullptr, 10) * 1024; // the figure is in kB
    }
    return 0;
}

double CpuSeconds(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    size_t close = text.rfind(')'); // the command may hold blanks: the fields follow its ')'
    if (close == std::string::npos)
        return -1;
    // Skips the parenthesis and the blank after it, so the first field read is number 3, which is
    // why n starts there.
    std::istringstream fields(text.substr(close + 2));
    std::string field;
    unsigned long long user = 0, system = 0;
    for (int n = 3; n <= 15 && fields >> field; ++n) {
        if (n == 14)
            user = std::strtoull(field.c_str(), nullptr, 10);
        if (n == 15)
            system = std::strtoull(field.c_str(), nullptr, 10);
    }
    // Both counts are in clock ticks: 250 ticks at 100 per second make 2.5 seconds.
    return static_cast<double>(user + system) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

int OpenDescriptors(pid_t pid) {
    std::error_code ec;
    int n = 0;
    // Errors go to ec instead of being thrown, so a process that is gone gives -1, even if it
    // vanishes midway through the count.
    for (auto it = std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/fd", ec);
         !ec && it != std::filesystem::directory_iterator(); it.increment(ec))
        ++n;
    return ec ? -1 : n;
}

} // namespace exchange_test
