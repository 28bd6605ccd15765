// Every statement the exchange sends to its database, one function each, and the rows they give.
// Callers own the transaction (and so the order of a commit and what follows it); nothing here
// knows of requests or answers. Columns are read by name; the columns of a file are listed and
// read in one place (FileRow). Times are ISO 8601 texts in UTC.
#pragma once

#include "ListQuery.h"
#include "Moderation.h"
#include "ListTotals.h"
#include "Records.h"

#include <pqxx/transaction_base>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace exchange::queries {

using Tx = pqxx::transaction_base;

// Accounts and sessions. A session is kept by its token's SHA-256, never by the token.

struct AccountRow {
    int64_t id = 0;
    std::string name;
    Role role = Role::Member;
};

struct CredentialsRow {
    int64_t id = 0;
    std::string name;
    std::string passwordHash;
    std::optional<std::string> suspendedReason; // while the account is suspended
};

// A name in the two forms it is compared by: folded (FoldName), which orders lists and finds a
// row by its own name, and its key (NameKey), which no two rows share (but those kept from
// before keys, marked key_shared) and by which a name finds the row it would imitate.
struct ComparedName {
    std::string folded;
    std::string key;

    static ComparedName Of(std::string_view name);
};

// Whether an account has the name's folded form or key.
bool AccountNameTaken(Tx& tx, const ComparedName& name);
// False when another account took the folded name or the key first.
bool InsertAccount(Tx& tx, const std::string& name, const ComparedName& compared,
                   const std::string& passwordHash);
std::optional<CredentialsRow> Credentials(Tx& tx, const std::string& folded);
// A session of 24 hours; when it expires.
std::string InsertSession(Tx& tx, const std::string& token, int64_t account);
// The account of a session that has not expired, unless the account is suspended.
std::optional<AccountRow> SessionAccount(Tx& tx, const std::string& token);
// Ends a session that has not expired; its account's name, nullopt when there was none.
std::optional<std::string> DeleteSession(Tx& tx, const std::string& token);

// Archives (blobs), who uploaded them and quotas. Digests are 64 lower-case hex digits.

// The archive's row, made or kept; locked from here to the commit, so that no sweep removes the
// archive meanwhile.
void UpsertBlob(Tx& tx, const std::string& hex, int64_t size);
// The account's upload of the archive, now.
void RecordUpload(Tx& tx, int64_t account, const std::string& hex);
// Charges an archive to an account's quota unless it is charged already. False when it would
// pass the quota (the transaction then must not commit). The account's row stays locked to the
// commit: run it late.
bool ChargeQuota(Tx& tx, int64_t account, const std::string& hex, int64_t size, uint64_t quota);
// The lock on an archive's file, shared, to the commit: taken by an upload before it gives the
// file its digest's name, so that a sweep does not remove the file it named meanwhile.
void LockBlobFileShared(Tx& tx, const std::string& hex);
// The archive's size, nullopt when it is not stored; its row is kept from a sweep to the commit,
// for a file version that will name it.
std::optional<int64_t> NamedBlobSize(Tx& tx, const std::string& hex);

struct BlobAccessRow {
    int64_t size = 0;
    // Only files that are not listed name the archive (one listed file naming it frees it).
    bool onlyHidden = false;
    bool viewerOwnsOne = false; // the viewer owns one of those files
};
// The archive's size and whether it is withheld; viewer is an account's id or 0.
std::optional<BlobAccessRow> BlobAccess(Tx& tx, const std::string& hex, int64_t viewer);

// Files and their versions. A name reaches the file of its folded form, else the one that holds
// its key.

struct FileRow {
    int64_t id = 0;
    std::string folded;
    FileSummary summary;
    int64_t ownerId = 0;
    // While the file is not listed: the moderator's reason for hiding it, or else the one for
    // suspending its owner.
    std::optional<std::string> hiddenReason;
    std::string sortKey; // of ListFiles: the file's key in the list's order, as a text
};


struct FileWithRecordRow {
    FileRow file;
    std::vector<uint8_t> record;
};

struct FileArchiveRow {
    int64_t fileId = 0;
    std::string digestHex;
    int64_t size = 0;
    int64_t ownerId = 0;
    bool hidden = false; // the file, or its owner's account, is not listed
};

struct LockedFileRow {
    int64_t id = 0;
    int64_t ownerId = 0;
    std::string etag;
};

struct VersionRow {
    std::string etag;
    std::string digestHex;
    int64_t size = 0;
    std::string created;
    std::string uploader; // the account's name
    std::string changes;  // what the version's record says it changes; may be empty
};

