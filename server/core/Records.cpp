/*
 * Stamps and reads metadata records, and makes the JSON texts, picture paths and ETag values that
 * answers carry. StampRecord works on a record's raw form; ReadRecordFields takes the shown texts
 * out of a record, and ChangesPastItsBound judges the result. FileObject builds on DigestName and
 * PicturePath, and ErrorBody goes through DumpJson. Nothing is kept between calls.
 */
#include "Records.h"

#include "MetaDataKeys.h"
#include "Names.h"
#include "Encodings.h"

namespace exchange {

namespace {

// The text of the first of the keys that the record holds.
std::string TextOf(const MetaDataRecord& record, const char* key,
                   const char* fallback = nullptr) {
    // The fallback is looked up only when the first key is absent; an entry that is present wins
    // even if its text is empty.
    const MetaDataEntry* entry = record.Find(key);
    if (entry == nullptr && fallback != nullptr)
        entry = record.Find(fallback);
    return entry != nullptr ? RecordTextToUtf8(entry->Bytes(), entry->Size()) : std::string();
}

} // namespace

std::optional<std::vector<uint8_t>> StampRecord(const std::vector<uint8_t>& raw,
                                                const std::string& account,
                                                const std::string& fileName) {
    MetaDataRecord record;
    if (RawMetaDataLength(raw.data(), raw.size()) != raw.size() ||
        !ParseRawMetaData(raw.data(), raw.size(), record))
        return std::nullopt;
    std::vector<uint8_t> out;
    // The + 1 takes in the terminating zero of c_str(), so the account "bob" is stored as four
    // bytes. If either Set or the final encoding fails, the caller gets nullopt and no
    // half-stamped record.
    if (!record.Set(kOrigKey, account.c_str(), account.size() + 1) ||
        !record.Set(kFileNameKey, fileName.c_str(), fileName.size() + 1) ||
        !MakeRawMetaData(record, out))
        return std::nullopt;
    return out;
}

RecordFields ReadRecordFields(const MetaDataRecord& record) {
    // The order must follow the members of RecordFields: all four are strings, so a swapped pair
    // would compile unnoticed.
    return {TextOf(record, kDataTypeKey), TextOf(record, kListAuthorKey, kAuthorNameKey),
            TextOf(record, kListDescriptionKey, kDescriptionKey), TextOf(record, kChangesKey)};
}

// A caller cannot tell a raw form that does not parse from a record without these keys: both give
// four empty texts.
RecordFields ReadRecordFields(const std::vector<uint8_t>& raw) {
    MetaDataRecord record;
    if (!ParseRawMetaData(raw.data(), raw.size(), record))
        return {};
    return ReadRecordFields(record);
}

// The bound itself still fits: 200 two-byte letters pass although they fill 400 bytes, and 201
// characters of any width are refused.
std::optional<std::string> ChangesPastItsBound(const RecordFields& fields) {
    // The fields' texts are UTF-8 as RecordTextToUtf8 made them.
    if (Utf8Length(fields.changes) <= kMaxChangesCharacters)
        return std::nullopt;
    return "The record's " + std::string(kChangesKey) + " is longer than the " +
           std::to_string(kMaxChangesCharacters) + " characters that the exchange takes.";
}

nlohmann::json FileObject(const FileSummary& file) {
    // The rating is the mean of the stars, divided as doubles to keep the fraction: a sum of 9
    // over 2 ratings gives 4.5. Without ratings it is null, which also avoids dividing by zero.
    // Missing pictures are null too, since PicturePath would make a path without digits from an
    // empty text.
    return {{"name", file.name},
            {"kind", file.kind},
            {"author", file.author},
            {"description", file.description},
            {"owner", file.owner},
            {"size", file.size},
            {"digest", DigestName(file.digestHex)},
            {"updated", file.updated},
            {"created", file.created},
            {"downloads", file.downloads},
            {"etag", file.etag},
            {"rating", file.ratings > 0 ? nlohmann::json(static_cast<double>(file.ratingSum) /
                                                         static_cast<double>(file.ratings))
                                        : nlohmann::json(nullptr)},
            {"ratings", file.ratings},
            {"score", file.score},
            {"preview", file.previewHex.empty() ? nlohmann::json(nullptr)
                                                : nlohmann::json(PicturePath(file.previewHex))},
            {"thumbnail", file.thumbnailHex.empty()
                              ? nlohmann::json(nullptr)
                              : nlohmann::json(PicturePath(file.thumbnailHex))}};
}

std::string PicturePath(const std::string& hex) {
    return "/v1/pictures/" + DigestName(hex);
}

std::string QuotedEtag(const std::string& etag) {
    return "\"" + etag + "\"";
}

std::optional<std::string> UnquoteEtag(const std::string& header) {
    std::string value = header;
    while (!value.empty() && value.front() == ' ')
        value.erase(0, 1);
    while (!value.empty() && value.back() == ' ')
        value.pop_back();
    // Quotes come off only as a pair; the length test keeps a lone quote from counting as both
    // ends, and the next check refuses it.
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
        value = value.substr(1, value.size() - 2);
    // What is left of a list or a weak tag shows itself here: "a", "b" loses its outer quotes but
    // keeps the inner ones, and W/"a" does not begin with a quote, so it keeps both.
    if (value.empty() || value.find_first_of("\", ") != std::string::npos)
        return std::nullopt;
    return value;
}

std::string DumpJson(const nlohmann::json& value) {
    // With the library's default handler, dump throws on bytes that are not UTF-8; the replace
    // handler lets an answer be written whatever a text holds. The -1 keeps the output on one
    // line.
    return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::string ErrorBody(const std::string& text) {
    return DumpJson({{"error", text}});
}

bool ListsEtag(std::string_view header, std::string_view quotedTag) {
    while (!header.empty()) {
        size_t comma = header.find(',');
        // Without a comma, find gives npos and substr takes the whole rest, which is the last
        // item.
        std::string_view item = header.substr(0, comma);
        while (!item.empty() && (item.front() == ' ' || item.front() == '\t'))
            item.remove_prefix(1);
        while (!item.empty() && (item.back() == ' ' || item.back() == '\t'))
            item.remove_suffix(1);
        // Dropping the weak mark makes W/"a" match the quoted tag "a". The quotes stay on the
        // item, so quotedTag must carry its own, as QuotedEtag makes it.
        if (item.substr(0, 2) == "W/")
            item.remove_prefix(2);
        if (!item.empty() && item == quotedTag)
            return true;
        if (comma == std::string_view::npos)
            break;
        // Each pass removes the item and its comma, so the header shrinks until it is empty or
        // holds no further comma.
        header.remove_prefix(comma + 1);
    }
    return false;
}

} // namespace exchange
