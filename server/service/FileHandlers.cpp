/*
 * Answers the requests about files: lists, a single file, its versions and archive, new versions
 * and ratings. The handlers for a named file look up the account and check the name before they
 * open a transaction, then turn the rows into JSON. Put and the ratings work with the file's row
 * locked, and a return before their commit rolls back what they wrote. The three rating handlers
 * share ChangeRating and differ in the callback they pass. List fills m_pages and m_totals, and
 * KeptList answers from m_pages without a database connection.
 */
#include "FileHandlers.h"

#include "MetaDataKeys.h"
#include "NameCharacters.h"

#include "AccountHandlers.h"
#include "Answers.h"
#include "ListQuery.h"
#include "Names.h"
#include "Pages.h"
#include "Queries.h"
#include "Records.h"
#include "Encodings.h"

#include <pqxx/pqxx>

namespace exchange {

namespace {

using nlohmann::json;

// The name's form is checked only when the path could be decoded; both failures get the same
// answer from the callers.
bool NamesAFile(const Request& request) {
    return request.route.nameDecoded && IsExchangeFileName(request.route.name);
}

Response NotAFileName() {
    return Error(400, "This is not a name the exchange takes.");
}

Response NoSuchFile() {
    return Error(404, "There is no file of this name on the exchange.");
}

// Does not check the name itself: callers ask NamesAFile first.
queries::ComparedName Compared(const Request& request) {
    return queries::ComparedName::Of(request.route.name);
}

// What everyone but a hidden file's owner and the moderators is told of its archive and versions.
Response Withheld() {
    return Error(451, "The exchange's moderators have withheld this file.");
}

} // namespace

// Both times given are the version's own creation time, and a version without a change text gets
// null, not an empty string. The archive is a path by digest, so it keeps naming this version's
// bytes when the file moves on to another.
json VersionList(pqxx::transaction_base& tx, int64_t fileId) {
    json versions = json::array();
    for (const queries::VersionRow& v : queries::Versions(tx, fileId))
        versions.push_back({{"etag", v.etag},
                            {"digest", DigestName(v.digestHex)},
                            {"size", v.size},
                            {"updated", v.created},
                            {"created", v.created},
                            {"uploader", v.uploader},
                            {"changes", v.changes.empty() ? json(nullptr) : json(v.changes)},
                            {"archive", "/v1/blobs/" + DigestName(v.digestHex)}});
    return versions;
}

// Returns the refusal for the first field that is too long, or what ChangesPastItsBound says of
// the change text, which is looked at last; nullopt lets the record through.
std::optional<std::string> FileHandlers::FieldPastItsBound(const RecordFields& fields) const {
    const struct {
        const char* key;
        const std::string& text;
        uint64_t bound;
    } checks[] = {
        {kDataTypeKey, fields.kind, m_config.maxKindBytes},
        {kListAuthorKey, fields.author, m_config.maxAuthorBytes},
        {kListDescriptionKey, fields.description, m_config.maxDescriptionBytes},
    };
    for (const auto& check : checks) {
        // Counts bytes, not characters, and a text of exactly the bound passes: with a bound of 3,
        // "abc" is taken, while two letters of two UTF-8 bytes each make 4 and are refused.
        if (check.text.size() > check.bound)
            return "The record's " + std::string(check.key) + " is longer than the " +
                   std::to_string(check.bound) + " bytes (as UTF-8) that the exchange takes.";
    }
    return ChangesPastItsBound(fields);
}

std::optional<Response> FileHandlers::KeptList(const Request& request) {
    // The key is the query text as sent, so the same parameters in another order are a separate
    // entry and go to a worker the first time.
    std::shared_ptr<const KeptAnswer> kept = m_pages.Find(request.route.query, AnswerCache::Clock::now());
    if (!kept)
        return std::nullopt;
    Response answer;
    answer.contentType = kept->mediaType;
    answer.body = kept->body;
    return answer;
}

Response FileHandlers::List(Request& request, ConnectionPool::Lease& lease) {
    // Taken before the rows are read, so that Keep is given the generation they belong to. Taken
    // afterwards, it could label rows read before a write with the generation that follows it.
    const uint64_t generation = m_pages.Generation();
    std::string error;
    std::optional<ListQuery> query = ParseListQuery(request.route.query, error);
    if (!query)
        return Error(400, error);
    pqxx::nontransaction tx(lease.Connection());
    std::vector<queries::FileRow> rows = queries::ListFiles(tx, *query);
    // The page is bounded by the number of rows and by maxListBytes. The cursor is made from a
    // row's sort key and folded name together, as files may share a sort key.
    Page page = TakePage(
        rows, query->limit, m_config.maxListBytes,
        [](const queries::FileRow& row) { return FileObject(row.summary); },
        [&](const queries::FileRow& row) {
            return PageCursor(*query, row.sortKey, row.folded);
        });
    json answer = {{"files", std::move(page.items)}, {"next", std::move(page.next)}};
    // Only the first page carries a total; a page reached by a cursor has neither of the two keys.
    // The total is looked up by kind and text alone, so lists that differ only in other settings
    // share one count.
    if (!query->after) {
        auto now = ListTotals::Clock::now();
        std::optional<ListTotal> total = m_totals.Find(query->kind, query->text, now);
        if (!total) {
            total = queries::CountFiles(tx, *query, kExactTotalUpTo);
            m_totals.Remember(query->kind, query->text, *total, now);
        }
        answer["total"] = total->count;
        answer["total_is_estimate"] = total->estimate;
    }
    Response listed = Answer(200, answer);
    m_pages.Keep(request.route.query, {listed.contentType, listed.body}, generation,
                 AnswerCache::Clock::now());
    return listed;
}

Response FileHandlers::Get(Request& request, ConnectionPool::Lease& lease) {
    if (!NamesAFile(request))
        return NotAFileName();
    // Signing in is optional here. The look-up is given the connection itself, so it comes before
    // tx opens: libpqxx allows one transaction at a time on a connection.
    std::optional<queries::AccountRow> viewer = SignedIn(request, lease.Connection());
    pqxx::nontransaction tx(lease.Connection());
    std::optional<queries::FileWithRecordRow> found = queries::FileWithRecord(tx, Compared(request));
    bool seesStatus = found && SeesUnlisted(viewer, found->file.ownerId);
    // To those who may not see it, a hidden file looks like a missing one here, whereas Versions
    // and Archive answer 451 for it.
    if (!found || (found->file.hiddenReason && !seesStatus))
        return NoSuchFile();
    const std::string tag = QuotedEtag(found->file.summary.etag);
    // Answered before the object is built, which saves encoding the record. A 304 has no body, so
    // the content type is cleared, but it repeats the tag.
    if (ListsEtag(request.ifNoneMatch, tag)) {
        Response unchanged;
        unchanged.status = 304;
        unchanged.contentType.clear();
        unchanged.headers.emplace_back("ETag", tag);
        return unchanged;
    }
    json object = FileObject(found->file.summary);
    if (seesStatus)
        AddFileStatus(object, found->file.hiddenReason);
    object["record"] = Base64Encode(found->record.data(), found->record.size());
    Response answer = Answer(200, object);
    answer.headers.emplace_back("ETag", QuotedEtag(found->file.summary.etag));
    return answer;
}

// Makes a file or gives it a new version. Checks that need no file row come first; from the
// opening of tx on, everything is one transaction, so the version, the file's current state and
// the quota charges take effect together or not at all.
Response FileHandlers::Put(Request& request, ConnectionPool::Lease& lease) {
    pqxx::connection& connection = lease.Connection();
    std::optional<queries::AccountRow> account = SignedIn(request, connection);
    if (!account)
        return NeedsSignIn();
    auto refuse = [&account](unsigned status, const std::string& text) {
        return Refused(status, text, account->name);
    };
    const std::string& name = request.route.name;
    if (request.route.nameDecoded) {
        // Asked before the general check, so that a name with a refused character gets the more
        // exact message.
        if (std::string refusal = NameCharacterRefusal(name); !refusal.empty())
            return refuse(400, refusal);
    }
    if (!NamesAFile(request))
        return refuse(400, "This is not a name the exchange takes: a plain file name of at most "
                           "128 bytes ending in .ozf.");
    json body = ParseObject(request.body);
    std::string recordText, archive;
    if (body.is_discarded() || !TakeString(body, "record", recordText) ||
        !TakeString(body, "archive", archive))
        return refuse(400, "The body must be a JSON object with a record and an archive.");
    std::optional<std::vector<uint8_t>> raw = Base64Decode(recordText);
    std::optional<std::vector<uint8_t>> stamped;
    // The stamped record, not the bytes sent, is what is measured, stored and returned from here
    // on. Bad Base64 and a record that cannot be stamped both leave it empty and share one
    // refusal.
    if (raw)
        stamped = StampRecord(*raw, account->name, name);
    if (!stamped)
        return refuse(400, "The record is not a valid raw form.");
    std::optional<std::string> hex = ParseDigest(archive);
    if (!hex)
        return refuse(400, "The archive must be named as sha256:<64 hex digits>.");

    pqxx::work tx(connection);
    // The size comes from the database, never from the client, and is what the quota is charged
    // with.
    std::optional<int64_t> size = queries::NamedBlobSize(tx, *hex);
    if (!size)
        return refuse(400, "The digest names no archive on the exchange: upload it first.");
    const queries::ComparedName compared = queries::ComparedName::Of(name);
    std::optional<queries::LockedFileRow> file = queries::LockFile(tx, compared);
    std::optional<int64_t> created;
    if (!file) {
        // If-Match asks for a file that exists, so with none there even "*" fails.
        if (request.hasIfMatch)
            return refuse(412, "There is no file of this name to replace.");
        created = queries::InsertFile(tx, compared, name, account->id);
        if (!created)
            file = queries::LockFile(tx, compared); // another request created it meanwhile
    }
    int64_t fileId = 0;
    if (created) {
        fileId = *created;
    } else {
        // The header's value is not looked at: its presence means that the request may only
        // create. This also catches a file that another request made between LockFile and
        // InsertFile.
        if (request.hasIfNoneMatch)
            return refuse(412, "A file of this name is already on the exchange.");
        if (!file) // files are never removed: only a database gone wrong gets here
            return refuse(500, "The exchange failed to answer.");
        if (file->ownerId != account->id)
            return refuse(403, "Another account owns this file.");
        // "*" takes whatever version is current. Otherwise the tag is compared with the row
        // locked, so of two requests that both name version A, the second finds the first one's
        // new tag and gets 412.
        if (request.hasIfMatch && request.ifMatch != "*") {
            std::optional<std::string> tag = UnquoteEtag(request.ifMatch);
            if (!tag || *tag != file->etag)
                return refuse(412, "The file has changed since that version.");
        }
        fileId = file->id;
    }
    // Read from the stamped record, so the list fields match what is stored. A refusal here also
    // undoes the row that InsertFile may have made, since tx ends without a commit.
    RecordFields fields = ReadRecordFields(*stamped);
    if (std::optional<std::string> tooLong = FieldPastItsBound(fields))
        return refuse(400, *tooLong);
    // Drawn at random, not from the content, so sending the same record again still changes the
    // tag. The version and the file's row get the same one.
    std::string etag = RandomText(16);
    int64_t version = queries::InsertVersion(tx, fileId, account->id, etag, *hex, *size, *stamped,
                                             fields);
    queries::SetCurrentVersion(tx, fileId, version, etag, *hex, *size, fields);
    // Read while the row is still locked; the answer is built from it after the commit without
    // another query.
    queries::FileRow row = queries::FileById(tx, fileId);
    // The new version's record counts against the quota, the records of those it pushes out of
    // the kept ones no longer; their archives are left to the sweep once nothing names them.
    int64_t pruned = queries::PruneVersions(tx, fileId, m_config.maxVersions);
    // Only the difference in record bytes is charged: a record of 3000 bytes that pushes out 2500
    // adds 500, and one that pushes out 4000 gives 1000 back. If the second charge is refused, the
    // first is rolled back with the rest.
    if (!queries::ChargeQuota(tx, account->id, *hex, *size, m_config.quotaBytes) ||
        !queries::ChargeRecords(tx, account->id, static_cast<int64_t>(stamped->size()) - pruned,
                                m_config.quotaBytes))
        return refuse(507, "This account's quota is used up.");
    tx.commit();
    json object = FileObject(row.summary);
    AddFileStatus(object, row.hiddenReason); // for its owner; a hidden file stays hidden
    object["record"] = Base64Encode(stamped->data(), stamped->size());
    // created holds an id only when this request inserted the row, so a request that lost the race
    // to create the file answers 200.
    Response answer = Answer(created ? 201 : 200, object);
    answer.headers.emplace_back("ETag", QuotedEtag(etag));
    answer.account = account->name;
    return answer;
}

Response FileHandlers::Versions(Request& request, ConnectionPool::Lease& lease) {
    if (!NamesAFile(request))
        return NotAFileName();
    std::optional<queries::AccountRow> viewer = SignedIn(request, lease.Connection());
    pqxx::nontransaction tx(lease.Connection());
    std::optional<queries::FileArchiveRow> file = queries::FileArchive(tx, Compared(request));
    if (!file)
        return NoSuchFile();
    if (file->hidden && !SeesUnlisted(viewer, file->ownerId))
        return Withheld();
    return Answer(200, {{"versions", VersionList(tx, file->fileId)}});
}

namespace {

// A change of the signed-in account's rating of the named file (or a look at it), made by
// change(tx, account, file) with the file's row locked; an account without a session, a name the
// exchange does not take and a file that is not there are refused first.
template <class Change>
Response ChangeRating(Request& request, ConnectionPool::Lease& lease, Change change) {
    pqxx::connection& connection = lease.Connection();
    std::optional<queries::AccountRow> account = SignedIn(request, connection);
    if (!account)
        return NeedsSignIn();
    if (!NamesAFile(request))
        return Refused(400, "This is not a name the exchange takes.", account->name);
    // The callback must commit what it writes. If it returns without doing so, tx rolls back as it
    // is destroyed, which also releases the row.
    pqxx::work tx(connection);
    std::optional<queries::LockedFileRow> file = queries::LockFile(tx, Compared(request));
    // A file withheld by the moderators is not there for those who may not see it.
    std::optional<queries::FileArchiveRow> shown =
        file ? queries::FileArchive(tx, Compared(request)) : std::nullopt;
    if (!file || !shown || (shown->hidden && !SeesUnlisted(account, shown->ownerId)))
        return Refused(404, "There is no file of this name on the exchange.", account->name);
    Response answer = change(tx, *account, *file);
    answer.account = account->name;
    return answer;
}

} // namespace

Response FileHandlers::Rate(Request& request, ConnectionPool::Lease& lease) {
    return ChangeRating(request, lease, [&request](pqxx::work& tx, const queries::AccountRow& account,
                                                   const queries::LockedFileRow& file) {
        json body = ParseObject(request.body);
        // The order matters: the value must be present before it is indexed, and a whole number
        // before get reads it, which throws on other types. So 4.0 or "4" is refused here with a
        // 400.
        if (body.is_discarded() || !body.contains("value") || !body["value"].is_number_integer() ||
            body["value"].get<int64_t>() < kLowestRating ||
            body["value"].get<int64_t>() > kHighestRating)
            return Error(400, "The body must be a JSON object whose value is a whole number of "
                              "stars from 1 to 5.");
        if (file.ownerId == account.id)
            return Error(403, "An account does not rate its own files.");
        int value = static_cast<int>(body["value"].get<int64_t>());
        queries::SetRating(tx, file.id, account.id, value);
        // Read after the rating is written and before the commit, while the row is locked, so no
        // other request through ChangeRating comes in between.
        queries::FileRow row = queries::FileById(tx, file.id);
        tx.commit();
        json object = FileObject(row.summary);
        object["value"] = value;
        return Answer(200, object);
    });
}

Response FileHandlers::Unrate(Request& request, ConnectionPool::Lease& lease) {
    return ChangeRating(request, lease, [](pqxx::work& tx, const queries::AccountRow& account,
                                           const queries::LockedFileRow& file) {
        // Having no rating to remove is a 404, so a repeated removal does not answer 204 again.
        if (!queries::DeleteRating(tx, file.id, account.id))
            return Error(404, "This account has not rated this file.");
        tx.commit();
        Response answer;
        answer.status = 204;
        answer.contentType.clear();
        return answer;
    });
}

Response FileHandlers::OwnRating(Request& request, ConnectionPool::Lease& lease) {
    return ChangeRating(request, lease, [](pqxx::work& tx, const queries::AccountRow& account,
                                           const queries::LockedFileRow& file) {
        // An account that has not rated the file gets null with a 200, unlike the 404 of Unrate.
        // Nothing is written, so there is no commit.
        std::optional<int> value = queries::RatingOf(tx, file.id, account.id);
        Response answer = Answer(200, {{"value", value ? json(*value) : json(nullptr)}});
        answer.headers.emplace_back("Cache-Control", "private, no-store"); // one account's own
        return answer;
    });
}

Response FileHandlers::Archive(Request& request, ConnectionPool::Lease& lease) {
    if (!NamesAFile(request))
        return NotAFileName();
    std::optional<queries::AccountRow> viewer = SignedIn(request, lease.Connection());
    pqxx::nontransaction tx(lease.Connection());
    std::optional<queries::FileArchiveRow> file = queries::FileArchive(tx, Compared(request));
    if (!file)
        return NoSuchFile();
    if (file->hidden && !SeesUnlisted(viewer, file->ownerId))
        return Withheld();
    // Sends the bytes of the file's current digest; the file's id goes along because a digest
    // alone does not tell which file was asked for.
    return m_blobs.Send(request, file->digestHex, static_cast<uint64_t>(file->size), file->fileId);
}

} // namespace exchange
