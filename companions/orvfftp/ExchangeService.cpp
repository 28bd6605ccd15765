/*
 * Carries out the exchange's operations as HTTP requests: an operation builds a ServiceRequest,
 * sends it over a ServiceConnection made for that call, and turns the answer into an FO_STATUS and
 * converted results. Control passes through two stages that must stay in order: Send tells whether
 * an answer came at all, and on FO_OK Outcome maps its HTTP status, after which a body that cannot
 * be read becomes FO_ERROR_BAD_ANSWER. No session is kept between calls; callers pass the address,
 * and the token where one is needed, each time. Storing takes several requests whose order
 * matters, and downloading loops over requests until the archive is complete or the transfer is
 * given up. The operations catch standard exceptions themselves, so a failed allocation does not
 * reach the caller as an exception.
 */
#include "ExchangeService.h"

#include "BoundedText.h"
#include "DigestingWriter.h"
#include "ExchangeFolder.h"
#include "FileCalls.h"
#include "MetaDataKeys.h"
#include "ResumePlan.h"
#include "ServiceConnection.h"
#include "TemporaryFile.h"
#include "Win32Owners.h"

#include <exception>

namespace orvfftp {

namespace {

constexpr char kJson[] = "application/json";
constexpr char kOctets[] = "application/octet-stream";
// A list stops after this many pages whatever the service says, so that a service that never
// ends a list cannot keep a program in it.
constexpr size_t kMaxListPages = 5000;

// The text of a refusing answer, in the system's code page.
void RefusalText(const ServiceAnswer& answer, std::string& text) {
    // There are two fallbacks: one for an answer without a readable error text, one for a text the
    // code page cannot hold. AnswerWithoutText is used as UTF-8 in the first and as system text in
    // the second, so its wording must read the same in both.
    std::string utf8 = ReadErrorText(answer.body);
    if (utf8.empty())
        utf8 = AnswerWithoutText(answer.httpStatus);
    if (!Utf8ToSystemText(utf8, text))
        text = AnswerWithoutText(answer.httpStatus);
}

// The status of answer to call; for a refusal, text is set.
FO_STATUS Outcome(ServiceCall call, const ServiceAnswer& answer, std::string& text) {
    // The call is passed along because one HTTP status can mean different things for different
    // operations. For any status but FO_ERROR_SERVICE_REFUSED, text keeps what the caller had in
    // it.
    FO_STATUS status = StatusOfAnswer(call, answer.httpStatus);
    if (status == FO_ERROR_SERVICE_REFUSED)
        RefusalText(answer, text);
    return status;
}

// A request of method to path with a JSON body, as the session of token (null: none).
ServiceRequest JsonRequest(const wchar_t* method, std::string path, const SecretText* token,
                           std::string_view body) {
    // The token is kept as a pointer, so it must outlive the request. The callers also hold the
    // body in a local variable until Send has returned.
    ServiceRequest request;
    request.method = method;
    request.path = std::move(path);
    request.token = token;
    request.contentType = kJson;
    request.bodyText = body;
    return request;
}

// A UTF-8 text of the system's; a text that cannot be converted is not sent.
bool Utf8Of(const std::string& text, std::string& utf8) {
    return SystemTextToUtf8(text, utf8);
}

// A text of the service's in the system's code page; one that cannot be converted stays empty.
std::string SystemOf(const std::string& utf8) {
    // A failed conversion and an empty text look the same to the caller. ReadListPage therefore
    // tests the converted name again before it lists a file.
    std::string text;
    return Utf8ToSystemText(utf8, text) ? text : std::string();
}

// Shared by signing in and creating an account, which differ in the path's tail and in the call
// that Outcome interprets. The answer is handed back because signing in still has to read the
// token from its body.
FO_STATUS PostCredentials(const ServiceAddress& address, const char* tail, ServiceCall call,
                          const std::string& name, const SecretText& utf8Password,
                          ServiceAnswer& answer, std::string& text) {
    std::string utf8Name;
    if (!Utf8Of(name, utf8Name))
        return FO_ERROR_BAD_ARGUMENT;
    // This local must stay alive until Send returns, since the request is given a view of it.
    SecretText body = CredentialsBody(utf8Name, utf8Password);
    ServiceRequest request;
    request.method = L"POST";
    request.path = ApiPath(address, tail);
    request.contentType = kJson;
    request.bodyText = body.View();
    ServiceConnection connection(address);
    FO_STATUS status = connection.Send(request, answer);
    return status != FO_OK ? status : Outcome(call, answer, text);
}

// The file object of name, asked for with token when it is not null: the service then shows its
// owner a file it hides from others, and its status.
FO_STATUS GetFileObject(ServiceConnection& connection, const std::string& name,
                        const SecretText* token, ServiceFile& file, std::string& text) {
    // Used by ServiceLookUp for the record and by ServiceStore for the owner and etag before a
    // replacement. A bad name is refused before anything is sent, and file is read only from an
    // answer that Outcome accepted.
    std::string utf8Name;
    if (!exchange::IsValidExchangeName(name.c_str()))
        return FO_ERROR_BAD_NAME;
    if (!Utf8Of(name, utf8Name))
        return FO_ERROR_BAD_NAME;
    ServiceRequest request;
    request.path = FilePath(connection.Address(), utf8Name);
    request.token = token;
    ServiceAnswer answer;
    FO_STATUS status = connection.Send(request, answer);
    if (status == FO_OK)
        status = Outcome(ServiceCall::LookUp, answer, text);
    if (status == FO_OK && !ReadFileObject(answer.body, file))
        status = FO_ERROR_BAD_ANSWER;
    return status;
}

// The folder part of path ("." when it has none).
std::string FolderOf(const char* path) {
    std::string text = path;
    size_t slash = text.find_last_of("\\/");
    if (slash == std::string::npos)
        return ".";
    // The root of a drive keeps its slash: for "C:\a.zip" the last slash is at 2 and the result is
    // "C:\", because "C:" alone would mean the current folder of that drive. For "C:\out\a.zip"
    // the slash is at 6 and the result is "C:\out".
    if (slash == 2 && text[1] == ':')
        return text.substr(0, 3);
    return text.substr(0, slash);
}

} // namespace

// When no setting can be read, the exchange is a folder. Otherwise the classification fills in
// either the address or the refusal along with the place, so callers must look at place before
// using either.
ExchangeLocation LocateExchange() {
    ExchangeLocation location;
    char setting[kMaxServiceAddressLength + 2] = {};
    if (ReadExchangeSetting(setting, sizeof setting))
        location.place = ClassifyExchangeSetting(setting, location.address, &location.refusal);
    else
        location.place = ExchangePlace::Folder;
    return location;
}

FO_STATUS ServiceSignIn(const ServiceAddress& address, const std::string& name,
                        const SecretText& password, SecretText& token, std::string& text) {
    try {
        ServiceAnswer answer;
        FO_STATUS status =
            PostCredentials(address, "sessions", ServiceCall::SignIn, name, password, answer, text);
        // The copy has to be made before the wipe, which leaves nothing to parse. Assigning the
        // same number of zeros overwrites the characters, where clearing the string would just set
        // its length to 0. Both steps run for a failed status too.
        SecretText body(answer.body);
        answer.body.assign(answer.body.size(), '\0'); // it held the token
        if (status == FO_OK && !ReadSessionToken(body.View(), token))
            status = FO_ERROR_BAD_ANSWER;
        return status;
    } catch (const std::exception&) {
        return FO_ERROR_BAD_ARGUMENT;
    }
}

// Nothing is read from the body of a successful answer: the status alone tells that the account
// exists, and no session is started, so the caller signs in separately.
FO_STATUS ServiceCreateAccount(const ServiceAddress& address, const std::string& name,
                               const SecretText& password, std::string& text) {
    try {
        ServiceAnswer answer;
        return PostCredentials(address, "accounts", ServiceCall::CreateAccount, name, password,
                               answer, text);
    } catch (const std::exception&) {
        return FO_ERROR_BAD_ARGUMENT;
    }
}

// The result of Send is dropped and exceptions end here, so a caller can forget its token whether
// or not the service was reached.
void ServiceSignOut(const ServiceAddress& address, const SecretText& token) {
    try {
        ServiceRequest request;
        request.method = L"DELETE";
        request.path = ApiPath(address, "sessions/current");
        request.token = &token;
        ServiceAnswer answer;
        ServiceConnection connection(address);
        connection.Send(request, answer);
    } catch (const std::exception&) {
    }
}

// A replacement first looks up the stored file; then the archive's bytes go up as a blob, and last
// a PUT ties the name to the record and the blob's digest. The PUT must come last because the
// digest it names comes from the upload's answer. Until it succeeds, the name has not been given
// the new archive.
FO_STATUS ServiceStore(const ServiceAddress& address, const SecretText& token,
                       const std::string& user, const std::string& name,
                       const exchange::MetaDataRecord& record, const char* archivePath, bool replace,
                       std::string& text) {
    try {
        std::string utf8Name;
        if (!exchange::IsValidExchangeName(name.c_str()) || !Utf8Of(name, utf8Name))
            return FO_ERROR_BAD_NAME;
        if (archivePath == nullptr)
            return FO_ERROR_BAD_ARGUMENT;
        ServiceConnection connection(address);
        std::string etag;
        if (replace) {
            // Only the owner's file is replaced, and only the version looked at here.
            ServiceFile stored;
            FO_STATUS status = GetFileObject(connection, name, &token, stored, text);
            if (status != FO_OK)
                return status;
            // Checked before the upload, so a user who does not own the file is told so without
            // sending the whole archive. The comparison ignores case and takes place in the
            // system's code page, the form in which user arrives.
            if (!EqualsNoCase(SystemOf(stored.owner).c_str(), user.c_str()))
                return FO_ERROR_NOT_OWNER;
            // Without an etag the PUT could not be tied to the version seen here, so the
            // replacement stops.
            if (stored.etag.empty())
                return FO_ERROR_BAD_ANSWER;
            etag = stored.etag;
        }
        exchange::MetaDataRecord stored;
        std::vector<uint8_t> raw;
        // The caller's record may hold more than belongs in storage; just its stored keys are
        // copied and put into raw form.
        if (!exchange::CopyStoredKeys(record, stored) || !exchange::MakeRawMetaData(stored, raw))
            return FO_ERROR_BAD_ARGUMENT;

        // Sharing is for reading only: while this handle is open nobody can open the archive for
        // writing, so the size taken below stays true for the whole upload.
        FileHandle source(CreateFileA(archivePath, GENERIC_READ, FILE_SHARE_READ, nullptr,
                                      OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
        LARGE_INTEGER size;
        // The size must fit in 32 bits: 4294967295 bytes are accepted, 4294967296 are refused
        // before the upload starts.
        if (!source.IsValid() || !GetFileSizeEx(source.Get(), &size) || size.QuadPart > 0xFFFFFFFF)
            return FO_ERROR_SOURCE_UNREADABLE;
        ServiceRequest blob;
        blob.method = L"POST";
        blob.path = ApiPath(address, "blobs");
        blob.token = &token;
        blob.contentType = kOctets;
        blob.bodyFile = source.Get();
        blob.bodyFileSize = static_cast<uint64_t>(size.QuadPart);
        ServiceAnswer answer;
        FO_STATUS status = connection.Send(blob, answer);
        if (status == FO_OK)
            status = Outcome(ServiceCall::UploadBlob, answer, text);
        std::string digest;
        if (status == FO_OK && !ReadBlobDigest(answer.body, digest))
            status = FO_ERROR_BAD_ANSWER;
        if (status != FO_OK)
            return status;

        std::string body = StoreFileBody(raw, digest);
        ServiceRequest put = JsonRequest(L"PUT", FilePath(address, utf8Name), &token, body);
        // The condition makes the service decide at the moment of the PUT. If-Match lets it
        // through only while the stored version still has the etag seen above; If-None-Match with
        // "*" only while nothing has the name. That closes the gap in which another client could
        // store during the upload.
        if (replace)
            put.headers.emplace_back("If-Match", etag);
        else
            put.headers.emplace_back("If-None-Match", "*");
        status = connection.Send(put, answer);
        // The two calls are kept apart so that a failed condition can be told as another version
        // having come first in one case and as a taken name in the other.
        return status != FO_OK
                   ? status
                   : Outcome(replace ? ServiceCall::StoreReplace : ServiceCall::StoreNew, answer,
                             text);
    } catch (const std::exception&) {
        return FO_ERROR_BAD_ARGUMENT;
    }
}

FO_STATUS ServiceLookUp(const ServiceAddress& address, const SecretText* token,
                        const std::string& name, exchange::MetaDataRecord& record,
                        std::string& text) {
    try {
        ServiceConnection connection(address);
        ServiceFile file;
        FO_STATUS status = GetFileObject(connection, name, token, file, text);
        if (status != FO_OK)
            return status;
        // Everything is gathered in a local record and copied to the caller's at the very end, so
        // a bad answer leaves record as it was.
        exchange::MetaDataRecord read;
        std::string owner = SystemOf(file.owner);
        std::string spelled = SystemOf(file.name);
        std::string size = std::to_string(file.size);
        // The raw record is parsed first and the service's own facts are set on top of it. Lengths
        // include the terminating zero: a size of 1234 is stored as "1234" with a length of 5.
        if (!exchange::ParseRawMetaData(file.record.data(), file.record.size(), read) ||
            !read.Set(kOrigKey, owner.c_str(), owner.size() + 1) ||
            !read.Set(kFileNameKey, spelled.c_str(), spelled.size() + 1) ||
            !read.Set(kFileSizeKey, size.c_str(), size.size() + 1) ||
            !read.Set(kFileDigestKey, file.digest.c_str(), file.digest.size() + 1) ||
            !SetCatalogueKeys(file, read))
            return FO_ERROR_BAD_ANSWER;
        // An empty status means the service told none, and then neither key is set. A caller can
        // thus take a missing "FileStatus" as not told, not as an empty value.
        if (!file.status.empty()) {
            std::string status = SystemOf(file.status);
            std::string reason = SystemOf(file.statusReason);
            if (!read.Set(kFileStatusKey, status.c_str(), status.size() + 1) ||
                !read.Set(kFileStatusReasonKey, reason.c_str(), reason.size() + 1))
                return FO_ERROR_BAD_ANSWER;
        }
        return record.CopyFrom(read) ? FO_OK : FO_ERROR_BAD_ARGUMENT;
    } catch (const std::exception&) {
        return FO_ERROR_BAD_ARGUMENT;
    }
}

namespace {

// One page of the list of files of kind (UTF-8, empty: all) whose texts hold text (UTF-8, empty:
// any), after the cursor after, in the order of sort (by name when null), appended to files;
// next receives the following page's cursor, empty after the last page, and total (when not
// null) the list's total when the page tells it.
FO_STATUS ReadListPage(ServiceConnection& connection, const ServiceAddress& address,
                       const std::string& kind, const std::string& text, size_t limit,
                       const std::string& after, std::vector<ListedFile>& files, std::string& next,
                       std::string& refusal, const exchange::SearchQuery* sort = nullptr,
                       std::optional<ListTotal>* total = nullptr) {
    ServiceRequest request;
    request.path = sort != nullptr
                       ? ListPath(address, kind, text, limit, after, sort->sort, sort->descending)
                       : ListPath(address, kind, text, limit, after);
    ServiceAnswer answer;
    FO_STATUS status = connection.Send(request, answer);
    if (status == FO_OK)
        status = Outcome(ServiceCall::List, answer, refusal);
    std::vector<ServiceFile> read;
    // Starts empty, so a page without a total gives the caller none instead of a value from an
    // earlier call.
    std::optional<ListTotal> counted;
    if (status == FO_OK && !ReadFilePage(answer.body, read, next, counted))
        status = FO_ERROR_BAD_ANSWER;
    // Following the same cursor again would fetch the same page over and over, so it ends the list
    // as a bad answer. An empty cursor is the normal end and is not compared.
    if (status == FO_OK && !next.empty() && next == after)
        status = FO_ERROR_BAD_ANSWER; // a cursor that does not move on
    if (status != FO_OK)
        return status;
    for (const ServiceFile& file : read) {
        ListedFile item;
        // The catalogue part is copied as it is, being ASCII; the texts below need converting one
        // by one.
        static_cast<FileCatalogue&>(item) = file;
        item.name = SystemOf(file.name);
        if (!exchange::IsValidExchangeName(item.name.c_str()))
            continue; // a name this system cannot spell: it could not be fetched
        item.kind = SystemOf(file.kind);
        item.author = SystemOf(file.author);
        item.description = SystemOf(file.description);
        item.owner = SystemOf(file.owner);
        item.digest = file.digest;
        item.preview = file.preview;
        item.size = file.size;
        files.push_back(std::move(item));
    }
    if (total != nullptr)
        *total = counted;
    return FO_OK;
}

} // namespace

// Follows the cursors from page to page over one connection. With three pages the cursors run
// empty, then the first page's, then the second's, and the third page's empty one ends the loop. A
// failure on any page discards the pages already read, so the caller never gets part of a list as
// if it were whole.
FO_STATUS ServiceList(const ServiceAddress& address, const char* dataType,
                      std::vector<ListedFile>& files, std::string& text) {
    try {
        std::string kind;
        // A null type leaves kind empty, which asks for files of every kind.
        if (dataType != nullptr && !Utf8Of(dataType, kind))
            return FO_ERROR_BAD_ARGUMENT;
        ServiceConnection connection(address);
        std::vector<ListedFile> listed;
        std::string after;
        for (size_t page = 0; page < kMaxListPages; ++page) {
            std::string next;
            FO_STATUS status = ReadListPage(connection, address, kind, "", kListPageSize, after,
                                            listed, next, text);
            if (status != FO_OK)
                return status;
            if (next.empty()) {
                // The caller's earlier contents are replaced, not added to.
                files.swap(listed);
                return FO_OK;
            }
            after = next;
        }
        // Reached when the last permitted page still names a following one; files is left
        // unchanged.
        return FO_ERROR_BAD_ANSWER;
    } catch (const std::exception&) {
        return FO_ERROR_BAD_ARGUMENT;
    }
}

FO_STATUS ServiceSearch(const ServiceAddress& address, const exchange::SearchQuery& query,
                        std::vector<ListedFile>& files, std::string& next,
                        std::optional<ListTotal>& total, std::string& text) {
    try {
        std::string kind, searched;
        if (!Utf8Of(query.dataType, kind) || !Utf8Of(query.text, searched))
            return FO_ERROR_BAD_ARGUMENT;
        ServiceConnection connection(address);
        std::vector<ListedFile> listed;
        std::string following;
        std::optional<ListTotal> counted;
        FO_STATUS status = ReadListPage(connection, address, kind, searched, query.limit,
                                        query.after, listed, following, text, &query, &counted);
        if (status != FO_OK)
            return status;
        // The results go to the caller together, after the page has succeeded, so after a failure
        // the old files, cursor and total still belong to each other and the same page can be
        // asked for again.
        files.swap(listed);
        next.swap(following);
        total = counted;
        return FO_OK;
    } catch (const std::exception&) {
        return FO_ERROR_BAD_ARGUMENT;
    }
}

FO_STATUS ServiceReport(const ServiceAddress& address, const SecretText& token,
                        const std::string& name, const std::string& reason,
                        const std::string& reportText, std::string& text) {
    try {
        std::string utf8Name, utf8Text;
        if (!exchange::IsValidExchangeName(name.c_str()) || !Utf8Of(name, utf8Name))
            return FO_ERROR_BAD_NAME;
        // The reason goes into the body unconverted once IsReportReason has accepted it; the free
        // text must convert to UTF-8, or nothing is sent.
        if (!IsReportReason(reason) || !Utf8Of(reportText, utf8Text))
            return FO_ERROR_BAD_ARGUMENT;
        std::string body = ReportBody(reason, utf8Text);
        ServiceRequest request =
            JsonRequest(L"POST", ReportsPath(address, utf8Name), &token, body);
        ServiceAnswer answer;
        ServiceConnection connection(address);
        FO_STATUS status = connection.Send(request, answer);
        if (status != FO_OK)
            return status;
        status = Outcome(ServiceCall::Report, answer, text);
        // Outcome sets text for a refusal only, so the waiting time is put into words here, from
        // the answer's Retry-After header.
        if (status == FO_ERROR_TOO_MANY_REPORTS)
            text = TooManyReportsText(ReadRetryAfter(answer.retryAfter));
        return status;
    } catch (const std::exception&) {
        return FO_ERROR_BAD_ARGUMENT;
    }
}

// No token is sent, so a picture is fetched as someone without a session would get it.
FO_STATUS ServiceFetchPicture(const ServiceAddress& address, const std::string& picturePath,
                              size_t capacity, std::vector<uint8_t>& bytes, std::string& text) {
    try {
        if (!IsPicturePath(picturePath))
            return FO_ERROR_BAD_ARGUMENT;
        ServiceRequest request;
        request.path = PictureRequestPath(address, picturePath);
        ServiceAnswer answer;
        ServiceConnection connection(address);
        FO_STATUS status = connection.Send(request, answer);
        if (status == FO_OK)
            status = Outcome(ServiceCall::Picture, answer, text);
        if (status != FO_OK)
            return status;
        // Both the caller's room and the general limit apply. With a capacity of 1000, a picture
        // of 1000 bytes is taken and one of 1001 is refused; bytes is assigned after this test and
        // never holds a cut-off picture.
        if (answer.body.size() > capacity || answer.body.size() > kMaxPictureSize)
            return FO_ERROR_BAD_ANSWER;
        bytes.assign(answer.body.begin(), answer.body.end());
        return FO_OK;
    } catch (const std::exception&) {
        return FO_ERROR_BAD_ARGUMENT;
    }
}

// Each turn of the loop sends one request. The headers callback decides whether the answer starts
// the file afresh or continues it, the sink writes what arrives, and after Send the loop ends,
// resumes or returns the failure. The checks and the move to destPath come after the loop, when
// the body is complete.
FO_STATUS ServiceDownload(const ServiceAddress& address, const std::string& name,
                          const char* destPath, FO_PROGRESS_PROC progress, void* context,
                          std::string& text) {
    try {
        if (destPath == nullptr || destPath[0] == '\0')
            return FO_ERROR_BAD_ARGUMENT;
        std::string utf8Name;
        if (!exchange::IsValidExchangeName(name.c_str()) || !Utf8Of(name, utf8Name))
            return FO_ERROR_BAD_NAME;
        ServiceConnection connection(address);
        // These live outside the loop so that a resumed request goes on with the same file, byte
        // count and running digest.
        TemporaryFile partial;
        FileHandle partialFile; // closed before partial is moved or deleted
        bool made = false;
        ResumePlan plan;
        DigestingWriter writer; // ends before partialFile closes
        FO_STATUS firstBreak = FO_OK;
        for (;;) {
            ServiceRequest request;
            request.path = ArchivePath(address, utf8Name);
            // Empty while there is nothing to continue. If-Range protects the bytes already kept:
            // if the archive has changed since, the service answers 200 with the whole new one
            // instead of 206 with a part that would not fit the old bytes.
            if (!plan.RangeHeader().empty()) {
                request.headers.emplace_back("Range", plan.RangeHeader());
                request.headers.emplace_back("If-Range", plan.IfRangeHeader());
            }
            // The callbacks can just answer false to end the transfer; stop carries the reason to
            // Send. It is new for each request, so an earlier reason cannot linger.
            FO_STATUS stop = FO_OK;
            auto headers = [&](const ServiceAnswer& answer) {
                if (answer.httpStatus != 200 && answer.httpStatus != 206)
                    return true; // read as an error's text
                switch (plan.OnAnswer(answer.httpStatus, answer.contentLength,
                                      answer.hasContentLength, answer.etag, answer.contentRange)) {
                case ResumePlan::Answer::Start:
                    if (DigestOfEtag(answer.etag).empty()) {
                        stop = FO_ERROR_BAD_ANSWER; // nothing to check the bytes against
                        return false;
                    }
                    // The temporary file is made at the first usable answer, so a refused request
                    // leaves none behind. A later Start means the service sent the archive from
                    // the beginning again, and the writer restarts in the same file.
                    if (!made) {
                        // The file is made in the destination's own folder, so that taking the
                        // real name later is a rename and not a copy between volumes. It is opened
                        // with no sharing, which keeps other programs out while it is incomplete.
                        if (!partial.Create(FolderOf(destPath).c_str(), kTemporaryPrefix) ||
                            !(partialFile = FileHandle(CreateFileA(
                                  partial.Path(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                  TRUNCATE_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr)))
                                 .IsValid()) {
                            stop = FO_ERROR_TARGET_UNWRITABLE;
                            return false;
                        }
                        made = true;
                        if (!writer.Start(partialFile.Get())) {
                            stop = FO_ERROR_TARGET_UNWRITABLE;
                            return false;
                        }
                    } else if (!writer.Restart()) {
                        stop = FO_ERROR_TARGET_UNWRITABLE;
                        return false;
                    }
                    return true;
                // Nothing to prepare: the next bytes follow those already written and digested.
                case ResumePlan::Answer::Continue:
                    return true;
                case ResumePlan::Answer::Refuse:
                    break;
                }
                stop = FO_ERROR_BAD_ANSWER;
                return false;
            };
            auto sink = [&](const uint8_t* bytes, size_t size) {
                // Kept never passes Total because of this test, so the unsigned subtraction cannot
                // wrap. With 400 of 1000 bytes kept, a piece of 600 is taken and one of 601 is
                // refused.
                if (size > plan.Total() - plan.Kept()) {
                    stop = FO_ERROR_BAD_ANSWER;
                    return false;
                }
                if (!writer.Put(bytes, size)) {
                    stop = FO_ERROR_TARGET_UNWRITABLE;
                    return false;
                }
                // Counted after the write has succeeded, so a resume never skips bytes the writer
                // did not take. The progress counts include what earlier requests brought, and a
                // progress result of 0 cancels the transfer.
                plan.OnBytes(size);
                if (progress != nullptr && progress(context, static_cast<uint32_t>(plan.Kept()),
                                                    static_cast<uint32_t>(plan.Total())) == 0) {
                    stop = FO_ERROR_TRANSFER_CANCELLED;
                    return false;
                }
                return true;
            };
            ServiceAnswer answer;
            FO_STATUS status = connection.Send(request, answer, headers, sink, &stop);
            if (status == FO_OK && answer.httpStatus != 200 && answer.httpStatus != 206) {
                status = Outcome(ServiceCall::Download, answer, text);
                // A success status other than 200 or 206 brings no archive, so it cannot count as
                // a finished download.
                if (status == FO_OK)
                    status = FO_ERROR_BAD_ANSWER;
            }
            // These failures of the connection are the ones worth another request; a cancel, a
            // refusal or a failed write would not be cured by one.
            bool broken = status == FO_ERROR_CONNECTION_BROKEN || status == FO_ERROR_TIMED_OUT ||
                          status == FO_ERROR_HOST_UNREACHABLE;
            if (status == FO_OK && plan.OnBodyEnded())
                break;
            if (status == FO_OK)
                broken = true; // an answer without all the bytes it promised
            // Without made there is nothing to continue, so a failure before the first usable
            // answer is returned at once.
            if (broken && made && plan.MayResume()) {
                // The first break is kept because later ones are often its consequences: a
                // time-out followed by an unreachable host is reported as FO_ERROR_TIMED_OUT. A
                // cancel after a resume is still reported as a cancel, since broken is then false.
                if (firstBreak == FO_OK)
                    firstBreak = status == FO_OK ? FO_ERROR_CONNECTION_BROKEN : status;
                plan.Resuming();
                continue;
            }
            if (made)
                DeleteFileA(destPath);
            return firstBreak != FO_OK && broken ? firstBreak : status;
        }
        // Bytes that cannot be checked count as not the stored ones.
        if (!writer.Finish()) {
            DeleteFileA(destPath);
            return FO_ERROR_TARGET_UNWRITABLE;
        }
        uint8_t digest[kSha256Size];
        // The digest covers the bytes of all the requests together, so parts that were joined
        // wrongly are found here too. It is compared with the digest in the etag of the answer the
        // plan follows, which was checked to be present when the file was started.
        if (!writer.Digest(digest) || DigestText(digest) != DigestOfEtag(plan.Etag())) {
            DeleteFileA(destPath);
            return FO_ERROR_DIGEST_MISMATCH;
        }
        // The order matters: the data is flushed while the handle is open, and the handle is
        // closed before the move, because Windows does not rename a file that is held open without
        // sharing. A failed flush skips the move, so a file that may not be on the disk never gets
        // the real name.
        bool flushed = FlushFileBuffers(partialFile.Get()) != 0;
        partialFile.Close();
        if (!flushed ||
            !partial.MoveTo(destPath, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
            DeleteFileA(destPath);
            return FO_ERROR_TARGET_UNWRITABLE;
        }
        return FO_OK;
    } catch (const std::exception&) {
        return FO_ERROR_BAD_ARGUMENT;
    }
}

} // namespace orvfftp