struct PictureRow {
    std::string hex;
    std::string mediaType;
    int64_t size = 0;
    int width = 0;
    int height = 0;
};

// The listed files after query.after in the query's order, of the kind and holding the text it asks
// for: up to query.limit + 1 of them (one more tells that a next page follows).
std::vector<FileRow> ListFiles(Tx& tx, const ListQuery& query);
// How many files the query's filters let through: exact up to exactUpTo, past it the planner's
// estimate (at least exactUpTo + 1).
ListTotal CountFiles(Tx& tx, const ListQuery& query, int64_t exactUpTo);
// A file with a current version, and that version's record.
std::optional<FileWithRecordRow> FileWithRecord(Tx& tx, const ComparedName& name);
// A file by id (throws when there is none with a current version).
FileRow FileById(Tx& tx, int64_t id);
// The archive of a file's current version, and who may reach it.
std::optional<FileArchiveRow> FileArchive(Tx& tx, const ComparedName& name);
// A file's versions, the newest first.
std::vector<VersionRow> Versions(Tx& tx, int64_t fileId);
// The file's row, locked to the commit.
std::optional<LockedFileRow> LockFile(Tx& tx, const ComparedName& name);
// A new file without versions, its row locked; nullopt when another made one of that folded name
// or key first.
std::optional<int64_t> InsertFile(Tx& tx, const ComparedName& compared, const std::string& name,
                                  int64_t owner);
// A new version of a file, made its current one; the version's id.
int64_t InsertVersion(Tx& tx, int64_t fileId, int64_t uploader, const std::string& etag,
                      const std::string& hex, int64_t size, const std::vector<uint8_t>& record,
                      const RecordFields& fields);
void SetCurrentVersion(Tx& tx, int64_t fileId, int64_t versionId, const std::string& etag,
                       const std::string& hex, int64_t size, const RecordFields& fields);
void AddDownloads(Tx& tx, int64_t fileId, int64_t count);
// Deletes a file's versions but its newest keep (at least 1); the bytes of their records.
int64_t PruneVersions(Tx& tx, int64_t fileId, unsigned keep);
// Adds bytes of records (negative: takes them off) to an account's quota use. False when that
// would pass the quota (the transaction then must not commit); taking off always holds. The
// account's row stays locked to the commit: run it late.
bool ChargeRecords(Tx& tx, int64_t account, int64_t bytes, uint64_t quota);

// The keys of the rows kept from before names had keys (NameKeyFill).

enum class NamedTable { Accounts, Files };

struct UnkeyedRow {
    int64_t id = 0;
    std::string name;
};

// The fill's lock, to the commit: of instances starting together, one fills.
void LockNameKeyFill(Tx& tx);
// The rows without a key, by rising id.
std::vector<UnkeyedRow> UnkeyedRows(Tx& tx, NamedTable table);
// Gives a row its key. When another row holds the key already, the row is marked key_shared
// instead of holding it, and the other row's name is returned.
std::optional<std::string> SetNameKey(Tx& tx, NamedTable table, int64_t id, const std::string& key);

// Trust and safety: roles, suspensions, hidden files, reports and the audit.

struct ModeratedAccountRow {
    int64_t id = 0;
    std::string name;
    Role role = Role::Member;
    std::optional<std::string> suspendedReason;
};
// The account's row, locked to the commit.
std::optional<ModeratedAccountRow> LockAccount(Tx& tx, const std::string& folded);
// Suspends the account (reason set) or restores it (nullopt).
void SetSuspended(Tx& tx, int64_t account, const std::optional<std::string>& reason);
// Ends every session of the account.
void DeleteSessionsOf(Tx& tx, int64_t account);
void SetRole(Tx& tx, int64_t account, Role role);
// The accounts that hold a role, administrators first, then by name.
std::vector<ModeratedAccountRow> AccountsWithRoles(Tx& tx);
// Hides the file (reason set) or lists it again (nullopt).
void SetHidden(Tx& tx, int64_t fileId, const std::optional<std::string>& reason);

