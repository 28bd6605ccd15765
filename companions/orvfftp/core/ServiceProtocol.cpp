/*
 * Builds the paths and JSON bodies of requests to the exchange service and reads its answers back
 * into plain structures. Paths grow from ApiPath, and answers go through ParseAnswer and the
 * member helpers, which check types before a value is used. The readers of files fill a local
 * object and hand it over only when it is complete. StatusOfAnswer gives an HTTP status its
 * meaning for the call that was made. Passwords and the session token are handed around in
 * SecretText, which overwrites its characters when wiped.
 */
#include "ServiceProtocol.h"

#include "ArchiveDigest.h"
#include "Base64.h"
#include "Json.h"
#include "MetaDataKeys.h"
#include "MetaDataRecord.h"
#include "Text.h"

#include <algorithm>
#include <cmath>
#include <exception>

namespace orvfftp {

void SecretText::Assign(std::string_view text) {
    // The old characters are overwritten before reserve, which may free their buffer. For the same
    // reason text must not be a view of this object's own characters.
    Wipe();
    m_text.reserve(text.size());
    m_text.assign(text);
}

void SecretText::Append(std::string_view text) {
    // A growing string would leave copies of the secret behind in freed memory: grow by hand.
    if (m_text.size() + text.size() > m_text.capacity()) {
        SecretText grown;
        // With 10 characters held and 5 to add, 30 are reserved, so the append below does not
        // reallocate. After the swap, grown holds the old buffer.
        grown.m_text.reserve(2 * (m_text.size() + text.size()));
        grown.m_text.assign(m_text);
        grown.m_text.swap(m_text);
    }
    m_text.append(text);
}

void SecretText::Wipe() {
    // Writes through volatile may not be left out, while plain ones just before clear could be
    // dropped as useless. The loop must come first, because clear sets the size to 0.
    volatile char* p = m_text.data();
    for (size_t i = 0; i < m_text.size(); ++i)
        p[i] = '\0';
    m_text.clear();
}

// basePath ends with '/', so tail must not begin with one: "/exchange/" and "files/x" give
// "/exchange/v1/files/x".
std::string ApiPath(const ServiceAddress& address, std::string_view tail) {
    std::string path = address.basePath;
    path += "v1/";
    path += tail;
    return path;
}

std::string FilePath(const ServiceAddress& address, std::string_view utf8Name) {
    // The name is encoded here, so callers pass it plain; a name encoded beforehand would be
    // encoded twice.
    return ApiPath(address, "files/" + PercentEncode(utf8Name));
}

std::string ArchivePath(const ServiceAddress& address, std::string_view utf8Name) {
    return FilePath(address, utf8Name) + "/archive";
}

std::string ReportsPath(const ServiceAddress& address, std::string_view utf8Name) {
    return FilePath(address, utf8Name) + "/reports";
}

bool IsReportReason(std::string_view reason) {
    for (const char* known : kReportReasons)
        if (reason == known)
            return true;
    return false;
}

bool IsPicturePath(std::string_view path) {
    constexpr std::string_view kPrefix = "/v1/pictures/";
    // Everything after the prefix must be a digest text. The size check comes first, so a bare
    // prefix is refused.
    return path.size() > kPrefix.size() && path.substr(0, kPrefix.size()) == kPrefix &&
           IsDigestText(std::string(path.substr(kPrefix.size())));
}

// Checks the shape only, not whether month or hour are in range. In kForm a '0' stands for any
// digit, and the other characters must match exactly.
bool IsServiceTime(std::string_view text) {
    constexpr std::string_view kForm = "0000-00-00T00:00:00";
    if (text.size() < kForm.size() + 1 || text.back() != 'Z')
        return false;
    for (size_t i = 0; i < kForm.size(); ++i)
        if (kForm[i] == '0' ? text[i] < '0' || text[i] > '9' : text[i] != kForm[i])
            return false;
    // What lies between the seconds and the final 'Z'. The size check above keeps this subtraction
    // from going below zero.
    std::string_view fraction = text.substr(kForm.size(), text.size() - kForm.size() - 1);
    if (fraction.empty())
        return true;
    // The size includes the dot, so one to nine digits are allowed: ".125" passes, "." alone does
    // not.
    if (fraction.front() != '.' || fraction.size() < 2 || fraction.size() > 10)
        return false;
    return std::all_of(fraction.begin() + 1, fraction.end(),
                       [](char c) { return c >= '0' && c <= '9'; });
}

std::string RatingText(double mean) {
    // Tenths counted as a whole number: no locale's decimal sign, no printf rounding.
    double clamped = std::isnan(mean) ? 1.0 : std::clamp(mean, 1.0, 5.0);
    // A mean of 4.25 gives 42.5, which lround takes away from zero to 43, so the text is "4.3".
    // The clamp keeps the result between "1.0" and "5.0".
    long tenths = std::lround(clamped * 10.0);
    return std::to_string(tenths / 10) + "." + std::to_string(tenths % 10);
}

bool SetCatalogueKeys(const FileCatalogue& file, exchange::MetaDataRecord& record) {
    auto put = [&](const char* key, const std::string& value) {
        // An empty value removes the key, so that a value from an earlier answer does not stay in
        // the record.
        if (value.empty()) {
            record.Remove(key);
            return true;
        }
        // The size counts the closing zero, so the stored value is a complete C string.
        return record.Set(key, value.c_str(), value.size() + 1);
    };
    // Stops at the first key that cannot be set; the ones before it stay changed. Counts of 0 are
    // stored as "0", while a missing rating removes its key.
    return put(kFileThumbnailKey, file.thumbnail) &&
           put(kFileDownloadsKey, std::to_string(file.downloads)) &&
           put(kFileRatingKey, file.rating ? RatingText(*file.rating) : std::string()) &&
           put(kFileRatingsKey, std::to_string(file.ratings)) &&
           put(kFileCreatedKey, file.created) && put(kFileUpdatedKey, file.updated);
}

std::string PictureRequestPath(const ServiceAddress& address, std::string_view picturePath) {
    // picturePath begins with "/v1/", and ApiPath adds that part again behind the base path, so it
    // is cut off first. Call this only with a path that IsPicturePath accepted: substr throws on
    // one shorter than the prefix.
    return ApiPath(address, picturePath.substr(std::string_view("/v1/").size()));
}

std::string ListPath(const ServiceAddress& address, std::string_view kind, std::string_view text,
                     size_t limit, std::string_view after, std::string_view sort,
                     bool descending) {
    std::string path = ApiPath(address, "files?limit=" + std::to_string(limit));
    // Sorting by name upwards is left unsaid in the request. Any other choice sends both members:
    // name downwards adds "&sort=name&order=desc".
    if (sort != "name" || descending) {
        path += "&sort=" + PercentEncode(sort);
        path += descending ? "&order=desc" : "&order=asc";
    }
    if (!kind.empty())
        path += "&kind=" + PercentEncode(kind);
    if (!text.empty())
        path += "&q=" + PercentEncode(text);
    if (!after.empty())
        path += "&after=" + PercentEncode(after);
    return path;
}

SecretText CredentialsBody(std::string_view name, const SecretText& password) {
    SecretText body("{\"name\":");
    body.Append(JsonText(nlohmann::json(name)));
    body.Append(",\"password\":");
    // The quoted password is itself a secret: it is built in a SecretText, not a std::string.
    body.Append("\"");
    for (char c : password.View()) {
        char escaped[8] = {c, '\0'};
        unsigned char u = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            escaped[0] = '\\';
            escaped[1] = c;
        } else if (u < 0x20) {
            std::string_view code = "\\u00";
            code.copy(escaped, 4);
            escaped[4] = HexDigit(u >> 4);
            escaped[5] = HexDigit(u & 15);
        }
        body.Append(escaped);
        // The local copy of the character is overwritten too, again through volatile so that the
        // writes are kept.
        volatile char* wipe = escaped;
        for (size_t i = 0; i < sizeof escaped; ++i)
            wipe[i] = '\0';
    }
    body.Append("\"}");
    return body;
}

