// One trazzle-exchange process for a test: started with the test cluster's database, its log in
// a file, ended (SIGKILL if need be) when the owner ends. A child also dies with the test program.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace exchange_test {

class ServerProcess {
public:
    // blobDir is shared by the instances of one test; extra options follow the defaults.
    ServerProcess(std::string blobDir, std::vector<std::string> options = {});
    ServerProcess(const ServerProcess&) = delete;
    ServerProcess& operator=(const ServerProcess&) = delete;
    ~ServerProcess();

    // Starts the server and waits until its log names its port. False when it ended instead.
    bool Start();
    // Sends sig and waits for the process to end; its exit status.
    int Stop(int sig);
    bool Running() const { return m_pid > 0; }

    uint16_t Port() const { return m_port; }
    pid_t Pid() const { return m_pid; }
    std::string Log() const;

private:
    std::string m_blobDir;
    std::vector<std::string> m_options;
    std::string m_logPath;
    pid_t m_pid = -1;
    uint16_t m_port = 0;
};

// The resident memory of a running process in bytes (VmRSS of /proc/<pid>/status); 0 when it
// cannot be read.
uint64_t ResidentBytes(pid_t pid);

// CPU seconds a running process has used (user and system, /proc/<pid>/stat); -1 when unknown.
double CpuSeconds(pid_t pid);
// The number of descriptors a running process holds open; -1 when unknown.
int OpenDescriptors(pid_t pid);

// The database's connection string for tests (TRAZZLE_DATABASE_URL, set by the tests' script).
std::string DatabaseUrl();
// The folder of the tests' cluster (TRAZZLE_DEV_CLUSTER).
std::string ClusterDir();
// A new empty folder below the build folder, named after what.
std::string MakeTestDir(const std::string& what);
// The output of a shell command.
std::string RunCommand(const std::string& command, int* status = nullptr);
// psql -Atc sql against the tests' database.
std::string Psql(const std::string& sql);
// A name unique to this run: prefix, the process id and a counter.
std::string UniqueName(const std::string& prefix);
// Waits (polling, up to timeoutSeconds) until done() holds; its last result.
bool WaitFor(const std::function<bool()>& done, double timeoutSeconds);

} // namespace exchange_test
