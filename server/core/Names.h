// The names the exchange keeps: file names, account names and archive digests. Free of sockets.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace exchange {

// A file's name on the exchange: valid UTF-8 without zero bytes, a name the folder exchange takes
// (at most 128 bytes, a plain file name of the archive library's rule without the characters
// Windows refuses) and ending in ".ozf" in any letter case.
bool IsExchangeFileName(std::string_view name);

// An account name by the folder exchange's rule (letters, digits, '_', '-', '.', blanks).
bool IsExchangeAccountName(std::string_view name);

// The form names are compared and ordered by: ASCII letters in lower case.
std::string FoldName(std::string_view name);

// "sha256:" and 64 lower-case hex digits, as the exchange names an archive. The hex digits, or
// nullopt when text is not such a name.
std::optional<std::string> ParseDigest(std::string_view text);
std::string DigestName(std::string_view hex);

// A password: valid UTF-8 of kMinPasswordLength to kMaxPasswordBytes (bytes) characters.
constexpr size_t kMinPasswordLength = 8;
constexpr size_t kMaxPasswordBytes = 1024;
bool IsAcceptablePassword(std::string_view password);

// Why a new account's password is refused, as the text of the answer, or nullopt when it is
// taken: it must be acceptable, not blanks alone, not the account's name (letter case aside) and
// not one of the hundred most common passwords (letter case aside).
std::optional<std::string> PasswordRefusal(std::string_view password, std::string_view name);

} // namespace exchange