std::string StoreFileBody(const std::vector<uint8_t>& raw, const std::string& digest) {
    // nlohmann-json reads a braced list of pairs that each begin with a string as an object, so
    // this becomes {"archive":...,"record":...} and not an array.
    return JsonText({{"record", Base64Encode(raw.data(), raw.size())}, {"archive", digest}});
}

std::string ReportBody(std::string_view reason, std::string_view utf8Text) {
    return JsonText({{"reason", reason}, {"text", utf8Text}});
}

// Reads only the form in seconds. HTTP also allows a date in this header; its letters make it
// count as no value.
std::optional<uint64_t> ReadRetryAfter(std::string_view header) {
    while (!header.empty() && (header.front() == ' ' || header.front() == '\t'))
        header.remove_prefix(1);
    while (!header.empty() && (header.back() == ' ' || header.back() == '\t'))
        header.remove_suffix(1);
    // Up to nine digits: more than thirty years, and no overflow.
    if (header.empty() || header.size() > 9)
        return std::nullopt;
    uint64_t seconds = 0;
    for (char c : header) {
        if (c < '0' || c > '9')
            return std::nullopt;
        seconds = seconds * 10 + static_cast<uint64_t>(c - '0');
    }
    return seconds;
}

std::string TooManyReportsText(std::optional<uint64_t> waitSeconds) {
    if (!waitSeconds)
        return TransferStatusText(FO_ERROR_TOO_MANY_REPORTS);
    // Whole minutes, rounded up (never sooner than the service said), and beyond two hours whole
    // hours.
    const uint64_t minutes = std::max<uint64_t>(1, (*waitSeconds + 59) / 60);
    std::string wait = minutes == 1    ? "a minute"
                       : minutes < 120 ? std::to_string(minutes) + " minutes"
                                       : std::to_string((minutes + 59) / 60) + " hours";
    return std::string(kTooManyReportsText) + "  You may report again in " + wait + ".";
}

