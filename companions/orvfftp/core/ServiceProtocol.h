// The exchange service's API as the transfer library speaks it: request paths and bodies, the
// reading of answers, and which status an answer becomes. Free of windows.h: texts here are
// UTF-8; the Win32 layer converts from and to the system's code page.
//
// The calls (all below the address's base path):
//   POST /v1/accounts {"name","password"}       create an account
//   POST /v1/sessions {"name","password"}       sign in: {"token","expires"}
//   DELETE /v1/sessions/current                 sign out
//   POST /v1/blobs (the archive's bytes)        {"digest","size"}
//   PUT /v1/files/{name} {"record","archive"}   store (If-None-Match: * new, If-Match: a version)
//   GET /v1/files/{name}                        the file object with "record" (and, for its
//                                               owner, "status" and "status_reason")
//   GET /v1/files?kind=&q=&limit=&after=        {"files": [...], "next"}
//   GET /v1/files/{name}/archive                the archive's bytes (ETag: its digest; Range)
//   POST /v1/files/{name}/reports {"reason","text"}  a report to the moderators (429: Retry-After)
// Errors come as {"error": "<text for a person>"}.
#pragma once

#include "ServiceAddress.h"
#include "TransferStatus.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace exchange {
class MetaDataRecord;
}

namespace orvfftp {

// A text that holds a secret (a password, a token, a body that carries one): its bytes are
// overwritten when it goes or changes.
class SecretText {
public:
    SecretText() = default;
    explicit SecretText(std::string_view text) { Assign(text); }
    ~SecretText() { Wipe(); }
    SecretText(const SecretText& other) { Assign(other.View()); }
    SecretText& operator=(const SecretText& other) {
        if (this != &other)
            Assign(other.View());
        return *this;
    }
    void Assign(std::string_view text);
    void Append(std::string_view text);
    void Wipe();
    std::string_view View() const { return m_text; }
    const char* c_str() const { return m_text.c_str(); }
    bool empty() const { return m_text.empty(); }
    size_t size() const { return m_text.size(); }

private:
    std::string m_text;
};

// Longest answer body read into memory (a page of files, a file with its record); longer answers
// are refused as FO_ERROR_BAD_ANSWER.
constexpr size_t kMaxAnswerBodySize = 8 * 1024 * 1024;
// Longest text of the service's that is passed on to a person.
constexpr size_t kMaxServiceTextLength = 400;
// Files asked for per page of a list.
constexpr size_t kListPageSize = 200;
// Longest text of a report that the service takes, in characters; and the most bytes that many
// characters take in the system's code page (two a character at most), beyond which a text is
// not sent.
constexpr size_t kMaxReportTextLength = 2000;
constexpr size_t kMaxReportTextBytes = 2 * kMaxReportTextLength;

// The reasons a report gives, as the service names them; a reason is read no further than
// kMaxReportReasonLength characters.
constexpr const char* kReportReasons[] = {"offensive", "stolen", "broken", "malicious", "other"};
constexpr size_t kMaxReportReasonLength = 16;
bool IsReportReason(std::string_view reason);

// The paths of the calls, the address's base path before them.
std::string ApiPath(const ServiceAddress& address, std::string_view tail);
std::string FilePath(const ServiceAddress& address, std::string_view utf8Name);
std::string ArchivePath(const ServiceAddress& address, std::string_view utf8Name);
std::string ReportsPath(const ServiceAddress& address, std::string_view utf8Name);
// A picture's path as the service names it: "/v1/pictures/" and a digest ("sha256:<hex>").
bool IsPicturePath(std::string_view path);
// The request path of such a picture, the address's base path before it.
std::string PictureRequestPath(const ServiceAddress& address, std::string_view picturePath);
// Longest picture fetched.
constexpr size_t kMaxPictureSize = 1024 * 1024;

// kind and text may be empty (not asked); after empty for the first page; sort (one of
// exchange::kSearchSorts) and the order are asked only when they are not by name, ascending.
std::string ListPath(const ServiceAddress& address, std::string_view kind, std::string_view text,
                     size_t limit, std::string_view after, std::string_view sort = "name",
                     bool descending = false);

// {"name": ..., "password": ...}
SecretText CredentialsBody(std::string_view name, const SecretText& password);
// {"record": "<base64 of raw>", "archive": digest}
std::string StoreFileBody(const std::vector<uint8_t>& raw, const std::string& digest);
// {"reason": reason, "text": utf8Text}
std::string ReportBody(std::string_view reason, std::string_view utf8Text);

// What an answer's body says.
// The token of a sign-in's answer; false when there is none.
bool ReadSessionToken(std::string_view body, SecretText& token);
// The digest of a blob's answer ("sha256:<hex>"); false when there is none.
bool ReadBlobDigest(std::string_view body, std::string& digest);
// The error text of an error answer, made fit for a person (control characters as blanks, cut
// to kMaxServiceTextLength bytes at a character's boundary); empty when there is none.
std::string ReadErrorText(std::string_view body);

// What the service's catalogue tells of a file beyond its record. Every value is checked as it
// is read: one the service should not have sent counts as none (empty, 0, not rated), so that
// all of it is ASCII and short.
struct FileCatalogue {
    std::string thumbnail; // the path of its 64 px thumbnail (IsPicturePath); empty when none
    uint64_t downloads = 0;
    std::optional<double> rating; // its ratings' mean, 1 to 5; none while nobody rated it
    uint64_t ratings = 0;         // how many rated it
    std::string created;          // when first stored (IsServiceTime); empty when not told
    std::string updated;          // when last replaced (IsServiceTime); empty when not told
};

// A time as the service writes it, UTC: "YYYY-MM-DDTHH:MM:SS", up to nine digits of a second's
// fraction after a '.', and "Z".
bool IsServiceTime(std::string_view text);
// A mean of ratings with one decimal ("4.5"); a mean outside 1 to 5 is written as its nearest.
std::string RatingText(double mean);
// Sets file's "FileThumbnail" (when it has one), "FileDownloads", "FileRating" (when rated),
// "FileRatings", "FileCreated" and "FileUpdated" (when told) on record, and removes those it
// does not set; false when the record cannot take them.
bool SetCatalogueKeys(const FileCatalogue& file, exchange::MetaDataRecord& record);

// A file as the service describes it (texts UTF-8).
struct ServiceFile : FileCatalogue {
    std::string name;
    std::string kind;
    std::string author;
    std::string description;
    std::string owner;
    std::string digest;
    std::string etag;
    std::string preview; // the path of its preview picture (IsPicturePath); empty when none
    uint64_t size = 0;
    std::string status;       // "listed" or "hidden"; empty when the answer did not say
    std::string statusReason; // the moderators' reason while hidden
    std::vector<uint8_t> record; // the raw form, when the answer carried one
};

// A file object: GET /v1/files/{name}. False when a field is missing or of the wrong type, the
// record is not base64 of a valid raw form, or the digest is not a digest.
bool ReadFileObject(std::string_view body, ServiceFile& file);
// The number of files a list holds, as its first page tells it.
struct ListTotal {
    uint64_t count = 0;
    bool estimate = false; // the service's estimate, not an exact count
    bool operator==(const ListTotal&) const = default;
};
// A page of a list: its files, the cursor of the next page (empty at the last page) and the
// list's total when the page tells it (none otherwise; false when it is not a count, or the
// estimate's flag not a boolean).
bool ReadFilePage(std::string_view body, std::vector<ServiceFile>& files, std::string& next,
                  std::optional<ListTotal>& total);

// The seconds a Retry-After header of delta-seconds names; none for an empty header, a date or
// anything else.
std::optional<uint64_t> ReadRetryAfter(std::string_view header);
// The text of FO_ERROR_TOO_MANY_REPORTS with the wait the service named (none: the fixed text).
std::string TooManyReportsText(std::optional<uint64_t> waitSeconds);

// The digest an archive's ETag names ("sha256:<hex>", quoted or not); empty when it names none.
std::string DigestOfEtag(std::string_view etag);

// The calls whose answers differ in meaning.
enum class ServiceCall {
    SignIn,
    CreateAccount,
    UploadBlob,
    StoreNew,      // PUT with If-None-Match: *
    StoreReplace,  // PUT with If-Match
    LookUp,        // GET a file
    List,
    Download,
    Report,
    Picture,
};

// The status an answer of httpStatus to call becomes. FO_ERROR_SERVICE_REFUSED means that the
// service's own error text is the message.
FO_STATUS StatusOfAnswer(ServiceCall call, unsigned httpStatus);

// The message for FO_ERROR_SERVICE_REFUSED when the service gave no text of its own.
std::string AnswerWithoutText(unsigned httpStatus);

} // namespace orvfftp
