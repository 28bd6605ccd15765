#include "ServiceProtocol.h"

#include "Base64.h"
#include "Json.h"
#include "MetaDataKeys.h"
#include "MetaDataRecord.h"
#include "Sha256.h"
#include "Text.h"

#include <exception>

namespace orvfftp {

void SecretText::Assign(std::string_view text) {
    Wipe();
    m_text.reserve(text.size());
    m_text.assign(text);
}

void SecretText::Append(std::string_view text) {
    // A growing string would leave copies of the secret behind in freed memory: grow by hand.
    if (m_text.size() + text.size() > m_text.capacity()) {
        SecretText grown;
        grown.m_text.reserve(2 * (m_text.size() + text.size()));
        grown.m_text.assign(m_text);
        grown.m_text.swap(m_text);
    }
    m_text.append(text);
}

void SecretText::Wipe() {
    volatile char* p = m_text.data();
    for (size_t i = 0; i < m_text.size(); ++i)
        p[i] = '\0';
    m_text.clear();
}

std::string ApiPath(const ServiceAddress& address, std::string_view tail) {
    std::string path = address.basePath;
    path += "v1/";
    path += tail;
    return path;
}

std::string FilePath(const ServiceAddress& address, std::string_view utf8Name) {
    return ApiPath(address, "files/" + PercentEncode(utf8Name));
}

std::string ArchivePath(const ServiceAddress& address, std::string_view utf8Name) {
    return FilePath(address, utf8Name) + "/archive";
}

std::string ListPath(const ServiceAddress& address, std::string_view kind, std::string_view text,
                     size_t limit, std::string_view after) {
    std::string path = ApiPath(address, "files?limit=" + std::to_string(limit));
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
    body.Append(JsonQuoted(name));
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
        volatile char* wipe = escaped;
        for (size_t i = 0; i < sizeof escaped; ++i)
            wipe[i] = '\0';
    }
    body.Append("\"}");
    return body;
}

std::string StoreFileBody(const std::vector<uint8_t>& raw, const std::string& digest) {
    return "{\"record\":\"" + Base64Encode(raw.data(), raw.size()) +
           "\",\"archive\":" + JsonQuoted(digest) + "}";
}

namespace {

// The string member key of the JSON object body, or null.
const JsonValue* StringMember(const JsonValue& object, std::string_view key) {
    const JsonValue* member = object.Find(key);
    return member != nullptr && member->IsString() ? member : nullptr;
}

// A text member that may be missing or null (an empty text then).
bool OptionalText(const JsonValue& object, std::string_view key, std::string& out) {
    const JsonValue* member = object.Find(key);
    if (member == nullptr || member->IsNull()) {
        out.clear();
        return true;
    }
    if (!member->IsString())
        return false;
    out = member->Text();
    return true;
}

bool ReadFile(const JsonValue& object, ServiceFile& file) {
    const JsonValue* name = StringMember(object, "name");
    const JsonValue* digest = StringMember(object, "digest");
    const JsonValue* size = object.Find("size");
    if (name == nullptr || digest == nullptr || size == nullptr || !size->Count(&file.size) ||
        !IsDigestText(digest->Text()) || name->Text().empty())
        return false;
    file.name = name->Text();
    file.digest = digest->Text();
    const JsonValue* downloads = object.Find("downloads");
    if (downloads == nullptr || !downloads->Count(&file.downloads))
        file.downloads = 0;
    if (!OptionalText(object, "kind", file.kind) || !OptionalText(object, "author", file.author) ||
        !OptionalText(object, "description", file.description) ||
        !OptionalText(object, "owner", file.owner) || !OptionalText(object, "etag", file.etag) ||
        !OptionalText(object, "updated", file.updated))
        return false;
    file.record.clear();
    if (const JsonValue* record = object.Find("record")) {
        if (!record->IsString() ||
            !Base64Decode(record->Text(), exchange::kMaxRawMetaDataLength, file.record) ||
            exchange::RawMetaDataLength(file.record.data(), file.record.size()) != file.record.size())
            return false;
    }
    return true;
}

} // namespace

bool ReadSessionToken(std::string_view body, SecretText& token) {
    JsonValue answer;
    if (!ParseJson(body, answer))
        return false;
    const JsonValue* member = StringMember(answer, "token");
    if (member == nullptr || member->Text().empty())
        return false;
    token.Assign(member->Text());
    return true;
}

bool ReadBlobDigest(std::string_view body, std::string& digest) {
    JsonValue answer;
    if (!ParseJson(body, answer))
        return false;
    const JsonValue* member = StringMember(answer, "digest");
    if (member == nullptr || !IsDigestText(member->Text()))
        return false;
    digest = member->Text();
    return true;
}

std::string ReadErrorText(std::string_view body) {
    JsonValue answer;
    if (!ParseJson(body, answer))
        return std::string();
    const JsonValue* member = StringMember(answer, "error");
    if (member == nullptr)
        return std::string();
    std::string text = member->Text();
    for (char& c : text)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
            c = ' ';
    if (text.size() > kMaxServiceTextLength) {
        size_t cut = kMaxServiceTextLength;
        // Back to the first byte of a character.
        while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80)
            --cut;
        text.resize(cut);
    }
    return text;
}

bool ReadFileObject(std::string_view body, ServiceFile& file) {
    JsonValue answer;
    ServiceFile read;
    if (!ParseJson(body, answer) || answer.GetType() != JsonValue::Type::Object ||
        !ReadFile(answer, read))
        return false;
    file = std::move(read);
    return true;
}

bool ReadFilePage(std::string_view body, std::vector<ServiceFile>& files, std::string& next) {
    try {
        JsonValue answer;
        if (!ParseJson(body, answer))
            return false;
        const JsonValue* list = answer.Find("files");
        const JsonValue* cursor = answer.Find("next");
        if (list == nullptr || list->GetType() != JsonValue::Type::Array || cursor == nullptr ||
            !(cursor->IsNull() || (cursor->IsString() && !cursor->Text().empty())))
            return false;
        std::vector<ServiceFile> read(list->Items().size());
        for (size_t i = 0; i < read.size(); ++i)
            if (list->Items()[i].GetType() != JsonValue::Type::Object ||
                !ReadFile(list->Items()[i], read[i]))
                return false;
        files.swap(read);
        next = cursor->IsNull() ? std::string() : cursor->Text();
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

std::string DigestOfEtag(std::string_view etag) {
    if (etag.substr(0, 2) == "W/")
        return std::string(); // a weak tag names no bytes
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
    };
    for (const Meaning& m : kMeanings)
        if (m.call == call && m.httpStatus == httpStatus)
            return m.status;
    return FO_ERROR_SERVICE_REFUSED;
}

std::string AnswerWithoutText(unsigned httpStatus) {
    return "The exchange service answered with status " + std::to_string(httpStatus) +
           " and gave no reason.";
}

} // namespace orvfftp