namespace {

using nlohmann::json;

bool ParseAnswer(std::string_view body, json& answer) {
    return ParseJson(body, kMaxAnswerBodySize, answer);
}

// The member key of the JSON object, or null (also when object is no object).
const json* Member(const json& object, std::string_view key) {
    if (!object.is_object())
        return nullptr;
    auto found = object.find(key);
    // The pointer leads into object, so it is valid only while the parsed answer lives and is not
    // changed.
    return found != object.end() ? &*found : nullptr;
}

// The text of the string member key of the JSON object, or null.
const std::string* StringMember(const json& object, std::string_view key) {
    const json* member = Member(object, key);
    return member != nullptr ? member->get_ptr<const json::string_t*>() : nullptr;
}

// A text member that may be missing or null (an empty text then).
bool OptionalText(const json& object, std::string_view key, std::string& out) {
    const json* member = Member(object, key);
    // out is cleared rather than left alone, so a text from an earlier use cannot pass for this
    // object's.
    if (member == nullptr || member->is_null()) {
        out.clear();
        return true;
    }
    const std::string* text = member->get_ptr<const json::string_t*>();
    if (text == nullptr)
        return false;
    out = *text;
    return true;
}

// A count member; 0 when it is missing or no count.
uint64_t OptionalCount(const json& object, std::string_view key) {
    uint64_t count = 0;
    const json* member = Member(object, key);
    if (member == nullptr || !JsonCount(*member, count))
        return 0;
    return count;
}

// The catalogue's members of a file object; false for a text member of the wrong type (as the
// object's other texts), any other value the service should not send counting as none.
bool ReadCatalogue(const json& object, FileCatalogue& file) {
    if (!OptionalText(object, "thumbnail", file.thumbnail) ||
        !OptionalText(object, "created", file.created) ||
        !OptionalText(object, "updated", file.updated))
        return false;
    if (!IsPicturePath(file.thumbnail))
        file.thumbnail.clear();
    if (!IsServiceTime(file.created))
        file.created.clear();
    if (!IsServiceTime(file.updated))
        file.updated.clear();
    file.downloads = OptionalCount(object, "downloads");
    file.ratings = OptionalCount(object, "ratings");
    file.rating.reset();
    const json* rating = Member(object, "rating");
    // A mean counts only together with at least one rating and within 1 to 5; otherwise rating
    // stays empty, and SetCatalogueKeys removes its key.
    if (file.ratings > 0 && rating != nullptr && rating->is_number()) {
        double mean = rating->get<double>();
        if (mean >= 1.0 && mean <= 5.0)
            file.rating = mean;
    }
    return true;
}

// name, digest and size are required; the other members may be missing. On failure file may be
// half filled, so callers pass a local object and discard it.
bool ReadFile(const json& object, ServiceFile& file) {
    const std::string* name = StringMember(object, "name");
    const std::string* digest = StringMember(object, "digest");
    const json* size = Member(object, "size");
    if (name == nullptr || digest == nullptr || size == nullptr || !JsonCount(*size, file.size) ||
        !IsDigestText(*digest) || name->empty())
        return false;
    file.name = *name;
    file.digest = *digest;
    if (!OptionalText(object, "kind", file.kind) || !OptionalText(object, "author", file.author) ||
        !OptionalText(object, "description", file.description) ||
        !OptionalText(object, "owner", file.owner) || !OptionalText(object, "etag", file.etag) ||
        !OptionalText(object, "status", file.status) ||
        !OptionalText(object, "status_reason", file.statusReason) ||
        !OptionalText(object, "preview", file.preview) ||
        !ReadCatalogue(object, file))
        return false;
    if (!IsPicturePath(file.preview))
        file.preview.clear(); // not a picture this library would fetch: none
    file.record.clear();
    if (const json* record = Member(object, "record")) {
        const std::string* text = record->get_ptr<const json::string_t*>();
        // The length that the raw form states must equal the number of decoded bytes, so a cut
        // record and one with bytes after its end are both refused. A record of null is refused as
        // well, unlike a null text.
        if (text == nullptr || !Base64Decode(*text, exchange::kMaxRawMetaDataLength, file.record) ||
            exchange::RawMetaDataLength(file.record.data(), file.record.size()) != file.record.size())
            return false;
    }
    return true;
}

} // namespace

