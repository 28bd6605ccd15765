// trazzle-exchange: the exchange service. Reads its settings, brings the database's schema up to
// date, serves until SIGTERM and sweeps unnamed archives meanwhile.
#include "Admin.h"
#include "BlobStore.h"
#include "Config.h"
#include "ConnectionPool.h"
#include "DownloadCounter.h"
#include "Exchange.h"
#include "HttpServer.h"
#include "Log.h"
#include "Migrations.h"
#include "NameKeyFill.h"
#include "Passwords.h"
#include "Pictures.h"
#include "Sweep.h"

#include <pqxx/pqxx>
#include <sodium.h>

#include <atomic>
#include <condition_variable>
#include <csignal>
#include <memory>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <pwd.h>
#include <thread>
#include <unistd.h>

namespace {

unsigned Cores() {
    unsigned n = std::thread::hardware_concurrency();
    return n == 0 ? 1 : n;
}

// Writes the counted downloads every second and runs the sweep every interval, on a thread of
// its own until it ends; the last counts are written then.
class Housekeeper {
public:
    Housekeeper(exchange::DownloadCounter& downloads, exchange::Sweep& sweep,
                unsigned intervalSeconds)
        : m_downloads(downloads), m_sweep(sweep),
          m_thread([this, intervalSeconds] { Run(intervalSeconds); }) {}
    ~Housekeeper() {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_stop = true;
        }
        m_wake.notify_all();
        m_thread.join();
        m_downloads.Flush();
    }

private:
    void Run(unsigned intervalSeconds) {
        // The first sweep comes at once: it also squares the blob folder with the rows.
        auto nextSweep = std::chrono::steady_clock::now();
        std::unique_lock<std::mutex> lock(m_mutex);
        while (!m_wake.wait_for(lock, std::chrono::seconds(1), [this] { return m_stop; })) {
            lock.unlock();
            m_downloads.Flush();
            if (std::chrono::steady_clock::now() >= nextSweep) {
                long removed = m_sweep.Run();
                if (removed > 0)
                    exchange::Log("sweep: " + std::to_string(removed) +
                                  " archives that no file names were removed");
                nextSweep =
                    std::chrono::steady_clock::now() + std::chrono::seconds(intervalSeconds);
            }
            lock.lock();
        }
    }

    exchange::DownloadCounter& m_downloads;
    exchange::Sweep& m_sweep;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_stop = false;
    std::thread m_thread;
};

