// The metadata records the exchange keeps with each file version and the JSON objects by which it
// shows files. Free of sockets.
#pragma once

#include "MetaDataRecord.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace exchange {

// The keys lists show the author and the description from; a record without them shows the
// wizard's own keys (MetaDataKeys.h) instead.
constexpr char kListAuthorKey[] = "AuthorName";
constexpr char kListDescriptionKey[] = "Description";

// The record to store from a client's raw form: the raw form parsed whole (no bytes after it),
// "Orig" set to the account and "FileName" to the file's name, each a text with its terminating
// zero as the transfer library sets texts. nullopt when the raw form is not valid or the stamped
// record would exceed the raw form's limits.
std::optional<std::vector<uint8_t>> StampRecord(const std::vector<uint8_t>& raw,
                                                const std::string& account,
                                                const std::string& fileName);

// The key of what a version says it changes, which the wizard sets when it replaces a file.
constexpr char kChangesKey[] = "Changes";

// What a list shows of a record, as UTF-8 texts: kind from "FileDataType", author and
// description from the keys above; and what a list of versions shows, changes.
struct RecordFields {
    std::string kind;
    std::string author;
    std::string description;
    std::string changes;
};
RecordFields ReadRecordFields(const MetaDataRecord& record);
// The same from a stored raw form; empty fields when it does not parse.
RecordFields ReadRecordFields(const std::vector<uint8_t>& raw);

// The most characters a version's changes may hold: the wizard's "What changed?" line takes no
// more. Characters of the decoded text, not bytes: a Windows-1252 byte past 0x7F is one, as a
// code point of any UTF-8 length is.
constexpr size_t kMaxChangesCharacters = 200;
// The refusal of fields whose changes hold more characters than that; nullopt when they fit.
std::optional<std::string> ChangesPastItsBound(const RecordFields& fields);

// One file as lists, reads and answers show it.
struct FileSummary {
    std::string name;
    std::string kind;
    std::string author;
    std::string description;
    std::string owner;
    int64_t size = 0;
    std::string digestHex;
    std::string updated; // ISO 8601, UTC
    std::string created; // ISO 8601, UTC: when its first version was put
    int64_t downloads = 0;
    std::string etag; // without quotes
    int64_t ratingSum = 0; // the stars of its ratings, added up
    int64_t ratings = 0;
    double score = 0; // the ratings' lower bound (RatingScore's), 0 without ratings
    std::string previewHex;   // its pictures' digests; empty when it has none
    std::string thumbnailHex;
};

// The address of a picture by its digest's hex digits: /v1/pictures/sha256:<hex>.
std::string PicturePath(const std::string& hex);

nlohmann::json FileObject(const FileSummary& file);

// The ETag header's value for a version's etag, and the etag an If-Match value names (a single
// quoted or bare value; nullopt for a list or a weak tag).
std::string QuotedEtag(const std::string& etag);
std::optional<std::string> UnquoteEtag(const std::string& header);
// Whether an If-None-Match value (a comma-separated list of tags, weak ones too) lists the
// quoted tag.
bool ListsEtag(std::string_view header, std::string_view quotedTag);

// A JSON text of any value, with bytes that are not UTF-8 replaced.
std::string DumpJson(const nlohmann::json& value);
// {"error": text}.
std::string ErrorBody(const std::string& text);

} // namespace exchange
