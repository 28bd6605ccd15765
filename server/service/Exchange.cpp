#include "Exchange.h"

#include "Http.h"
#include "Log.h"
#include "Names.h"
#include "Records.h"
#include "Text.h"
#include "UploadCheck.h"

#include <nlohmann/json.hpp>
#include <pqxx/pqxx>
#include <sodium.h>

namespace exchange {

namespace {

using nlohmann::json;

constexpr const char* kTimeFormat = "'YYYY-MM-DD\"T\"HH24:MI:SS.MS\"Z\"'";

// The columns of a file as lists and reads show it; $n parameters follow in each query.
const std::string kFileColumns =
    "SELECT f.id, f.name, f.kind, f.author, f.description, a.name, f.size, f.digest,"
    " to_char(f.updated AT TIME ZONE 'UTC', " +
    std::string(kTimeFormat) +
    "), f.downloads, f.etag, f.folded"
    " FROM files f JOIN accounts a ON a.id = f.owner_id WHERE f.version_id IS NOT NULL";

FileSummary SummaryOf(const pqxx::row& row) {
    FileSummary f;
    f.name = row[1].as<std::string>();
    f.kind = row[2].as<std::string>();
    f.author = row[3].as<std::string>();
    f.description = row[4].as<std::string>();
    f.owner = row[5].as<std::string>();
    f.size = row[6].as<int64_t>();
    f.digestHex = row[7].as<std::string>();
    f.updated = row[8].as<std::string>();
    f.downloads = row[9].as<int64_t>();
    f.etag = row[10].as<std::string>();
    return f;
}

Response Answer(unsigned status, const json& body) {
    Response r;
    r.status = status;
    r.body = DumpJson(body);
    return r;
}

Response Error(unsigned status, const std::string& text) {
    Response r;
    r.status = status;
    r.body = ErrorBody(text);
    return r;
}

Response Unavailable() {
    return Error(503, "The exchange's database cannot be reached; try again in a moment.");
}

Response NeedsSignIn() {
    Response r = Error(401, "Sign in first: the token is missing, wrong or expired.");
    r.headers.emplace_back("WWW-Authenticate", "Bearer");
    return r;
}

Response NoSuchFile() {
    return Error(404, "There is no file of this name on the exchange.");
}

std::string Sha256Hex(const uint8_t* data, size_t size) {
    uint8_t digest[crypto_hash_sha256_BYTES];
    crypto_hash_sha256(digest, data, size);
    return HexEncode(digest, sizeof digest);
}

pqxx::binarystring TokenHash(const std::string& token) {
    uint8_t digest[crypto_hash_sha256_BYTES];
    crypto_hash_sha256(digest, reinterpret_cast<const uint8_t*>(token.data()), token.size());
    return pqxx::binarystring(digest, sizeof digest);
}

std::string RandomText(size_t bytes) {
    std::string raw(bytes, '\0');
    randombytes_buf(raw.data(), raw.size());
    return Base64UrlEncode(raw);
}

// The JSON object of a body, or a discarded value.
json ParseObject(const std::string& body) {
    json value = json::parse(body, nullptr, false);
    if (!value.is_object())
        return json(json::value_t::discarded);
    return value;
}

bool TakeString(const json& object, const char* key, std::string& out) {
    auto it = object.find(key);
    if (it == object.end() || !it->is_string())
        return false;
    out = it->get<std::string>();
    return true;
}

// The name and password of a sign-up or sign-in body; false when it has no such texts.
bool TakeCredentials(const std::string& text, std::string& name, std::string& password) {
    json body = ParseObject(text);
    return !body.is_discarded() && TakeString(body, "name", name) &&
           TakeString(body, "password", password);
}

// The key of the lock on an archive's file, from the SQL of its digest: an upload holds the lock
// shared from before it gives the file its name to its commit; the sweep takes it alone before it
// removes files.
std::string BlobFileLock(const char* digest) {
    return std::string("('x' || left(") + digest + ", 16))::bit(64)::bigint";
}

// Charges an archive to an account's quota unless it is charged already. False when it would
// pass the quota (the caller's transaction then must not commit). Run late: the account's row
// stays locked until the commit.
bool ChargeQuota(pqxx::work& tx, int64_t account, const std::string& hex, int64_t size,
                 uint64_t quota) {
    pqxx::result added =
        tx.exec_params("INSERT INTO quota_charges (account_id, digest, size) VALUES ($1, $2, $3)"
                       " ON CONFLICT (account_id, digest) DO NOTHING RETURNING 1",
                       account, hex, size);
    if (added.empty())
        return true;
    return !tx.exec_params("UPDATE accounts SET quota_used = quota_used + $2"
                           " WHERE id = $1 AND quota_used + $2 <= $3 RETURNING 1",
                           account, size, static_cast<int64_t>(quota))
                .empty();
}

std::string Folded(const Request& request) {
    return FoldName(request.route.name);
}

} // namespace

Exchange::Exchange(const Config& config, ConnectionPool& pool, BlobStore& blobs,
                   PasswordHasher& hasher, std::function<Clock::time_point()> now)
    : m_config(config), m_pool(pool), m_blobs(blobs), m_hasher(hasher), m_now(std::move(now)) {}

Response Exchange::Handle(Request& request) {
    const Route& route = request.route;
    if (route.endpoint == Endpoint::None)
        return Error(404, "There is nothing at this address.");
    if (!route.methodAllowed) {
        Response r = Error(405, "This address does not take that method.");
        r.headers.emplace_back("Allow", route.allowed);
        return r;
    }
    // A connection that the database dropped is found only when it is used: the request then
    // runs once more on a new one.
    for (int attempt = 0;; ++attempt) {
        try {
            ConnectionPool::Lease lease = m_pool.Acquire();
            try {
                return Dispatch(request, lease);
            } catch (const pqxx::broken_connection&) {
                lease.Broken();
                if (attempt > 0)
                    return Unavailable();
            }
        } catch (const pqxx::broken_connection&) {
            return Unavailable();
        } catch (const pqxx::in_doubt_error&) {
            return Unavailable();
        } catch (const std::bad_alloc&) {
            return Error(503, "The exchange is out of memory; try again in a moment.");
        } catch (const std::exception& e) {
            Log(std::string("error: ") + e.what());
            return Error(500, "The exchange failed to answer.");
        }
    }
}

Response Exchange::Dispatch(Request& request, ConnectionPool::Lease& lease) {
    switch (request.route.endpoint) {
    case Endpoint::Accounts:
        return CreateAccount(request, lease);
    case Endpoint::Sessions:
        return SignIn(request, lease);
    case Endpoint::CurrentSession:
        return SignOut(request, lease);
    case Endpoint::Blobs:
        return UploadBlob(request, lease);
    case Endpoint::Blob:
        return GetBlob(request, lease);
    case Endpoint::Files:
        return ListFiles(request, lease);
    case Endpoint::File:
        return request.method == Method::Put ? PutFile(request, lease) : GetFile(request, lease);
    case Endpoint::FileVersions:
        return GetVersions(request, lease);
    case Endpoint::FileArchive:
        return GetArchive(request, lease);
    case Endpoint::Health:
        lease.Connection();
        {
            pqxx::nontransaction tx(lease.Connection());
            tx.exec("SELECT 1");
        }
        return Answer(200, {{"status", "ok"}});
    case Endpoint::None:
        break;
    }
    return Error(404, "There is nothing at this address.");
}

bool Exchange::Authenticate(const Request& request, pqxx::connection& connection, Account& out) {
    std::optional<std::string> token = BearerToken(request.authorization);
    if (!token)
        return false;
    pqxx::nontransaction tx(connection);
    pqxx::result r = tx.exec_params("SELECT a.id, a.name FROM sessions s JOIN accounts a"
                                    " ON a.id = s.account_id"
                                    " WHERE s.token_hash = $1 AND s.expires > now()",
                                    TokenHash(*token));
    if (r.empty())
        return false;
    out.id = r[0][0].as<int64_t>();
    out.name = r[0][1].as<std::string>();
    return true;
}

Response Exchange::CreateAccount(Request& request, ConnectionPool::Lease& lease) {
    std::string name, password;
    if (!TakeCredentials(request.body, name, password))
        return Error(400, "The body must be a JSON object with a name and a password.");
    if (!IsExchangeAccountName(name))
        return Error(400, "An account name is 1 to 32 letters, digits, '_', '-', '.' or blanks, "
                          "beginning with a letter or digit.");
    if (!IsAcceptablePassword(password))
        return Error(400, "A password has at least 8 characters.");
    pqxx::connection& connection = lease.Connection();
    {
        pqxx::nontransaction tx(connection);
        if (!tx.exec_params("SELECT 1 FROM accounts WHERE folded = $1", FoldName(name)).empty())
            return Error(409, "This account name is taken.");
    }
    std::optional<std::string> hash = m_hasher.Hash(password);
    if (!hash)
        return Error(503, "The exchange is busy signing people in; try again in a moment.");
    pqxx::work tx(connection);
    pqxx::result r = tx.exec_params("INSERT INTO accounts (name, folded, password_hash)"
                                    " VALUES ($1, $2, $3) ON CONFLICT (folded) DO NOTHING"
                                    " RETURNING name",
                                    name, FoldName(name), *hash);
    tx.commit();
    if (r.empty())
        return Error(409, "This account name is taken.");
    Response answer = Answer(201, {{"name", name}});
    answer.account = name;
    return answer;
}

Response Exchange::SignIn(Request& request, ConnectionPool::Lease& lease) {
    std::string name, password;
    if (!TakeCredentials(request.body, name, password))
        return Error(400, "The body must be a JSON object with a name and a password.");
    // The limiter keys on a bounded name so that long made-up names cost no memory.
    std::string folded = FoldName(name.substr(0, 64));
    {
        std::lock_guard<std::mutex> lock(m_limiterMutex);
        long long wait = m_limiter.Begin(request.clientAddress, folded, m_now());
        if (wait > 0) {
            Response r = Error(429, "Too many failed sign-ins; try again later.");
            r.headers.emplace_back("Retry-After", std::to_string(wait));
            return r;
        }
    }
    // The attempt ends on every path: failed only when the password was checked and wrong.
    bool failed = false;
    struct AttemptEnd {
        Exchange& exchange;
        const std::string& address;
        const std::string& folded;
        bool& failed;
        ~AttemptEnd() {
            std::lock_guard<std::mutex> lock(exchange.m_limiterMutex);
            exchange.m_limiter.End(address, folded, exchange.m_now(), failed);
        }
    } attemptEnd{*this, request.clientAddress, folded, failed};
    pqxx::connection& connection = lease.Connection();
    int64_t account = 0;
    std::string storedName, storedHash;
    if (IsExchangeAccountName(name)) {
        pqxx::nontransaction tx(connection);
        pqxx::result r = tx.exec_params(
            "SELECT id, name, password_hash FROM accounts WHERE folded = $1", FoldName(name));
        if (!r.empty()) {
            account = r[0][0].as<int64_t>();
            storedName = r[0][1].as<std::string>();
            storedHash = r[0][2].as<std::string>();
        }
    }
    PasswordHasher::Verdict verdict =
        m_hasher.Verify(account != 0 ? &storedHash : nullptr, password);
    if (verdict == PasswordHasher::Verdict::Busy)
        return Error(503, "The exchange is busy signing people in; try again in a moment.");
    if (verdict == PasswordHasher::Verdict::NoMatch) {
        failed = true;
        return Error(401, "The name or the password is wrong.");
    }
    std::string token = RandomText(32);
    pqxx::work tx(connection);
    std::string expires = tx.exec_params1("INSERT INTO sessions (token_hash, account_id, expires)"
                                          " VALUES ($1, $2, now() + interval '24 hours')"
                                          " RETURNING to_char(expires AT TIME ZONE 'UTC', " +
                                              std::string(kTimeFormat) + ")",
                                          TokenHash(token), account)[0]
                              .as<std::string>();
    tx.commit();
    Response answer = Answer(201, {{"token", token}, {"expires", expires}});
    answer.account = storedName;
    return answer;
}

Response Exchange::SignOut(Request& request, ConnectionPool::Lease& lease) {
    std::optional<std::string> token = BearerToken(request.authorization);
    if (!token)
        return NeedsSignIn();
    pqxx::work tx(lease.Connection());
    pqxx::result r = tx.exec_params("DELETE FROM sessions s USING accounts a"
                                    " WHERE s.token_hash = $1 AND s.expires > now()"
                                    " AND a.id = s.account_id RETURNING a.name",
                                    TokenHash(*token));
    tx.commit();
    if (r.empty())
        return NeedsSignIn();
    Response answer;
    answer.status = 204;
    answer.contentType.clear();
    answer.account = r[0][0].as<std::string>();
    return answer;
}

Response Exchange::UploadBlob(Request& request, ConnectionPool::Lease& lease) {
    pqxx::connection& connection = lease.Connection();
    Account account;
    if (!Authenticate(request, connection, account))
        return NeedsSignIn();
    MappedFile bytes(request.bodyFile.Path());
    if (!bytes.Ok())
        return Error(500, "The upload could not be read back.");
    if (bytes.Size() > m_config.maxArchiveBytes)
        return Error(413, "The archive is larger than the exchange takes.");
    UploadVerdict verdict = CheckUploadedArchive(bytes.Data(), bytes.Size());
    if (!verdict.good) {
        Response r = Error(422, verdict.reason);
        r.account = account.name;
        return r;
    }
    std::string hex = Sha256Hex(bytes.Data(), bytes.Size());
    int64_t size = static_cast<int64_t>(bytes.Size());
    pqxx::work tx(connection);
    // The row is locked from here to the commit, so a sweep cannot remove the archive meanwhile.
    tx.exec_params("INSERT INTO blobs (digest, size) VALUES ($1, $2)"
                   " ON CONFLICT (digest) DO UPDATE SET size = EXCLUDED.size",
                   hex, size);
    tx.exec_params("INSERT INTO blob_uploads (account_id, digest) VALUES ($1, $2)"
                   " ON CONFLICT (account_id, digest) DO UPDATE SET uploaded = now()",
                   account.id, hex);
    // The quota before the file takes its digest's name: an upload refused leaves no archive.
    if (!ChargeQuota(tx, account.id, hex, size, m_config.quotaBytes)) {
        Response r = Error(507, "This account's quota is used up.");
        r.account = account.name;
        return r;
    }
    tx.exec_params("SELECT pg_advisory_xact_lock_shared(" + BlobFileLock("$1") + ")", hex);
    if (!m_blobs.Commit(request.bodyFile, hex))
        return Error(500, "The archive could not be stored.");
    tx.commit();
    Response answer = Answer(201, {{"digest", DigestName(hex)}, {"size", size}});
    answer.account = account.name;
    return answer;
}

Response Exchange::PutFile(Request& request, ConnectionPool::Lease& lease) {
    pqxx::connection& connection = lease.Connection();
    Account account;
    if (!Authenticate(request, connection, account))
        return NeedsSignIn();
    auto refuse = [&account](unsigned status, const std::string& text) {
        Response r = Error(status, text);
        r.account = account.name;
        return r;
    };
    const std::string& name = request.route.name;
    if (!request.route.nameDecoded || !IsExchangeFileName(name))
        return refuse(400, "This is not a name the exchange takes: a plain file name of at most "
                           "128 bytes ending in .ozf.");
    json body = ParseObject(request.body);
    std::string recordText, archive;
    if (body.is_discarded() || !TakeString(body, "record", recordText) ||
        !TakeString(body, "archive", archive))
        return refuse(400, "The body must be a JSON object with a record and an archive.");
    std::optional<std::vector<uint8_t>> raw = Base64Decode(recordText);
    std::optional<std::vector<uint8_t>> stamped;
    if (raw)
        stamped = StampRecord(*raw, account.name, name);
    if (!stamped)
        return refuse(400, "The record is not a valid raw form.");
    std::optional<std::string> hex = ParseDigest(archive);
    if (!hex)
        return refuse(400, "The archive must be named as sha256:<64 hex digits>.");

    pqxx::work tx(connection);
    pqxx::result blob =
        tx.exec_params("SELECT size FROM blobs WHERE digest = $1 FOR KEY SHARE", *hex);
    if (blob.empty())
        return refuse(400, "The digest names no archive on the exchange: upload it first.");
    int64_t size = blob[0][0].as<int64_t>();
    std::string folded = FoldName(name);
    const char* lockFile = "SELECT id, owner_id, etag FROM files WHERE folded = $1 FOR UPDATE";
    pqxx::result file = tx.exec_params(lockFile, folded);
    bool created = false;
    int64_t fileId = 0;
    if (file.empty()) {
        if (request.hasIfMatch)
            return refuse(412, "There is no file of this name to replace.");
        pqxx::result inserted =
            tx.exec_params("INSERT INTO files (folded, name, owner_id) VALUES ($1, $2, $3)"
                           " ON CONFLICT (folded) DO NOTHING RETURNING id",
                           folded, name, account.id);
        if (!inserted.empty()) {
            created = true;
            fileId = inserted[0][0].as<int64_t>();
        } else {
            file = tx.exec_params(lockFile, folded); // another request created it meanwhile
        }
    }
    if (!created) {
        if (request.hasIfNoneMatch)
            return refuse(412, "A file of this name is already on the exchange.");
        if (file[0][1].as<int64_t>() != account.id)
            return refuse(403, "Another account owns this file.");
        if (request.hasIfMatch && request.ifMatch != "*") {
            std::optional<std::string> tag = UnquoteEtag(request.ifMatch);
            if (!tag || *tag != file[0][2].as<std::string>())
                return refuse(412, "The file has changed since that version.");
        }
        fileId = file[0][0].as<int64_t>();
    }
    RecordFields fields = ReadRecordFields(*stamped);
    std::string etag = RandomText(16);
    int64_t version =
        tx.exec_params1("INSERT INTO file_versions"
                        " (file_id, etag, digest, size, record, kind, author, description)"
                        " VALUES ($1, $2, $3, $4, $5, $6, $7, $8) RETURNING id",
                        fileId, etag, *hex, size,
                        pqxx::binarystring(stamped->data(), stamped->size()), fields.kind,
                        fields.author, fields.description)[0]
            .as<int64_t>();
    tx.exec_params("UPDATE files SET version_id = $2, etag = $3, digest = $4, size = $5,"
                   " kind = $6, kind_folded = $7, author = $8, description = $9, updated = now()"
                   " WHERE id = $1",
                   fileId, version, etag, *hex, size, fields.kind, FoldName(fields.kind),
                   fields.author, fields.description);
    pqxx::row row = tx.exec_params1(kFileColumns + " AND f.id = $1", fileId);
    if (!ChargeQuota(tx, account.id, *hex, size, m_config.quotaBytes))
        return refuse(507, "This account's quota is used up.");
    tx.commit();
    json object = FileObject(SummaryOf(row));
    object["record"] = Base64Encode(stamped->data(), stamped->size());
    Response answer = Answer(created ? 201 : 200, object);
    answer.headers.emplace_back("ETag", QuotedEtag(etag));
    answer.account = account.name;
    return answer;
}

Response Exchange::ListFiles(Request& request, ConnectionPool::Lease& lease) {
    std::string error;
    std::optional<ListQuery> query = ParseListQuery(request.route.query, error);
    if (!query)
        return Error(400, error);
    // Lists are the busiest query: one prepared statement for each combination of filters, so
    // that each keeps a plan that walks the names' index (again the same is a no-op).
    bool byKind = !query->kind.empty();
    bool byText = !query->text.empty();
    std::string statement =
        std::string("list_files") + (byKind ? "_kind" : "") + (byText ? "_text" : "");
    pqxx::connection& connection = lease.Connection();
    std::string text = byKind ? "$4" : "$3";
    connection.prepare(
        statement,
        kFileColumns + " AND f.folded > $1" + (byKind ? " AND f.kind_folded = $3" : "") +
            (byText ? " AND (strpos(lower(f.name), lower(" + text +
                          ")) > 0 OR strpos(lower(f.author), lower(" + text +
                          ")) > 0 OR strpos(lower(f.description), lower(" + text + ")) > 0)"
                    : std::string()) +
            " ORDER BY f.folded LIMIT $2");
    pqxx::nontransaction tx(connection);
    long limit = static_cast<long>(query->limit + 1);
    std::string after = query->after.value_or(std::string());
    pqxx::result rows = byKind && byText ? tx.exec_prepared(statement, after, limit,
                                                            FoldName(query->kind), query->text)
                        : byKind ? tx.exec_prepared(statement, after, limit, FoldName(query->kind))
                        : byText ? tx.exec_prepared(statement, after, limit, query->text)
                                 : tx.exec_prepared(statement, after, limit);
    json files = json::array();
    json next = nullptr;
    for (size_t i = 0; i < rows.size(); ++i) {
        if (i == query->limit) {
            next = EncodeCursor(rows[i - 1][11].as<std::string>());
            break;
        }
        files.push_back(FileObject(SummaryOf(rows[i])));
    }
    return Answer(200, {{"files", files}, {"next", next}});
}

Response Exchange::GetFile(Request& request, ConnectionPool::Lease& lease) {
    if (!request.route.nameDecoded || !IsExchangeFileName(request.route.name))
        return Error(400, "This is not a name the exchange takes.");
    pqxx::nontransaction tx(lease.Connection());
    pqxx::result r = tx.exec_params("WITH f AS (" + kFileColumns +
                                        " AND f.folded = $1)"
                                        " SELECT f.*, v.record FROM f JOIN files x ON x.id = f.id"
                                        " JOIN file_versions v ON v.id = x.version_id",
                                    Folded(request));
    if (r.empty())
        return NoSuchFile();
    pqxx::binarystring record(r[0][12]);
    json object = FileObject(SummaryOf(r[0]));
    object["record"] = Base64Encode(record.data(), record.size());
    Response answer = Answer(200, object);
    answer.headers.emplace_back("ETag", QuotedEtag(r[0][10].as<std::string>()));
    return answer;
}

Response Exchange::GetVersions(Request& request, ConnectionPool::Lease& lease) {
    if (!request.route.nameDecoded || !IsExchangeFileName(request.route.name))
        return Error(400, "This is not a name the exchange takes.");
    pqxx::nontransaction tx(lease.Connection());
    pqxx::result file = tx.exec_params(
        "SELECT id FROM files WHERE folded = $1 AND version_id IS NOT NULL", Folded(request));
    if (file.empty())
        return NoSuchFile();
    pqxx::result rows = tx.exec_params(
        "SELECT etag, digest, size, to_char(created AT TIME ZONE 'UTC', " +
            std::string(kTimeFormat) + ") FROM file_versions WHERE file_id = $1 ORDER BY id DESC",
        file[0][0].as<int64_t>());
    json versions = json::array();
    for (const auto& row : rows)
        versions.push_back({{"etag", row[0].as<std::string>()},
                            {"digest", DigestName(row[1].as<std::string>())},
                            {"size", row[2].as<int64_t>()},
                            {"updated", row[3].as<std::string>()}});
    return Answer(200, {{"versions", versions}});
}

Response Exchange::GetArchive(Request& request, ConnectionPool::Lease& lease) {
    if (!request.route.nameDecoded || !IsExchangeFileName(request.route.name))
        return Error(400, "This is not a name the exchange takes.");
    pqxx::nontransaction tx(lease.Connection());
    pqxx::result r = tx.exec_params(
        "SELECT id, digest, size FROM files WHERE folded = $1 AND version_id IS NOT NULL",
        Folded(request));
    if (r.empty())
        return NoSuchFile();
    return SendBlob(request, r[0][1].as<std::string>(), r[0][2].as<uint64_t>(),
                    r[0][0].as<int64_t>());
}

Response Exchange::GetBlob(Request& request, ConnectionPool::Lease& lease) {
    std::optional<std::string> hex = ParseDigest(request.route.name);
    if (!hex)
        return Error(400, "An archive is named as sha256:<64 hex digits>.");
    pqxx::nontransaction tx(lease.Connection());
    pqxx::result r = tx.exec_params("SELECT size FROM blobs WHERE digest = $1", *hex);
    if (r.empty())
        return Error(404, "No archive on the exchange has this digest.");
    Response answer = SendBlob(request, *hex, r[0][0].as<uint64_t>(), 0);
    if (answer.status == 200 || answer.status == 206)
        answer.headers.emplace_back("Cache-Control", "public, max-age=31536000, immutable");
    return answer;
}

Response Exchange::SendBlob(Request& request, const std::string& hex, uint64_t size,
                            int64_t fileId) {
    UniqueFd fd = m_blobs.Open(hex);
    if (fd.Get() < 0) {
        Log("error: the archive file of sha256:" + hex + " is missing");
        return Error(500, "The archive's bytes are missing on the exchange.");
    }
    ByteRange range = ParseRange(request.range, size);
    Response answer;
    answer.headers.emplace_back("ETag", QuotedEtag(DigestName(hex)));
    answer.headers.emplace_back("Accept-Ranges", "bytes");
    if (range.kind == ByteRange::Unsatisfiable) {
        answer = Error(416, "The range lies outside the archive.");
        answer.headers.emplace_back("Content-Range", "bytes */" + std::to_string(size));
        return answer;
    }
    answer.contentType = "application/octet-stream";
    answer.file = std::move(fd);
    answer.fileOffset = range.first;
    answer.fileLength = range.length;
    if (range.kind == ByteRange::Part) {
        answer.status = 206;
        answer.headers.emplace_back("Content-Range",
                                    "bytes " + std::to_string(range.first) + "-" +
                                        std::to_string(range.first + range.length - 1) + "/" +
                                        std::to_string(size));
    } else if (fileId != 0) {
        answer.whenSent = [this, fileId] { CountDownload(fileId); };
    }
    return answer;
}

void Exchange::CountDownload(int64_t fileId) {
    std::lock_guard<std::mutex> lock(m_downloadsMutex);
    ++m_downloads[fileId];
}

void Exchange::FlushDownloads() {
    std::map<int64_t, int64_t> counts;
    {
        std::lock_guard<std::mutex> lock(m_downloadsMutex);
        counts.swap(m_downloads);
    }
    if (counts.empty())
        return;
    try {
        ConnectionPool::Lease lease = m_pool.Acquire();
        try {
            pqxx::work tx(lease.Connection());
            for (const auto& [id, n] : counts)
                tx.exec_params("UPDATE files SET downloads = downloads + $2 WHERE id = $1", id, n);
            tx.commit();
            return;
        } catch (const pqxx::broken_connection&) {
            lease.Broken();
        }
    } catch (const std::exception& e) {
        Log(std::string("error: downloads could not be counted: ") + e.what());
    }
    std::lock_guard<std::mutex> lock(m_downloadsMutex);
    for (const auto& [id, n] : counts)
        m_downloads[id] += n;
}

long Exchange::CollectGarbage() {
    try {
        ConnectionPool::Lease lease = m_pool.Acquire();
        try {
            pqxx::work tx(lease.Connection());
            tx.exec("DELETE FROM sessions WHERE expires <= now()");
            // Each archive leaves the quotas it was charged to.
            const char* doomed =
                "SELECT b.digest FROM blobs b WHERE b.created < now() - interval '24 hours'"
                " AND NOT EXISTS (SELECT 1 FROM file_versions v WHERE v.digest = b.digest)"
                " AND NOT EXISTS (SELECT 1 FROM blob_uploads u WHERE u.digest = b.digest"
                " AND u.uploaded >= now() - interval '24 hours')"
                " ORDER BY b.digest LIMIT 1000 FOR UPDATE SKIP LOCKED";
            pqxx::result gone =
                tx.exec(std::string("CREATE TEMP TABLE doomed ON COMMIT DROP AS ") + doomed);
            tx.exec("UPDATE accounts a SET quota_used = a.quota_used - c.total FROM ("
                    " SELECT q.account_id, sum(q.size) AS total FROM quota_charges q"
                    " JOIN doomed d ON d.digest = q.digest GROUP BY q.account_id) c"
                    " WHERE a.id = c.account_id");
            gone = tx.exec(
                "DELETE FROM blobs WHERE digest IN (SELECT digest FROM doomed) RETURNING digest");
            tx.commit();
            // The files go once no row names them. An upload of the same bytes meanwhile may
            // have named one again: the locks wait for those storing their file, and the rows
            // read after them show those that did.
            if (!gone.empty()) {
                std::string digests;
                for (const auto& row : gone)
                    digests += (digests.empty() ? "{" : ",") + row[0].as<std::string>();
                digests += "}";
                pqxx::work files(lease.Connection());
                files.exec_params("SELECT pg_advisory_xact_lock(" + BlobFileLock("d") +
                                      ") FROM unnest($1::text[]) AS d ORDER BY d",
                                  digests);
                pqxx::result unnamed = files.exec_params(
                    "SELECT d FROM unnest($1::text[]) AS d"
                    " WHERE NOT EXISTS (SELECT 1 FROM blobs b WHERE b.digest = d)",
                    digests);
                for (const auto& row : unnamed)
                    m_blobs.Remove(row[0].as<std::string>());
                files.commit();
            }
            return static_cast<long>(gone.size());
        } catch (const pqxx::broken_connection&) {
            lease.Broken();
            return -1;
        }
    } catch (const std::exception& e) {
        Log(std::string("error: the sweep of unnamed archives failed: ") + e.what());
        return -1;
    }
}

} // namespace exchange
