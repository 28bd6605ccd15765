/*
 * Decides which texts may serve as file names, account names, archive digests and passwords, and
 * converts between bare hex digits and the prefixed digest. The two name checks first rule out
 * what a C string would hide, then hand the text to the folder exchange's own validators.
 * PasswordRefusal builds on IsAcceptablePassword and turns the outcome into a sentence for a
 * person. Nothing here keeps state, so the functions may be called in any order.
 */
#include "Names.h"

#include "ExchangeFormat.h"
#include "Encodings.h"

namespace exchange {

namespace {

// A validator that takes a C string stops at the first zero byte, so "bob\0x" would be judged as
// "bob" unless it is refused beforehand.
bool HasZero(std::string_view text) {
    return text.find('\0') != std::string_view::npos;
}

// The hundred passwords found most often in published lists of leaked passwords, in lower case;
// those shorter than kMinPasswordLength are refused by their length already.
constexpr std::string_view kCommonPasswords[] = {
    "123456", "password", "12345678", "qwerty", "123456789", "12345", "1234", "111111", "1234567",
    "dragon", "123123", "baseball", "abc123", "football", "monkey", "letmein", "696969", "shadow",
    "master", "666666", "qwertyuiop", "123321", "mustang", "1234567890", "michael", "654321",
    "superman", "1qaz2wsx", "7777777", "121212", "000000", "qazwsx", "123qwe", "killer", "trustno1",
    "jordan", "jennifer", "zxcvbnm", "asdfgh", "hunter", "buster", "soccer", "harley", "batman",
    "andrew", "tigger", "sunshine", "iloveyou", "charlie", "robert", "thomas", "hockey", "ranger",
    "daniel", "starwars", "112233", "george", "computer", "michelle", "jessica", "pepper", "zxcvbn",
    "555555", "11111111", "131313", "freedom", "777777", "maggie", "159753", "aaaaaa", "ginger",
    "princess", "joshua", "cheese", "amanda", "summer", "ashley", "nicole", "chelsea", "matthew",
    "access", "yankees", "987654321", "dallas", "austin", "thunder", "taylor", "matrix",
    "password1", "password123", "passw0rd", "welcome", "1q2w3e4r", "qwerty123", "00000000",
    "12341234", "88888888", "87654321", "iloveyou1", "abcd1234",
};

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

} // namespace

bool IsExchangeFileName(std::string_view name) {
    // The size test has to come before substr: for a name under four bytes, size() - 4 wraps
    // around and substr throws.
    if (HasZero(name) || !IsValidUtf8(name) || name.size() < 4 ||
        FoldAscii(name.substr(name.size() - 4)) != ".ozf")
        return false;
    // The copy supplies the terminating zero, which a string_view does not promise.
    return IsValidExchangeName(std::string(name).c_str());
}

bool IsExchangeAccountName(std::string_view name) {
    return !HasZero(name) && IsValidAccountName(std::string(name).c_str());
}

std::string FoldName(std::string_view name) {
    return FoldAscii(name);
}

std::optional<std::string> ParseDigest(std::string_view text) {
    constexpr std::string_view kPrefix = "sha256:";
    if (text.size() != kPrefix.size() + 64 || text.substr(0, kPrefix.size()) != kPrefix)
        return std::nullopt;
    std::string hex(text.substr(kPrefix.size()));
    for (char c : hex) {
        // Upper-case digits are refused, so a digest has one spelling and can be compared as plain
        // text.
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')))
            return std::nullopt;
    }
    return hex;
}

// The digits are taken as they come, without a check; the caller passes them bare, as ParseDigest
// returns them.
std::string DigestName(std::string_view hex) {
    return "sha256:" + std::string(hex);
}

bool IsAcceptablePassword(std::string_view password) {
    // The upper bound counts bytes and is tested first, so overlong input is turned away before it
    // is decoded. The lower bound counts characters: four two-byte letters fill eight bytes and
    // are still too short.
    return password.size() <= kMaxPasswordBytes && !HasZero(password) && IsValidUtf8(password) &&
           Utf8Length(password) >= kMinPasswordLength;
}

std::optional<std::string> PasswordRefusal(std::string_view password, std::string_view name) {
    if (!IsAcceptablePassword(password))
        return "A password has at least " + std::to_string(kMinPasswordLength) + " characters.";
    bool blank = true;
    for (char c : password)
        blank = blank && IsBlank(c);
    if (blank)
        return std::string("A password of blanks alone is refused: choose another.");
    const std::string folded = FoldAscii(password);
    if (folded == FoldAscii(name))
        return std::string("A password must not be the account's name: choose another.");
    // Only the password is folded, so entries of the list must stay in lower case. Whole texts are
    // compared: "PassWord1" is refused, "password12" is not.
    for (std::string_view common : kCommonPasswords) {
        if (folded == common)
            return std::string("This password is among the most common ones, the first that are "
                               "guessed: choose another.");
    }
    return std::nullopt;
}

} // namespace exchange
