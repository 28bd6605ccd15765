/*
 * Holds the SQL of accounts, sessions, files, archives, reports and pictures. A function runs its
 * statements in the transaction it is given and never commits, so the caller decides what succeeds
 * or fails together. Reads and lists of files are put together from shared fragments and read back
 * by FileColumns, so a column has one definition. Row locks guard what is read and then changed,
 * while advisory locks keyed by digest keep the writers of stored files and the sweep apart:
 * writers share them, the sweep takes them alone.
 */
#include "Queries.h"

#include "NameKeys.h"
#include "Names.h"

#include <pqxx/pqxx>
#include <sodium.h>

#include <algorithm>
#include <cstdint>
#include <functional>

namespace exchange::queries {

namespace {

// The advisory lock of the fill of name keys at start.
constexpr long long kNameKeyFillLock = 0x4e616d654b657973; // "NameKeys"

// A timestamp's text: to_char(<timestamp> AT TIME ZONE 'UTC', kTimeFormat).
const std::string kTimeFormat = "'YYYY-MM-DD\"T\"HH24:MI:SS.MS\"Z\"'";

// Returns SQL, not a time: the argument is pasted into the statement, so it has to be a column
// written in this code and never a request's text. The constants below call this while they are
// initialized, in the order they are defined, so kTimeFormat has to stay above them.
std::string UtcText(const std::string& timestamp) {
    return "to_char(" + timestamp + " AT TIME ZONE 'UTC', " + kTimeFormat + ")";
}

// The sessions table holds only this 32-byte digest, so its rows do not give the tokens away. The
// hash has no salt, so that a token can be looked up by equality.
pqxx::binarystring TokenHash(const std::string& token) {
    uint8_t digest[crypto_hash_sha256_BYTES];
    crypto_hash_sha256(digest, reinterpret_cast<const uint8_t*>(token.data()), token.size());
    return pqxx::binarystring(digest, sizeof digest);
}

// The key of the advisory lock on an archive's file, from the SQL of its digest.
std::string BlobFileKey(const std::string& digest) {
    // The first 16 hex digits are 64 bits, just what an advisory lock's bigint holds. Two digests
    // that begin alike would share a lock and merely wait for each other. Archives and pictures
    // use the same keys.
    return "('x' || left(" + digest + ", 16))::bit(64)::bigint";
}

// Digests (hex digits, nothing to escape) as an array's text.
std::string DigestArray(const std::vector<std::string>& digests) {
    // ab and cd give {ab,cd}, and an empty list gives {}, an empty array. Past the first digest
    // the text is longer than its brace, which is how the comma is decided.
    std::string text = "{";
    for (const std::string& hex : digests)
        text += (text.size() > 1 ? "," : "") + hex;
    return text + "}";
}

// The statement whose rows come here has to name its column digest.
std::vector<std::string> Digests(const pqxx::result& rows) {
    std::vector<std::string> out;
    out.reserve(rows.size());
    for (const auto& row : rows)
        out.push_back(row["digest"].as<std::string>());
    return out;
}

// Whether the file f of the owner a is listed: neither hidden nor its owner suspended. Every list,
// count and search holds this condition (Filters); nothing else keeps a file out of them.
const std::string kListedFile = "(f.hidden_reason IS NULL AND a.suspended_reason IS NULL)";

// The files a list may show once kListedFile holds too; conditions follow with AND. Lists,
// counts and reads all start here.
const std::string kListedFiles =
    " FROM files f JOIN accounts a ON a.id = f.owner_id"
    " LEFT JOIN archive_pictures p ON p.archive = f.digest WHERE f.version_id IS NOT NULL";

// The one list of a file's columns, as lists and reads show it.
const std::string kFileColumns =
    "SELECT f.id, f.folded, f.name, f.kind, f.author, f.description, a.name AS owner, f.size,"
    " f.digest, " +
    UtcText("f.updated") +
    " AS updated, " + UtcText("f.created") + " AS created, f.downloads, f.etag, f.rating_sum, f.rating_count, f.score,"
    " p.preview, p.thumbnail, f.owner_id,"
    " coalesce(f.hidden_reason, a.suspended_reason) AS hidden_reason";

// A file's columns; conditions follow with AND.
const std::string kFileSelect = kFileColumns + kListedFiles;

// The file a name ($1 folded, $2 its key) reaches: the one of that folded name, else the one that
// holds its key (a file marked key_shared is reached by its folded name only).
const std::string kNameMatch = "(f.folded = $1 OR (f.name_key = $2 AND NOT f.key_shared))";
// Two rows can match, one by its folded name and another by its key. False sorts before true, so
// DESC puts the folded match first and LIMIT 1 keeps it.
const std::string kNameMatchFirst = " ORDER BY f.folded = $1 DESC LIMIT 1";

// Reads the rows of kFileSelect; the columns are looked up by name once, in any row of a result.
class FileColumns {
public:
    // column_number throws for a name the result lacks, so a column read here has to be in
    // kFileColumns as well.
    explicit FileColumns(const pqxx::row& r)
        : m_id(r.column_number("id")), m_folded(r.column_number("folded")),
          m_name(r.column_number("name")), m_kind(r.column_number("kind")),
          m_author(r.column_number("author")), m_description(r.column_number("description")),
          m_owner(r.column_number("owner")), m_size(r.column_number("size")),
          m_digest(r.column_number("digest")), m_updated(r.column_number("updated")),
          m_created(r.column_number("created")),
          m_downloads(r.column_number("downloads")), m_etag(r.column_number("etag")),
          m_ratingSum(r.column_number("rating_sum")), m_ratings(r.column_number("rating_count")),
          m_score(r.column_number("score")), m_preview(r.column_number("preview")),
          m_thumbnail(r.column_number("thumbnail")),
          m_ownerId(r.column_number("owner_id")), m_hiddenReason(r.column_number("hidden_reason")) {}