bool ReadSessionToken(std::string_view body, SecretText& token) {
    json answer;
    if (!ParseAnswer(body, answer))
        return false;
    const std::string* member = StringMember(answer, "token");
    // An empty token counts as none, and token keeps its old value on every failure.
    if (member == nullptr || member->empty())
        return false;
    token.Assign(*member);
    return true;
}

bool ReadBlobDigest(std::string_view body, std::string& digest) {
    json answer;
    if (!ParseAnswer(body, answer))
        return false;
    const std::string* member = StringMember(answer, "digest");
    if (member == nullptr || !IsDigestText(*member))
        return false;
    digest = *member;
    return true;
}

// Returns an empty text when the body is not valid JSON or holds no error string, so the caller
// needs no separate failure path.
std::string ReadErrorText(std::string_view body) {
    json answer;
    if (!ParseAnswer(body, answer))
        return std::string();
    const std::string* member = StringMember(answer, "error");
    if (member == nullptr)
        return std::string();
    std::string text = *member;
    // Line breaks and other control characters become blanks. Bytes of multi-byte characters are
    // 0x80 or higher and are not touched.
    for (char& c : text)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
            c = ' ';
    if (text.size() > kMaxServiceTextLength) {
        // text[cut] is the first byte to be dropped. If it is a continuation byte, 10xxxxxx, its
        // character straddles the limit, and cut moves back to that character's first byte so that
        // the whole character goes.
        size_t cut = kMaxServiceTextLength;
        // Back to the first byte of a character.
        while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80)
            --cut;
        text.resize(cut);
    }
    return text;
}

bool ReadFileObject(std::string_view body, ServiceFile& file) {
    json answer;
    ServiceFile read;
    if (!ParseAnswer(body, answer) || !answer.is_object() || !ReadFile(answer, read))
        return false;
    file = std::move(read);
    return true;
}