// Who runs the admin command, for the audit: the user sudo was run by, else the process's own.
std::string MachineActor() {
    if (const char* sudo = std::getenv("SUDO_USER"); sudo != nullptr && *sudo != '\0')
        return std::string("machine:") + sudo;
    const passwd* user = getpwuid(geteuid());
    return std::string("machine:") +
           (user != nullptr ? user->pw_name : std::to_string(geteuid()).c_str());
}
// The pass that makes the pictures of the archives stored without them, on a thread of its own:
// at start (for the archives stored before pictures were made) and then at each interval (for
// those whose upload found the decoding threads busy); it stops early when the server does.
class PicturePass {
public:
    PicturePass(exchange::Pictures& pictures, exchange::ConnectionPool& pool,
                unsigned intervalSeconds)
        : m_thread([this, &pictures, &pool, intervalSeconds] {
              std::unique_lock<std::mutex> lock(m_mutex);
              do {
                  lock.unlock();
                  long made = pictures.MakeMissing(pool, [this] { return m_stop.load(); });
                  if (made > 0)
                      exchange::Log("pictures: made for " + std::to_string(made) +
                                    " archives stored without them");
                  lock.lock();
              } while (!m_wake.wait_for(lock, std::chrono::seconds(intervalSeconds),
                                        [this] { return m_stop.load(); }));
          }) {}
    ~PicturePass() {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_stop = true;
        }
        m_wake.notify_all();
        m_thread.join();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

} // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    // "admin ..." among the options: the roles' command, over the same settings.
    exchange::SplitArguments split = exchange::SplitAdminArguments(args);
    exchange::ConfigResult parsed = exchange::ParseConfig(
        split.admin ? split.options : args, [](const char* name) { return std::getenv(name); });
    if (parsed.help) {
        std::fputs(exchange::ConfigHelp().c_str(), stdout);
        return 0;
    }
    if (!parsed.config) {
        std::fprintf(stderr, "trazzle-exchange: %s\n", parsed.error.c_str());
        return 2;
    }
    if (split.admin) {
        std::string error;
        std::optional<exchange::AdminCommand> command =
            exchange::ParseAdminCommand(split.words, error);
        if (!command) {
            std::fprintf(stderr, "trazzle-exchange: %s\n", error.c_str());
            return 2;
        }
        return exchange::RunAdmin(*parsed.config, *command, MachineActor(), stdout, stderr);
    }
    // A client that goes away during a download must not end the server (sendfile has no
    // MSG_NOSIGNAL).
    std::signal(SIGPIPE, SIG_IGN);
    exchange::Config config = *parsed.config;
    if (config.workers == 0)
        config.workers = Cores();
    if (config.hashLimit == 0)
        config.hashLimit = std::max(1u, config.workers / 2);
    if (sodium_init() < 0) {
        exchange::Log("error: libsodium cannot start");
        return 1;
    }
    std::string error;
    std::unique_ptr<exchange::BlobStore> store = exchange::MakeBlobStore(config, error);
    if (!store) {
        exchange::Log("error: " + error);
        return 1;
    }
    exchange::BlobStore& blobs = *store;
    if (!blobs.Prepare(error)) {
        exchange::Log("error: " + error);
        return 1;
    }
    try {
        pqxx::connection connection(config.databaseUrl);
        std::vector<std::string> applied;
        if (!exchange::ApplyMigrations(connection, applied, error)) {
            exchange::Log("error: the schema cannot be brought up to date: " + error);
            return 1;
        }
        for (const std::string& name : applied)
            exchange::Log("schema: applied " + name);
        exchange::NameKeyFillResult keys;
        if (!exchange::FillNameKeys(connection, keys, error)) {
            exchange::Log("error: the names kept cannot be given their keys: " + error);
            return 1;
        }
        if (keys.keyed > 0)
            exchange::Log("names: " + std::to_string(keys.keyed) + " kept names given their keys");
        for (const std::string& line : keys.shared)
            exchange::Log("names: " + line);
    } catch (const std::exception& e) {
        exchange::Log(std::string("error: the database cannot be reached: ") + e.what());
        return 1;
    }
    exchange::ConnectionPool pool(config.databaseUrl, config.workers);
    exchange::PasswordHasher hasher(config.hashLimit);
    exchange::DownloadCounter downloads(pool, std::chrono::seconds(config.downloadPeriodSeconds));
    // The pictures go where the archives go, under a folder or prefix of their own.
    exchange::Config pictureConfig = config;
    pictureConfig.blobDir = config.blobDir + "/pictures";
    if (!config.blobStore.empty())
        pictureConfig.blobStore =
            config.blobStore + (config.blobStore.back() == '/' ? "" : "/") + "pictures";
    std::unique_ptr<exchange::BlobStore> pictureStore =
        exchange::MakeBlobStore(pictureConfig, error);
    if (!pictureStore) {
        exchange::Log("error: " + error);
        return 1;
    }
    exchange::Pictures pictures(std::move(pictureStore), blobs, exchange::PictureLimits(),
                                std::max(1u, std::min(2u, config.workers / 4)),
                                config.pictureCacheBytes);
    if (!pictures.Prepare(error)) {
        exchange::Log("error: " + error);
        return 1;
    }
    exchange::Sweep sweep(pool, blobs, pictures, config);
    std::unique_ptr<exchange::ConnectionPool> replicas;
    if (!config.replicaUrl.empty())
        replicas = std::make_unique<exchange::ConnectionPool>(config.replicaUrl, config.workers);
    exchange::Exchange service(config, pool, blobs, hasher, downloads, pictures,
                               [] { return std::chrono::steady_clock::now(); }, replicas.get());
    exchange::HttpServer server(config, service);
    if (!server.Listen(error)) {
        exchange::Log("error: " + error);
        return 1;
    }
    exchange::Log("listening on " + config.listenHost + ":" + std::to_string(server.Port()) +
                  " with " + std::to_string(config.workers) + " workers");
    {
        Housekeeper housekeeper(downloads, sweep, config.gcIntervalSeconds);
        PicturePass picturePass(pictures, pool, config.gcIntervalSeconds);
        server.Run();
    }
    exchange::Log("stopped");
    return 0;
}