struct ReportRow {
    int64_t id = 0;
    int64_t fileId = 0;
    std::string reason;
    std::string text;
    std::string reporter;
    std::string created;
    std::string state;
};
// Locks the reporter's account row to the commit, so that one account's reports are counted one
// after another.
void LockReporter(Tx& tx, int64_t account);
bool HasOpenReport(Tx& tx, int64_t fileId, int64_t reporter);
// When the account has made perHour reports in the last hour: the seconds until the oldest of
// the last perHour leaves the hour (at least 1); nullopt while it may report.
std::optional<long long> ReportWaitSeconds(Tx& tx, int64_t reporter, unsigned perHour);
// A new open report; nullopt when the account has an open one of the file.
std::optional<ReportRow> InsertReport(Tx& tx, int64_t fileId, int64_t reporter,
                                      const std::string& reason, const std::string& text);
// Up to limit reports in the state after the id, oldest first.
std::vector<ReportRow> ReportsPage(Tx& tx, const std::string& state, int64_t after, long limit);
std::optional<ReportRow> Report(Tx& tx, int64_t id);
// Closes an open report in state; nullopt when it is not open (or not there).
std::optional<ReportRow> CloseReport(Tx& tx, int64_t id, const std::string& state);

struct AuditRow {
    int64_t id = 0;
    std::string at;
    std::string actor;
    std::string action;
    std::string subject;
    std::string reason;
};
void InsertAudit(Tx& tx, const std::string& actor, const std::string& action,
                 const std::string& subject, const std::string& reason);
// Up to limit rows of the audit before the id (0: from the newest), newest first.
std::vector<AuditRow> AuditPage(Tx& tx, int64_t before, long limit);
// Ratings: one per account and file, 1 to 5 stars; a file keeps their sum and count. Run with
// the file's row locked (LockFile), which keeps the two in step.

// Sets the account's rating of the file, new or replacing its last.
void SetRating(Tx& tx, int64_t fileId, int64_t account, int value);
// Takes the account's rating of the file back; false when it had none.
bool DeleteRating(Tx& tx, int64_t fileId, int64_t account);
// The account's rating of the file; nullopt when it has none.
std::optional<int> RatingOf(Tx& tx, int64_t fileId, int64_t account);

// Pictures made from archives. Digests are 64 lower-case hex digits.

// The pictures made from an archive (an archive without one to show has neither). Kept when
// another made them first.
void InsertArchivePictures(Tx& tx, const std::string& archiveHex,
                           const std::optional<PictureRow>& preview,
                           const std::optional<PictureRow>& thumbnail);
std::optional<PictureRow> Picture(Tx& tx, const std::string& hex);
// Whether the archive's pictures were made (it may have none to show).
bool ArchivePicturesMade(Tx& tx, const std::string& archiveHex);
// Up to limit digests, after the given one and in order, of archives no pictures were made from.
std::vector<std::string> ArchivesWithoutPictures(Tx& tx, const std::string& after, long limit);
// The pictures' file locks (those of LockBlobFiles), shared, to the commit: taken by an upload
// before it stores their files, so that a sweep does not remove a file it names meanwhile.
void LockPictureFilesShared(Tx& tx, const std::vector<std::string>& digests);

// The sweep.

void DeleteExpiredSessions(Tx& tx);
// Deletes the rows of up to 1000 archives that no file version names and that nobody uploaded
// in the last graceSeconds, created more than graceSeconds ago, each refunded to the quotas it
// was charged to; their digests. Rows another transaction holds are skipped.
std::vector<std::string> DeleteUnnamedBlobs(Tx& tx, unsigned graceSeconds);
// Deletes the rows of those of digests that no file version names, refunded alike; their
// digests. Rows another transaction holds are skipped.
std::vector<std::string> DeleteUnnamedBlobsAmong(Tx& tx, const std::vector<std::string>& digests);
// Up to limit archives' digests after the given one, in order.
std::vector<std::string> BlobDigestsAfter(Tx& tx, const std::string& after, long limit);
// The file locks of archives or pictures alone, to the commit (waits for the uploads holding
// them).
void LockBlobFiles(Tx& tx, const std::vector<std::string>& digests);
// What a store holds: archives (the rows of blobs) or pictures (the rows of pictures).
enum class Stored { Archives, Pictures };
// The digests that no row of the kind has.
std::vector<std::string> WithoutRows(Tx& tx, Stored kind, const std::vector<std::string>& digests);
// Up to limit digests of pictures that no archive's pictures name.
std::vector<std::string> UnnamedPictures(Tx& tx, long limit);
// Deletes the rows of those of digests that no archive's pictures name; their digests. Rows
// another transaction holds are skipped.
std::vector<std::string> DeleteUnnamedPicturesAmong(Tx& tx, const std::vector<std::string>& digests);

// Whether the database answers (throws when it does not).
void Ping(Tx& tx);

} // namespace exchange::queries