bool ReadFilePage(std::string_view body, std::vector<ServiceFile>& files, std::string& next,
                  std::optional<ListTotal>& total) {
    try {
        json answer;
        if (!ParseAnswer(body, answer))
            return false;
        const json* list = Member(answer, "files");
        const json* cursor = Member(answer, "next");
        const std::string* cursorText =
            cursor != nullptr ? cursor->get_ptr<const json::string_t*>() : nullptr;
        // next must be present: null marks the last page, a text is the cursor for ListPath's
        // after. An empty text is refused because the caller sees an empty next as the end of the
        // list.
        if (list == nullptr || !list->is_array() || cursor == nullptr ||
            !(cursor->is_null() || (cursorText != nullptr && !cursorText->empty())))
            return false;
        std::optional<ListTotal> counted;
        if (const json* count = Member(answer, "total")) {
            // A missing total_is_estimate means that the total is exact; one that is not a boolean
            // refuses the page.
            const json* estimate = Member(answer, "total_is_estimate");
            if (!count->is_number_unsigned() ||
                (estimate != nullptr && !estimate->is_boolean()))
                return false;
            counted = ListTotal{count->get<uint64_t>(),
                                estimate != nullptr && estimate->get<bool>()};
        }
        // One unreadable file refuses the whole page. The caller's variables are not touched until
        // each entry has been read.
        std::vector<ServiceFile> read(list->size());
        for (size_t i = 0; i < read.size(); ++i)
            if (!(*list)[i].is_object() || !ReadFile((*list)[i], read[i]))
                return false;
        files.swap(read);
        total = counted;
        next = cursor->is_null() ? std::string() : *cursorText;
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

std::string DigestOfEtag(std::string_view etag) {
    if (etag.substr(0, 2) == "W/")
        return std::string(); // a weak tag names no bytes
    // Quotes are taken off only as a pair; a tag without them is tried as it stands. Whatever is
    // not a digest text gives an empty result.
    if (etag.size() >= 2 && etag.front() == '"' && etag.back() == '"')
        etag = etag.substr(1, etag.size() - 2);
    std::string digest(etag);
    return IsDigestText(digest) ? digest : std::string();
}

FO_STATUS StatusOfAnswer(ServiceCall call, unsigned httpStatus) {
    struct Meaning {
        ServiceCall call;
        unsigned httpStatus;
        FO_STATUS status;
    };
    // The same status can mean different things: 412 is a taken name for StoreNew but a changed
    // file for StoreReplace. 206 is a success for Download alone.
    static constexpr Meaning kMeanings[] = {
        {ServiceCall::SignIn, 201, FO_OK},
        {ServiceCall::SignIn, 401, FO_ERROR_SIGN_IN_FAILED},
        {ServiceCall::CreateAccount, 201, FO_OK},
        {ServiceCall::CreateAccount, 409, FO_ERROR_NAME_TAKEN},
        {ServiceCall::UploadBlob, 201, FO_OK},
        {ServiceCall::UploadBlob, 401, FO_ERROR_NOT_SIGNED_IN},
        {ServiceCall::StoreNew, 201, FO_OK},
        {ServiceCall::StoreNew, 412, FO_ERROR_NAME_TAKEN},
        {ServiceCall::StoreNew, 403, FO_ERROR_NOT_OWNER},
        {ServiceCall::StoreNew, 401, FO_ERROR_NOT_SIGNED_IN},
        {ServiceCall::StoreReplace, 200, FO_OK},
        {ServiceCall::StoreReplace, 412, FO_ERROR_CHANGED_MEANWHILE},
        {ServiceCall::StoreReplace, 403, FO_ERROR_NOT_OWNER},
        {ServiceCall::StoreReplace, 404, FO_ERROR_NOT_FOUND},
        {ServiceCall::StoreReplace, 401, FO_ERROR_NOT_SIGNED_IN},
        {ServiceCall::LookUp, 200, FO_OK},
        {ServiceCall::LookUp, 404, FO_ERROR_NOT_FOUND},
        {ServiceCall::List, 200, FO_OK},
        {ServiceCall::Download, 200, FO_OK},
        {ServiceCall::Download, 206, FO_OK},
        {ServiceCall::Download, 404, FO_ERROR_NOT_FOUND},
        {ServiceCall::Picture, 200, FO_OK},
        {ServiceCall::Picture, 404, FO_ERROR_NOT_FOUND},
        {ServiceCall::Report, 201, FO_OK},
        {ServiceCall::Report, 401, FO_ERROR_NOT_SIGNED_IN},
        {ServiceCall::Report, 404, FO_ERROR_NOT_FOUND},
        {ServiceCall::Report, 409, FO_ERROR_ALREADY_REPORTED},
        {ServiceCall::Report, 429, FO_ERROR_TOO_MANY_REPORTS},
    };
    for (const Meaning& m : kMeanings)
        if (m.call == call && m.httpStatus == httpStatus)
            return m.status;
    // A pair without a row ends here, even for a success code the call does not expect, such as
    // 200 for SignIn. A new call therefore needs its own rows, its success included.
    return FO_ERROR_SERVICE_REFUSED;
}

std::string AnswerWithoutText(unsigned httpStatus) {
    return "The exchange service answered with status " + std::to_string(httpStatus) +
           " and gave no reason.";
}

} // namespace orvfftp
