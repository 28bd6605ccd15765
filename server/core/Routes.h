// Which endpoint of the exchange's API a request's method and target name, and the query of a
// file list. Free of sockets.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace exchange {

enum class Method { Get, Post, Put, Delete, Other };

enum class Endpoint {
    None, // nothing is there: 404
    Accounts,
    Sessions,
    CurrentSession,
    Blobs,
    Blob,         // name holds the digest's text as sent
    Files,        // query holds the query text
    File,         // name holds the decoded file name
    FileVersions, // "
    FileArchive,  // "
    Health,
};

struct Route {
    Endpoint endpoint = Endpoint::None;
    bool methodAllowed = false; // the endpoint exists but takes another method: 405
    std::string allowed;        // the Allow header's value for a 405
    std::string name;           // percent-decoded; see nameDecoded
    bool nameDecoded = true;    // false when the path segment held a malformed escape
    std::string query;          // the raw text after '?'
};

Route MatchRoute(Method method, std::string_view target);

// The target as it may be logged: its path, and of the query only the parameter names.
std::string LoggablePath(std::string_view target);

// Splits a query into decoded name and value pairs. nullopt on a malformed escape.
std::optional<std::vector<std::pair<std::string, std::string>>> ParseQuery(std::string_view query);

// GET /v1/files parameters.
constexpr size_t kDefaultListLimit = 50;
constexpr size_t kMaxListLimit = 200;
constexpr size_t kMaxSearchBytes = 256;

struct ListQuery {
    std::string kind; // empty: any
    std::string text; // empty: any
    size_t limit = kDefaultListLimit;
    std::optional<std::string> after; // the folded name the page starts after
};

// The list query, or nullopt with error set to a sentence for a person.
std::optional<ListQuery> ParseListQuery(std::string_view query, std::string& error);

// A cursor names the folded name of the last file of a page.
std::string EncodeCursor(std::string_view foldedName);
std::optional<std::string> DecodeCursor(std::string_view cursor);

} // namespace exchange