    // as throws on a null, so the three columns that may be null are tested first. The hidden
    // reason is the file's own or else its owner's suspension, and stays unset for a listed file.
    FileRow Read(const pqxx::row& row) const {
        FileRow f;
        f.id = row[m_id].as<int64_t>();
        f.folded = row[m_folded].as<std::string>();
        f.summary.name = row[m_name].as<std::string>();
        f.summary.kind = row[m_kind].as<std::string>();
        f.summary.author = row[m_author].as<std::string>();
        f.summary.description = row[m_description].as<std::string>();
        f.summary.owner = row[m_owner].as<std::string>();
        f.summary.size = row[m_size].as<int64_t>();
        f.summary.digestHex = row[m_digest].as<std::string>();
        f.summary.updated = row[m_updated].as<std::string>();
        f.summary.created = row[m_created].as<std::string>();
        f.summary.downloads = row[m_downloads].as<int64_t>();
        f.summary.etag = row[m_etag].as<std::string>();
        f.ownerId = row[m_ownerId].as<int64_t>();
        if (!row[m_hiddenReason].is_null())
            f.hiddenReason = row[m_hiddenReason].as<std::string>();
        f.summary.ratingSum = row[m_ratingSum].as<int64_t>();
        f.summary.ratings = row[m_ratings].as<int64_t>();
        f.summary.score = row[m_score].as<double>();
        if (!row[m_preview].is_null())
            f.summary.previewHex = row[m_preview].as<std::string>();
        if (!row[m_thumbnail].is_null())
            f.summary.thumbnailHex = row[m_thumbnail].as<std::string>();
        return f;
    }

private:
    pqxx::row::size_type m_id, m_folded, m_name, m_kind, m_author, m_description, m_owner, m_size,
        m_digest, m_updated, m_created, m_downloads, m_etag, m_ratingSum, m_ratings, m_score, m_preview,
        m_thumbnail, m_ownerId, m_hiddenReason;
};

} // namespace

// Both forms come from one name, for the statements below test them side by side as $1 and $2.
ComparedName ComparedName::Of(std::string_view name) {
    return ComparedName{FoldName(name), NameKey(name)};
}

// An early answer only: another transaction may take the name right after it. InsertAccount has
// the last word.
bool AccountNameTaken(Tx& tx, const ComparedName& name) {
    return !tx.exec_params("SELECT 1 FROM accounts WHERE folded = $1 OR name_key = $2",
                           name.folded, name.key)
                .empty();
}

// False when the name is taken. DO NOTHING then returns no row and leaves the transaction usable,
// where a unique violation would abort it.
bool InsertAccount(Tx& tx, const std::string& name, const ComparedName& compared,
                   const std::string& passwordHash) {
    // Without a conflict target: the folded name and the key are each unique.
    return !tx.exec_params("INSERT INTO accounts (name, folded, name_key, password_hash)"
                           " VALUES ($1, $2, $3, $4) ON CONFLICT DO NOTHING RETURNING name",
                           name, compared.folded, compared.key, passwordHash)
                .empty();
}

// A suspended account is returned too, with its reason, so that the caller can tell suspension
// from an unknown name. Only the folded name is matched here, not the key.
std::optional<CredentialsRow> Credentials(Tx& tx, const std::string& folded) {
    pqxx::result r = tx.exec_params(
        "SELECT id, name, password_hash, suspended_reason FROM accounts WHERE folded = $1", folded);
    if (r.empty())
        return std::nullopt;
    CredentialsRow row{r[0]["id"].as<int64_t>(), r[0]["name"].as<std::string>(),
                       r[0]["password_hash"].as<std::string>(), std::nullopt};
    if (!r[0]["suspended_reason"].is_null())
        row.suspendedReason = r[0]["suspended_reason"].as<std::string>();
    return row;
}

// The database's clock sets the expiry, and SessionAccount compares with the same clock, so the
// service's own time plays no part.
std::string InsertSession(Tx& tx, const std::string& token, int64_t account) {
    return tx
        .exec_params1("INSERT INTO sessions (token_hash, account_id, expires)"
                      " VALUES ($1, $2, now() + interval '24 hours')"
                      " RETURNING " +
                          UtcText("expires") + " AS expires",
                      TokenHash(token), account)["expires"]
        .as<std::string>();
}

// A token that is unknown or expired and an account that is suspended all give the same nullopt. A
// role that ParseRole does not know counts as Member, so an unreadable role grants nothing more.
std::optional<AccountRow> SessionAccount(Tx& tx, const std::string& token) {
    pqxx::result r = tx.exec_params("SELECT a.id, a.name, a.role FROM sessions s JOIN accounts a"
                                    " ON a.id = s.account_id"
                                    " WHERE s.token_hash = $1 AND s.expires > now()"
                                    " AND a.suspended_reason IS NULL",
                                    TokenHash(token));
    if (r.empty())
        return std::nullopt;
    return AccountRow{r[0]["id"].as<int64_t>(), r[0]["name"].as<std::string>(),
                      ParseRole(r[0]["role"].as<std::string>()).value_or(Role::Member)};
}

// Returns the account's name, or nullopt when no live session has the token. An expired row is
// left for DeleteExpiredSessions. Suspension is not asked about, so a suspended account can still
// end its session.
std::optional<std::string> DeleteSession(Tx& tx, const std::string& token) {
    pqxx::result r = tx.exec_params("DELETE FROM sessions s USING accounts a"
                                    " WHERE s.token_hash = $1 AND s.expires > now()"
                                    " AND a.id = s.account_id RETURNING a.name",
                                    TokenHash(token));
    if (r.empty())
        return std::nullopt;
    return r[0]["name"].as<std::string>();
}

// DO UPDATE, unlike DO NOTHING, also locks a row that is already there until the transaction ends,
// and DeleteUnnamedBlobs passes over locked rows. An archive being uploaded again is thus not
// swept meanwhile.
void UpsertBlob(Tx& tx, const std::string& hex, int64_t size) {
    tx.exec_params("INSERT INTO blobs (digest, size) VALUES ($1, $2)"
                   " ON CONFLICT (digest) DO UPDATE SET size = EXCLUDED.size",
                   hex, size);
}

// A repeated upload renews the time, which DeleteUnnamedBlobs reads besides the archive's own age.
// With a grace of 3600 seconds, an archive stored days ago but uploaded again a minute ago is
// kept.
void RecordUpload(Tx& tx, int64_t account, const std::string& hex) {
    tx.exec_params("INSERT INTO blob_uploads (account_id, digest) VALUES ($1, $2)"
                   " ON CONFLICT (account_id, digest) DO UPDATE SET uploaded = now()",
                   account, hex);
}

// An account pays once for a digest: if the charge row is already there, nothing is added and the
// answer is true. On false the new charge row has been inserted but not paid for, so the caller
// has to roll back.
bool ChargeQuota(Tx& tx, int64_t account, const std::string& hex, int64_t size, uint64_t quota) {
    pqxx::result added =
        tx.exec_params("INSERT INTO quota_charges (account_id, digest, size) VALUES ($1, $2, $3)"
                       " ON CONFLICT (account_id, digest) DO NOTHING RETURNING 1",
                       account, hex, size);
    return added.empty() || ChargeRecords(tx, account, size, quota);
}

// Any number of transactions can hold this lock at once; LockBlobFiles waits until all of them
// have ended. There is no unlocking call, since the lock goes with the transaction.
void LockBlobFileShared(Tx& tx, const std::string& hex) {
    tx.exec_params("SELECT pg_advisory_xact_lock_shared(" + BlobFileKey("$1") + ")", hex);
}

// FOR KEY SHARE keeps the row from being deleted until the transaction ends, so a version can be
// recorded that names it, while UpsertBlob's change of size by another transaction is not blocked.
std::optional<int64_t> NamedBlobSize(Tx& tx, const std::string& hex) {
    pqxx::result r = tx.exec_params("SELECT size FROM blobs WHERE digest = $1 FOR KEY SHARE", hex);
    if (r.empty())
        return std::nullopt;
    return r[0]["size"].as<int64_t>();
}

// only_hidden needs a hidden file that names the archive and no listed one. An archive in one
// hidden and one listed file gives false, and so does one that no file names. Old versions count
// as well, for the search goes through file_versions. viewer_owns is true when one of the hidden
// files belongs to the viewer.
std::optional<BlobAccessRow> BlobAccess(Tx& tx, const std::string& hex, int64_t viewer) {
    const std::string naming = "SELECT 1 FROM file_versions v JOIN files f ON f.id = v.file_id"
                               " JOIN accounts a ON a.id = f.owner_id WHERE v.digest = b.digest";
    pqxx::result r = tx.exec_params(
        "SELECT b.size, EXISTS (" + naming + " AND NOT " + kListedFile +
            ") AND NOT EXISTS (" + naming + " AND " + kListedFile + ") AS only_hidden, EXISTS (" +
            naming + " AND NOT " + kListedFile +
            " AND f.owner_id = $2) AS viewer_owns FROM blobs b WHERE b.digest = $1",
        hex, viewer);
    if (r.empty())
        return std::nullopt;
    return BlobAccessRow{r[0]["size"].as<int64_t>(), r[0]["only_hidden"].as<bool>(),
                         r[0]["viewer_owns"].as<bool>()};
}

namespace {

// An order's key as SQL, ascending; empty for the name's order, which is the folded name's.
std::string SortKey(ListSort sort) {
    // The result goes into the statement as it is, so it comes from these constants only.
    // ListFiles compares the rating's key as a double and the others as bigint.
    switch (sort) {
    case ListSort::Downloads:
        return "f.downloads";
    case ListSort::Rating:
        return "f.score";
    case ListSort::Created:
        return "epoch_us(f.created)";
    case ListSort::Updated:
        return "epoch_us(f.updated)";
    case ListSort::Name:
        break;
    }
    return "";
}

// The SQL of a value of a list's query: a parameter or a literal.
using ValueSql = std::function<std::string(const std::string&)>;

// The conditions of a list's filters (kind and text), following kListedFiles.
std::string Filters(const ListQuery& query, const ValueSql& value) {
    // Begins with AND because it follows a WHERE that is already there. ListFiles and CountFiles
    // share it, so a total counts what the list would show.
    std::string sql = " AND " + kListedFile;
    if (!query.kind.empty())
        sql += " AND f.kind_folded = " + value(FoldName(query.kind));
    if (!query.text.empty()) {
        // The trigram index finds the files whose search text holds the text; each field is then
        // read on its own, so that no match spans two of them.
        std::string text = value(query.text);
        // The backslash is escaped first; done later, it would double the ones added for % and _.
        // The text 50%_a becomes 50\%\_a and matches only itself. The placeholder in text is used
        // again below, since a second call of value would add a second parameter.
        sql += " AND f.search LIKE '%' || replace(replace(replace(lower(" + text +
               "), '\\', '\\\\'), '%', '\\%'), '_', '\\_') || '%'";
        sql += " AND (";
        const char* fields[] = {"f.name", "f.author", "f.description", "a.name"};
        // The pointer comparison picks out the first field, which takes no OR. strpos looks for
        // plain text, so it needs no escaping.
        for (const char* field : fields)
            sql += std::string(field == fields[0] ? "" : " OR ") + "strpos(lower(" + field +
                   "), lower(" + text + ")) > 0";
        sql += ")";
    }
    return sql;
}

// Values as numbered parameters, collected in order.
ValueSql Parameters(std::vector<std::string>& params) {
    // The number is the vector's size after the push. With the limit already in it, the first
    // value becomes $2. The lambda refers to the vector and must not outlive it.
    return [&params](const std::string& v) {
        params.push_back(v);
        return "$" + std::to_string(params.size());
    };
}

// Runs a list's statement. Without a search text it is prepared once under its name and keeps its
// plan; with one it is planned for each text, so that the trigram index's estimate of that text
// decides between walking the order's index and looking the text up.
pqxx::result Run(Tx& tx, const std::string& statement, const ListQuery& query,
                 const std::string& sql, const std::vector<std::string>& params) {
    if (!query.text.empty())
        return tx.exec_params(sql, pqxx::prepare::make_dynamic_params(params));
    // A name has to stand for one text on a connection, since preparing another text under it is
    // an error. Whatever changes the SQL must therefore show in the name.
    tx.conn().prepare(statement, sql);
    return tx.exec_prepared(statement, pqxx::prepare::make_dynamic_params(params));
}

// Only whether a filter is set goes into the name, for its value is a parameter: the suffix is
// empty, _kind, _text or _kind_text.
std::string FilterSuffix(const ListQuery& query) {
    return std::string(query.kind.empty() ? "" : "_kind") + (query.text.empty() ? "" : "_text");
}

} // namespace

std::vector<FileRow> ListFiles(Tx& tx, const ListQuery& query) {
    // Lists are the busiest query: one prepared statement for each order and combination of
    // filters, so that each keeps a plan that walks its order's index (preparing it again is a
    // no-op). A page after a cursor starts past the cursor's key and name in the order's index.
    std::vector<std::string> params{std::to_string(query.limit + 1)};
    // $1 is one more than the page's limit: a limit of 20 asks for 21 rows, and the extra one
    // shows that more follow. The values added from here on start at $2.
    ValueSql value = Parameters(params);
    std::string key = SortKey(query.sort);
    std::string order, after;
    // The folded name is unique, so in this order it needs no second column to break ties, and the
    // cursor is a single comparison.
    if (key.empty()) {
        order = query.descending ? " ORDER BY f.folded DESC" : " ORDER BY f.folded";
        if (query.after)
            after = (query.descending ? " AND f.folded < " : " AND f.folded > ") +
                    value(*query.after);
        key = "''";
    } else {
        // Descending order walks the negated key upwards, so that key and name both ascend and one
        // row comparison covers the cursor. After 50 downloads and the name map, rows must exceed
        // (-50, map): 50 with nav and 49 with abc follow, 50 with lake does not.
        std::string walked = query.descending ? "(-" + key + ")" : key;
        order = " ORDER BY " + walked + ", f.folded";
        if (query.after) {
            // The cursor's key arrives as text, so it is cast to the type of its column. The cast
            // binds tighter than the minus put before it.
            std::string cast = query.sort == ListSort::Rating ? "::double precision" : "::bigint";
            std::string start = value(query.afterKey) + cast;
            after = " AND (" + walked + ", f.folded) > (" + (query.descending ? "-" : "") + start +
                    ", " + value(*query.after) + ")";
        }
    }
    // Parameters are numbered in the order of these calls, so the cursor's values come before the
    // filters'. A page by downloads after a cursor, with a kind, has the key as $2, the name as $3
    // and the kind as $4. The order has to be the same for each call under one statement name.
    std::string filters = Filters(query, value);
    // Sort, direction, cursor and filters each change the SQL, so each has its part in the name.
    std::string statement = "list_files_" + std::string(SortName(query.sort)) +
                            (query.descending ? "_desc" : "_asc") +
                            (query.after ? "_after" : "") + FilterSuffix(query);
    pqxx::result rows = Run(tx, statement, query,
                            kFileColumns + ", (" + key + ")::text AS sort_key" + kListedFiles +
                                after + filters + order + " LIMIT $1::bigint",
                            params);
    std::vector<FileRow> files;
    if (rows.empty())
        return files;
    // The column numbers are read from a row, so an empty result has to return before this.
    FileColumns columns(rows[0]);
    auto sortKey = rows[0].column_number("sort_key");
    files.reserve(rows.size());
    for (const auto& row : rows) {
        files.push_back(columns.Read(row));
        files.back().sortKey = row[sortKey].as<std::string>();
    }
    return files;
}

// Counts at most one row past the bound, which caps the work however many files match. With a
// bound of 1000 the inner query stops at 1001: a count up to 1000 is exact, and 1001 leads to the
// estimate. The flag returned is true for an estimate.
ListTotal CountFiles(Tx& tx, const ListQuery& query, int64_t exactUpTo) {
    std::vector<std::string> params{std::to_string(exactUpTo + 1)};
    std::string statement = "count_files" + FilterSuffix(query);
    std::string sql = "SELECT count(*) AS n FROM (SELECT 1" + kListedFiles +
                      Filters(query, Parameters(params)) + " LIMIT $1::bigint) s";
    int64_t counted = Run(tx, statement, query, sql, params)[0]["n"].as<int64_t>();
    if (counted <= exactUpTo)
        return {counted, false};
    // Past the bound, the planner's estimate of the whole count (at least what was counted).
    std::string explain =
        "EXPLAIN (FORMAT JSON) SELECT 1" + kListedFiles +
        Filters(query, [&tx](const std::string& v) { return tx.quote(v); });
    // EXPLAIN without ANALYZE plans the query but does not run it. The values are quoted into the
    // text, so the planner estimates for these very values. A parse error gives a discarded value
    // instead of an exception; it fails the tests below, rows stays 0 and the counted number is
    // returned.
    nlohmann::json plan =
        nlohmann::json::parse(tx.exec(explain)[0][0].as<std::string>(), nullptr, false);
    double rows = 0;
    if (plan.is_array() && !plan.empty() && plan[0].contains("Plan") &&
        plan[0]["Plan"].contains("Plan Rows") && plan[0]["Plan"]["Plan Rows"].is_number())
        rows = plan[0]["Plan"]["Plan Rows"].get<double>();
    // Converting a double beyond the range of int64_t is undefined, so a huge estimate is cut off
    // first.
    int64_t estimate = rows > static_cast<double>(INT64_MAX / 2) ? INT64_MAX / 2
                                                                 : static_cast<int64_t>(rows);
    return {std::max(estimate, counted), true};
}

// The inner query finds the file with the common columns. These lack version_id, so files is
// joined once more as x to reach the current version's record. A hidden file is returned as well,
// with hiddenReason set, and the caller decides who may see it.
std::optional<FileWithRecordRow> FileWithRecord(Tx& tx, const ComparedName& name) {
    pqxx::result r = tx.exec_params("WITH f AS (" + kFileSelect + " AND " + kNameMatch +
                                        kNameMatchFirst +
                                        ") SELECT f.*, v.record FROM f JOIN files x ON x.id = f.id"
                                        " JOIN file_versions v ON v.id = x.version_id",
                                    name.folded, name.key);
    if (r.empty())
        return std::nullopt;
    pqxx::binarystring record(r[0]["record"]);
    return FileWithRecordRow{FileColumns(r[0]).Read(r[0]),
                             std::vector<uint8_t>(record.begin(), record.end())};
}

// exec_params1 throws unless there is just one row, so the id must be that of a file with a
// current version.
FileRow FileById(Tx& tx, int64_t id) {
    pqxx::row row = tx.exec_params1(kFileSelect + " AND f.id = $1", id);
    return FileColumns(row).Read(row);
}

// Reads only what sending the archive takes. A hidden file is flagged and not left out; a file
// that has no current version yet is not found.
std::optional<FileArchiveRow> FileArchive(Tx& tx, const ComparedName& name) {
    pqxx::result r = tx.exec_params("SELECT f.id, f.digest, f.size, f.owner_id, NOT " +
                                        kListedFile +
                                        " AS hidden FROM files f JOIN accounts a"
                                        " ON a.id = f.owner_id WHERE " +
                                        kNameMatch + " AND f.version_id IS NOT NULL" +
                                        kNameMatchFirst,
                                    name.folded, name.key);
    if (r.empty())
        return std::nullopt;
    return FileArchiveRow{r[0]["id"].as<int64_t>(), r[0]["digest"].as<std::string>(),
                          r[0]["size"].as<int64_t>(), r[0]["owner_id"].as<int64_t>(),
                          r[0]["hidden"].as<bool>()};
}

// Newest first. A version without an uploader's account shows the file's owner instead, which is
// why accounts is joined twice, once with a LEFT JOIN that keeps such versions.
std::vector<VersionRow> Versions(Tx& tx, int64_t fileId) {
    pqxx::result rows = tx.exec_params(
        "SELECT v.etag, v.digest, v.size, " + UtcText("v.created") +
            " AS created, coalesce(a.name, o.name) AS uploader, v.changes"
            " FROM file_versions v JOIN files f ON f.id = v.file_id"
            " JOIN accounts o ON o.id = f.owner_id LEFT JOIN accounts a ON a.id = v.uploader_id"
            " WHERE v.file_id = $1 ORDER BY v.id DESC",
        fileId);
    std::vector<VersionRow> versions;
    versions.reserve(rows.size());
    for (const auto& row : rows)
        versions.push_back({row["etag"].as<std::string>(), row["digest"].as<std::string>(),
                            row["size"].as<int64_t>(), row["created"].as<std::string>(),
                            row["uploader"].as<std::string>(), row["changes"].as<std::string>()});
    return versions;
}

// Waits for a transaction that holds the row and then reads it as that one left it, so the etag is
// current and stays so until this transaction ends. Unlike FileArchive, it also finds a file that
// has no version yet.
std::optional<LockedFileRow> LockFile(Tx& tx, const ComparedName& name) {
    pqxx::result r =
        tx.exec_params("SELECT f.id, f.owner_id, f.etag FROM files f WHERE " + kNameMatch +
                           kNameMatchFirst + " FOR UPDATE",
                       name.folded, name.key);
    if (r.empty())
        return std::nullopt;
    return LockedFileRow{r[0]["id"].as<int64_t>(), r[0]["owner_id"].as<int64_t>(),
                         r[0]["etag"].as<std::string>()};
}

// The new row has no current version, so lists and reads pass it over until SetCurrentVersion.
// Nullopt means the name is taken, perhaps by a transaction that was inserting it at the same
// moment and that this insert waited for.
std::optional<int64_t> InsertFile(Tx& tx, const ComparedName& compared, const std::string& name,
                                  int64_t owner) {
    // Without a conflict target: the folded name and the key are each unique.
    pqxx::result r = tx.exec_params("INSERT INTO files (folded, name_key, name, owner_id)"
                                    " VALUES ($1, $2, $3, $4) ON CONFLICT DO NOTHING RETURNING id",
                                    compared.folded, compared.key, name, owner);
    if (r.empty())
        return std::nullopt;
    return r[0]["id"].as<int64_t>();
}

// Adds the version without making it current. The id it returns goes to SetCurrentVersion, and the
// file has to exist already, so the order for a new file is InsertFile, InsertVersion,
// SetCurrentVersion.
int64_t InsertVersion(Tx& tx, int64_t fileId, int64_t uploader, const std::string& etag,
                      const std::string& hex, int64_t size, const std::vector<uint8_t>& record,
                      const RecordFields& fields) {
    return tx
        .exec_params1("INSERT INTO file_versions (file_id, etag, digest, size, record, kind,"
                      " author, description, uploader_id, changes)"
                      " VALUES ($1, $2, $3, $4, $5, $6, $7, $8, $9, $10) RETURNING id",
                      fileId, etag, hex, size, pqxx::binarystring(record.data(), record.size()),
                      fields.kind, fields.author, fields.description, uploader, fields.changes)["id"]
        .as<int64_t>();
}

// Copies the version's fields into the file's row, so that lists need not join file_versions. The
// arguments have to be those given to InsertVersion, or the two rows disagree. kind_folded changes
// along with kind because the kind filter compares the folded form.
void SetCurrentVersion(Tx& tx, int64_t fileId, int64_t versionId, const std::string& etag,
                       const std::string& hex, int64_t size, const RecordFields& fields) {
    tx.exec_params("UPDATE files SET version_id = $2, etag = $3, digest = $4, size = $5,"
                   " kind = $6, kind_folded = $7, author = $8, description = $9, updated = now()"
                   " WHERE id = $1",
                   fileId, versionId, etag, hex, size, fields.kind, FoldName(fields.kind),
                   fields.author, fields.description);
}

// The database does the adding, so counts written at the same time are not lost. The updated time
// stays, and so does the file's place in that order. An id that is gone changes nothing.
void AddDownloads(Tx& tx, int64_t fileId, int64_t count) {
    tx.exec_params("UPDATE files SET downloads = downloads + $2 WHERE id = $1", fileId, count);
}

// Keeps the newest versions by id and returns the bytes of the deleted records, 0 when there were
// none. With versions 3, 5, 8 and 9 and keep 2, it deletes 3 and 5. A keep of 0 counts as 1, so
// the newest version stays.
int64_t PruneVersions(Tx& tx, int64_t fileId, unsigned keep) {
    return tx
        .exec_params1("WITH gone AS (DELETE FROM file_versions WHERE file_id = $1 AND id NOT IN"
                      " (SELECT id FROM file_versions WHERE file_id = $1 ORDER BY id DESC"
                      " LIMIT $2) RETURNING octet_length(record) AS bytes)"
                      " SELECT coalesce(sum(bytes), 0)::bigint AS bytes FROM gone",
                      fileId, static_cast<long>(keep < 1 ? 1 : keep))["bytes"]
        .as<int64_t>();
}

// The test and the addition are one UPDATE, so two uploads at once cannot both take the last free
// bytes. With 80 used of 100, 20 more fit and 30 are refused. Zero or negative bytes, a refund,
// pass even for an account over its quota. An unknown account also gives false.
bool ChargeRecords(Tx& tx, int64_t account, int64_t bytes, uint64_t quota) {
    return !tx.exec_params("UPDATE accounts SET quota_used = quota_used + $2"
                           " WHERE id = $1 AND ($2::bigint <= 0 OR quota_used + $2 <= $3) RETURNING 1",
                           account, bytes, static_cast<int64_t>(quota))
                .empty();
}

namespace {

// A table's name cannot be a parameter, so it is pasted into the SQL, and it comes from these two
// constants only.
const char* TableName(NamedTable table) {
    return table == NamedTable::Accounts ? "accounts" : "files";
}

// Reads the four columns that LockAccount and AccountsWithRoles select. No suspended reason means
// that the account is not suspended.
ModeratedAccountRow ReadModeratedAccount(const pqxx::row& row) {
    ModeratedAccountRow account{row["id"].as<int64_t>(), row["name"].as<std::string>(),
                                ParseRole(row["role"].as<std::string>()).value_or(Role::Member),
                                std::nullopt};
    if (!row["suspended_reason"].is_null())
        account.suspendedReason = row["suspended_reason"].as<std::string>();
    return account;
}

// The columns of a report as ReadReport reads them, from reports r joined to the reporter's
// account ra.
const std::string kReportColumns = "r.id, r.file_id, r.reason, r.text, ra.name AS reporter, " +
                                   UtcText("r.created") + " AS created, r.state";

ReportRow ReadReport(const pqxx::row& row) {
    return {row["id"].as<int64_t>(),         row["file_id"].as<int64_t>(),
            row["reason"].as<std::string>(), row["text"].as<std::string>(),
            row["reporter"].as<std::string>(), row["created"].as<std::string>(),
            row["state"].as<std::string>()};
}

// Takes a result of at most one row, which holds for its callers: they insert one report or go by
// a report's id.
std::optional<ReportRow> FirstReport(const pqxx::result& r) {
    if (r.empty())
        return std::nullopt;
    return ReadReport(r[0]);
}

} // namespace

// Held until the transaction ends, so a fill that fails lets the next one in without an unlocking
// call.
void LockNameKeyFill(Tx& tx) {
    tx.exec("SELECT pg_advisory_xact_lock(" + std::to_string(kNameKeyFillLock) + ")");
}

// The rows are copied out before the caller sets a key, so its updates do not disturb the walk.
std::vector<UnkeyedRow> UnkeyedRows(Tx& tx, NamedTable table) {
    pqxx::result rows = tx.exec(std::string("SELECT id, name FROM ") + TableName(table) +
                                " WHERE name_key IS NULL ORDER BY id");
    std::vector<UnkeyedRow> out;
    out.reserve(rows.size());
    for (const auto& row : rows)
        out.push_back({row["id"].as<int64_t>(), row["name"].as<std::string>()});
    return out;
}

// The holder is sought before the row is written, and only among rows whose key is not shared. If
// rows 4 and 9 have one key, 4 finds no holder and keeps it, and 9 is marked key_shared and gets
// the name of 4 back. A third row would be told of 4 again.
std::optional<std::string> SetNameKey(Tx& tx, NamedTable table, int64_t id,
                                      const std::string& key) {
    const std::string name = TableName(table);
    pqxx::result holder = tx.exec_params("SELECT name FROM " + name +
                                             " WHERE name_key = $1 AND NOT key_shared AND id <> $2",
                                         key, id);
    tx.exec_params("UPDATE " + name + " SET name_key = $2, key_shared = $3 WHERE id = $1", id, key,
                   !holder.empty());
    if (holder.empty())
        return std::nullopt;
    return holder[0]["name"].as<std::string>();
}

// The row stays locked until the transaction ends, so the role and suspension read here still hold
// when the caller acts on them. Only the folded name is matched.
std::optional<ModeratedAccountRow> LockAccount(Tx& tx, const std::string& folded) {
    pqxx::result r = tx.exec_params("SELECT id, name, role, suspended_reason FROM accounts"
                                    " WHERE folded = $1 FOR UPDATE",
                                    folded);
    if (r.empty())
        return std::nullopt;
    return ReadModeratedAccount(r[0]);
}

// Without a reason a null pointer is passed, which libpqxx sends as an SQL null: that lifts the
// suspension. The owner's files leave or rejoin the lists by this alone, since kListedFile reads
// the column.
void SetSuspended(Tx& tx, int64_t account, const std::optional<std::string>& reason) {
    tx.exec_params("UPDATE accounts SET suspended_reason = $2 WHERE id = $1", account,
                   reason ? reason->c_str() : nullptr);
}

// SessionAccount already refuses a suspended account's sessions; deleting them keeps them from
// working again once the suspension is lifted.
void DeleteSessionsOf(Tx& tx, int64_t account) {
    tx.exec_params("DELETE FROM sessions WHERE account_id = $1", account);
}

// Sessions already open follow the change at their next request, for SessionAccount reads the role
// from the account each time.
void SetRole(Tx& tx, int64_t account, Role role) {
    tx.exec_params("UPDATE accounts SET role = $2 WHERE id = $1", account,
                   std::string(RoleName(role)));
}

// Administrators come first, since true sorts above false under DESC, and the rest follow by
// folded name. Suspended accounts are included.
std::vector<ModeratedAccountRow> AccountsWithRoles(Tx& tx) {
    std::vector<ModeratedAccountRow> accounts;
    for (const auto& row :
         tx.exec("SELECT id, name, role, suspended_reason FROM accounts WHERE role <> 'member'"
                 " ORDER BY role = 'administrator' DESC, folded"))
        accounts.push_back(ReadModeratedAccount(row));
    return accounts;
}

// Null shows the file again, unless its owner is suspended. The updated time is left alone, so
// hiding and restoring do not move a file in the lists.
void SetHidden(Tx& tx, int64_t fileId, const std::optional<std::string>& reason) {
    tx.exec_params("UPDATE files SET hidden_reason = $2 WHERE id = $1", fileId,
                   reason ? reason->c_str() : nullptr);
}

// Run for its lock alone. Taken before HasOpenReport and ReportWaitSeconds, it puts one account's
// reports in a row, so that two sent at once cannot both pass the limits.
void LockReporter(Tx& tx, int64_t account) {
    tx.exec_params("SELECT 1 FROM accounts WHERE id = $1 FOR UPDATE", account);
}

// A closed report does not count, so an account can report the same file again after its first
// report was closed.
bool HasOpenReport(Tx& tx, int64_t fileId, int64_t reporter) {
    return !tx.exec_params("SELECT 1 FROM reports WHERE file_id = $1 AND reporter_id = $2"
                           " AND state = 'open'",
                           fileId, reporter)
                .empty();
}

// Looks at the perHour-th newest report of the last hour, which has to grow an hour old before
// another is allowed. With 5 an hour the offset is 4: if the fifth newest was made 50 minutes ago,
// the wait is 600 seconds. With fewer reports there is no such row, and nullopt means no wait.
// perHour has to be at least 1, as PostgreSQL refuses a negative offset.
std::optional<long long> ReportWaitSeconds(Tx& tx, int64_t reporter, unsigned perHour) {
    pqxx::result r = tx.exec_params(
        "SELECT greatest(1, ceil(extract(epoch FROM created + interval '1 hour' - now())))::bigint"
        " AS wait FROM reports WHERE reporter_id = $1 AND created > now() - interval '1 hour'"
        " ORDER BY created DESC OFFSET $2 LIMIT 1",
        reporter, static_cast<long>(perHour) - 1);
    if (r.empty())
        return std::nullopt;
    return r[0]["wait"].as<long long>();
}

// Nullopt when the reporter already has an open report on the file: the conflict rule covers open
// reports only. The inserted row is joined to the account in the same statement, so the report
// comes back with its reporter's name.
std::optional<ReportRow> InsertReport(Tx& tx, int64_t fileId, int64_t reporter,
                                      const std::string& reason, const std::string& text) {
    return FirstReport(tx.exec_params(
        "WITH r AS (INSERT INTO reports (file_id, reporter_id, reason, text)"
        " VALUES ($1, $2, $3, $4) ON CONFLICT (file_id, reporter_id) WHERE state = 'open'"
        " DO NOTHING RETURNING *)"
        " SELECT " +
            kReportColumns + " FROM r JOIN accounts ra ON ra.id = r.reporter_id",
        fileId, reporter, reason, text));
}

// Oldest first, starting past the id after. Going by id and not by offset, a page skips no report
// when earlier ones are closed in between.
std::vector<ReportRow> ReportsPage(Tx& tx, const std::string& state, int64_t after, long limit) {
    std::vector<ReportRow> reports;
    for (const auto& row : tx.exec_params("SELECT " + kReportColumns +
                                              " FROM reports r JOIN accounts ra"
                                              " ON ra.id = r.reporter_id"
                                              " WHERE r.state = $1 AND r.id > $2"
                                              " ORDER BY r.id LIMIT $3",
                                          state, after, limit))
        reports.push_back(ReadReport(row));
    return reports;
}

std::optional<ReportRow> Report(Tx& tx, int64_t id) {
    return FirstReport(tx.exec_params("SELECT " + kReportColumns +
                                          " FROM reports r JOIN accounts ra"
                                          " ON ra.id = r.reporter_id WHERE r.id = $1",
                                      id));
}

// Changes only an open report. Of two moderators closing one at once, the second waits, finds the
// state changed and gets nullopt. An unknown id gives nullopt too; Report tells the two cases
// apart.
std::optional<ReportRow> CloseReport(Tx& tx, int64_t id, const std::string& state) {
    return FirstReport(tx.exec_params(
        "WITH r AS (UPDATE reports SET state = $2 WHERE id = $1 AND state = 'open' RETURNING *)"
        " SELECT " +
            kReportColumns + " FROM r JOIN accounts ra ON ra.id = r.reporter_id",
        id, state));
}

void InsertAudit(Tx& tx, const std::string& actor, const std::string& action,
                 const std::string& subject, const std::string& reason) {
    tx.exec_params("INSERT INTO audit (actor, action, subject, reason) VALUES ($1, $2, $3, $4)",
                   actor, action, subject, reason);
}

// Newest first. A before of 0 starts at the newest row; any other value gives the rows below that
// id, so the last id of one page fetches the next.
std::vector<AuditRow> AuditPage(Tx& tx, int64_t before, long limit) {
    std::vector<AuditRow> rows;
    for (const auto& row : tx.exec_params(
             "SELECT id, " + UtcText("at") +
                 " AS at, actor, action, subject, reason FROM audit"
                 " WHERE $1::bigint = 0 OR id < $1::bigint ORDER BY id DESC LIMIT $2",
             before, limit))
        rows.push_back({row["id"].as<int64_t>(), row["at"].as<std::string>(),
                        row["actor"].as<std::string>(), row["action"].as<std::string>(),
                        row["subject"].as<std::string>(), row["reason"].as<std::string>()});
    return rows;
}

// Replaces or adds a rating and keeps the file's sum and count in step within one statement. From
// a sum of 9 over 2 ratings, changing a 4 to a 5 gives 10 over 2, while a first rating of 5 by
// another account gives 14 over 3.
void SetRating(Tx& tx, int64_t fileId, int64_t account, int value) {
    // The statement's parts all see the ratings as they were before it.
    tx.exec_params("WITH old AS (SELECT value FROM ratings WHERE file_id = $1 AND account_id = $2),"
                   " put AS (INSERT INTO ratings (file_id, account_id, value) VALUES ($1, $2, $3)"
                   " ON CONFLICT (file_id, account_id) DO UPDATE SET value = EXCLUDED.value,"
                   " rated = now())"
                   " UPDATE files SET rating_sum = rating_sum + $3 - coalesce((SELECT value FROM old), 0),"
                   " rating_count = rating_count + (SELECT CASE WHEN count(*) = 0 THEN 1 ELSE 0 END"
                   " FROM old) WHERE id = $1",
                   fileId, account, value);
}

// The file is updated only through the deleted row, so without a rating nothing changes and the
// answer is false. Taking a 4 from a sum of 10 over 2 ratings leaves 6 over 1.
bool DeleteRating(Tx& tx, int64_t fileId, int64_t account) {
    return !tx.exec_params("WITH gone AS (DELETE FROM ratings WHERE file_id = $1 AND account_id = $2"
                           " RETURNING value)"
                           " UPDATE files f SET rating_sum = f.rating_sum - g.value,"
                           " rating_count = f.rating_count - 1 FROM gone g WHERE f.id = $1"
                           " RETURNING 1",
                           fileId, account)
                .empty();
}

std::optional<int> RatingOf(Tx& tx, int64_t fileId, int64_t account) {
    pqxx::result r = tx.exec_params("SELECT value FROM ratings WHERE file_id = $1 AND account_id = $2",
                                    fileId, account);
    if (r.empty())
        return std::nullopt;
    return r[0]["value"].as<int>();
}

// The pictures' rows go in before the row that names them. A picture that another archive already
// brought in is left as it is. The archive's own row is selected from blobs, so nothing is
// recorded for an archive deleted meanwhile. Two null digests record that it has no picture to
// show.
void InsertArchivePictures(Tx& tx, const std::string& archiveHex,
                           const std::optional<PictureRow>& preview,
                           const std::optional<PictureRow>& thumbnail) {
    for (const auto* picture : {&preview, &thumbnail}) {
        if (*picture)
            tx.exec_params("INSERT INTO pictures (digest, media_type, size, width, height)"
                           " VALUES ($1, $2, $3, $4, $5) ON CONFLICT (digest) DO NOTHING",
                           (*picture)->hex, (*picture)->mediaType, (*picture)->size,
                           (*picture)->width, (*picture)->height);
    }
    tx.exec_params("INSERT INTO archive_pictures (archive, preview, thumbnail)"
                   " SELECT digest, $2, $3 FROM blobs WHERE digest = $1"
                   " ON CONFLICT (archive) DO NOTHING",
                   archiveHex, preview ? preview->hex.c_str() : nullptr,
                   thumbnail ? thumbnail->hex.c_str() : nullptr);
}

std::optional<PictureRow> Picture(Tx& tx, const std::string& hex) {
    pqxx::result r = tx.exec_params(
        "SELECT media_type, size, width, height FROM pictures WHERE digest = $1", hex);
    if (r.empty())
        return std::nullopt;
    return PictureRow{hex, r[0]["media_type"].as<std::string>(), r[0]["size"].as<int64_t>(),
                      r[0]["width"].as<int>(), r[0]["height"].as<int>()};
}

bool ArchivePicturesMade(Tx& tx, const std::string& archiveHex) {
    return !tx.exec_params("SELECT 1 FROM archive_pictures WHERE archive = $1", archiveHex).empty();
}

// An archive found to have no picture has its row with nulls, so it is not returned again. The
// caller passes the last digest of one batch to get the next.
std::vector<std::string> ArchivesWithoutPictures(Tx& tx, const std::string& after, long limit) {
    return Digests(tx.exec_params("SELECT b.digest FROM blobs b WHERE b.digest > $1"
                                  " AND NOT EXISTS (SELECT 1 FROM archive_pictures p"
                                  " WHERE p.archive = b.digest) ORDER BY b.digest LIMIT $2",
                                  after, limit));
}

void LockPictureFilesShared(Tx& tx, const std::vector<std::string>& digests) {
    // In the order of the sweep's LockBlobFiles, so that neither waits for the other in turn.
    tx.exec_params("SELECT pg_advisory_xact_lock_shared(" + BlobFileKey("d.digest") +
                       ") FROM unnest($1::text[]) AS d (digest) ORDER BY d.digest",
                   DigestArray(digests));
}

// Tidies up only: SessionAccount refuses an expired session whether or not its row is still there.
void DeleteExpiredSessions(Tx& tx) {
    tx.exec("DELETE FROM sessions WHERE expires <= now()");
}

namespace {

// Deletes the archives of the temporary table doomed, each refunded to the quotas it was charged
// to; their digests.
std::vector<std::string> DeleteDoomedBlobs(Tx& tx) {
    // The charges are summed by account first, because UPDATE with FROM changes a row once however
    // many rows join to it. An account charged 30 and 20 for two of these archives gets one row of
    // 50 taken off.
    tx.exec("UPDATE accounts a SET quota_used = a.quota_used - c.total FROM ("
            " SELECT q.account_id, sum(q.size) AS total FROM quota_charges q"
            " JOIN doomed d ON d.digest = q.digest GROUP BY q.account_id) c"
            " WHERE a.id = c.account_id");
    return Digests(
        tx.exec("DELETE FROM blobs WHERE digest IN (SELECT digest FROM doomed) RETURNING digest"));
}

// That no file version names the archive b.
const std::string kUnnamedBlob =
    " NOT EXISTS (SELECT 1 FROM file_versions v WHERE v.digest = b.digest)";

} // namespace

// Takes archives that are older than the grace, that no version names and that nobody uploaded
// within the grace. Rows locked by a running transaction are passed over, not waited for. One call
// takes at most 1000, and the temporary table lasts until the commit, so a further call needs a
// transaction of its own.
std::vector<std::string> DeleteUnnamedBlobs(Tx& tx, unsigned graceSeconds) {
    tx.exec_params("CREATE TEMP TABLE doomed ON COMMIT DROP AS"
                   " SELECT b.digest FROM blobs b"
                   " WHERE b.created < now() - make_interval(secs => $1) AND" +
                       kUnnamedBlob +
                       " AND NOT EXISTS (SELECT 1 FROM blob_uploads u WHERE u.digest = b.digest"
                       " AND u.uploaded >= now() - make_interval(secs => $1))"
                       " ORDER BY b.digest LIMIT 1000 FOR UPDATE SKIP LOCKED",
                   static_cast<double>(graceSeconds));
    return DeleteDoomedBlobs(tx);
}

// Like DeleteUnnamedBlobs but for the given digests alone, and without regard to the grace or to
// recent uploads. It creates the same temporary table, so the two cannot run in one transaction.
std::vector<std::string> DeleteUnnamedBlobsAmong(Tx& tx, const std::vector<std::string>& digests) {
    tx.exec_params("CREATE TEMP TABLE doomed ON COMMIT DROP AS"
                   " SELECT b.digest FROM blobs b WHERE b.digest = ANY ($1::text[]) AND" +
                       kUnnamedBlob + " ORDER BY b.digest FOR UPDATE SKIP LOCKED",
                   DigestArray(digests));
    return DeleteDoomedBlobs(tx);
}

std::vector<std::string> BlobDigestsAfter(Tx& tx, const std::string& after, long limit) {
    return Digests(tx.exec_params(
        "SELECT digest FROM blobs WHERE digest > $1 ORDER BY digest LIMIT $2", after, limit));
}

// Waits for the transactions that hold these locks shared, so a statement run afterwards sees the
// rows they committed. The locks are taken in digest order, so that two callers with overlapping
// lists cannot each hold what the other waits for.
void LockBlobFiles(Tx& tx, const std::vector<std::string>& digests) {
    tx.exec_params("SELECT pg_advisory_xact_lock(" + BlobFileKey("d.digest") +
                       ") FROM unnest($1::text[]) AS d (digest) ORDER BY d.digest",
                   DigestArray(digests));
}

// Returns those of the given digests that have no row, to be asked once LockBlobFiles holds them:
// before that, a transaction still running might be about to commit a row.
std::vector<std::string> WithoutRows(Tx& tx, Stored kind, const std::vector<std::string>& digests) {
    const std::string table = kind == Stored::Pictures ? "pictures" : "blobs";
    return Digests(tx.exec_params("SELECT d.digest FROM unnest($1::text[]) AS d (digest)"
                                  " WHERE NOT EXISTS (SELECT 1 FROM " + table +
                                      " b WHERE b.digest = d.digest)",
                                  DigestArray(digests)));
}

namespace {

// That no archive's pictures name the picture p.
const std::string kUnnamedPicture =
    " NOT EXISTS (SELECT 1 FROM archive_pictures a WHERE a.preview = p.digest)"
    " AND NOT EXISTS (SELECT 1 FROM archive_pictures a WHERE a.thumbnail = p.digest)";

} // namespace

// Gives candidates only and locks nothing: an archive may come to name one of them before it is
// deleted, so DeleteUnnamedPicturesAmong tests again.
std::vector<std::string> UnnamedPictures(Tx& tx, long limit) {
    return Digests(tx.exec_params("SELECT p.digest FROM pictures p WHERE" + kUnnamedPicture +
                                      " ORDER BY p.digest LIMIT $1",
                                  limit));
}

// Returns the digests it did delete, which may be fewer than were given: pictures named since then
// and rows locked by others stay. Only the files of the returned ones have lost their row.
std::vector<std::string> DeleteUnnamedPicturesAmong(Tx& tx, const std::vector<std::string>& digests) {
    return Digests(tx.exec_params(
        "DELETE FROM pictures WHERE digest IN (SELECT p.digest FROM pictures p"
        " WHERE p.digest = ANY ($1::text[]) AND" +
            kUnnamedPicture + " FOR UPDATE SKIP LOCKED) RETURNING digest",
        DigestArray(digests)));
}

// Has no result to look at: a connection that does not answer shows as an exception.
void Ping(Tx& tx) {
    tx.exec("SELECT 1");
}

} // namespace exchange::queries
