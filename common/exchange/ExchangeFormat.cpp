/*
 * Turns entry headers and account records into the bytes of their files and back, and decides
 * which names may stand in them. Writing and reading mirror each other: ParseEntryHeader takes the
 * fields in the order EncodeEntryHeader appends them, and ParseAccountFile does the same for the
 * lines of FormatAccountFile. Both readers fill a local object and hand it to the caller only
 * after the last check. For an entry file, EntryHeaderDeclaredLength comes first, since
 * ParseEntryHeader must be given exactly the length it returns. No state is kept between calls.
 */
#include "ExchangeFormat.h"

#include "BoundedText.h"
#include "LittleEndian.h"
#include "OzfNames.h"
#include "Text.h"

#include <cstdio>
#include <cstring>
#include <new>

namespace exchange {

namespace {

// Writes the form TakeField reads: a u32 length, then the bytes. The length is cut to 32 bits, so
// n must fit in them.
void AppendField(std::vector<uint8_t>& out, const void* bytes, size_t n) {
    AppendU32(out, static_cast<uint32_t>(n));
    const uint8_t* b = static_cast<const uint8_t*>(bytes);
    out.insert(out.end(), b, b + n);
}

bool IsAsciiLetterOrDigit(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

// A text field: length bytes that must form a name accepted by valid.
bool TakeName(const uint8_t* p, size_t size, size_t& pos, size_t limit, bool (*valid)(const char*),
              std::string& out) {
    const uint8_t* field = nullptr;
    size_t length = 0;
    if (!TakeField(p, size, pos, limit, field, length))
        return false;
    std::string name(reinterpret_cast<const char*>(field), length);
    // The validators take zero-terminated text, so "ann", a zero byte and "x" would be judged as
    // "ann" alone. Comparing the two lengths, 5 against 3, refuses such a field.
    if (name.size() != std::strlen(name.c_str()) || !valid(name.c_str()))
        return false;
    out.swap(name);
    return true;
}

// Ignores case, as the lookup in MetaDataRecord does; an exact comparison would let a differently
// spelled library key into storage.
bool IsLibraryKey(const char* key) {
    static constexpr const char* kLibraryKeys[] = {
        kOrigKey,           kFileNameKey,         kFileSizeKey,      kFileDigestKey,
        kFilePreviewKey,
        kFileStatusKey,     kFileStatusReasonKey, kFileThumbnailKey, kFileDownloadsKey,
        kFileRatingKey,     kFileRatingsKey,      kFileCreatedKey,   kFileUpdatedKey,
        kVersionUploaderKey};
    for (const char* own : kLibraryKeys)
        if (EqualsNoCase(key, own))
            return true;
    return false;
}

// Takes the line "<label><value>\r\n" at pos; false when the text there is not such a line.
bool TakeLine(const std::string& text, size_t& pos, const char* label, std::string& value) {
    size_t labelLength = std::strlen(label);
    if (text.compare(pos, labelLength, label) != 0)
        return false;
    size_t end = text.find("\r\n", pos + labelLength);
    if (end == std::string::npos)
        return false;
    value = text.substr(pos + labelLength, end - pos - labelLength);
    pos = end + 2;
    // The search above stops at a CR LF pair, so a lone CR or LF may still be inside the value. It
    // is refused only after pos and value have changed, so a caller must give up on false, as
    // ParseAccountFile does.
    return value.find_first_of("\r\n") == std::string::npos;
}

// Takes lower-case digits only, the form AppendHex writes by default. On false some bytes of out
// may already be overwritten, so out should be a scratch object.
bool ParseHex(const std::string& hex, uint8_t* out, size_t n) {
    if (hex.size() != 2 * n)
        return false;
    for (size_t i = 0; i < n; ++i) {
        int high = HexValue(hex[2 * i], HexCase::Lower);
        int low = HexValue(hex[2 * i + 1], HexCase::Lower);
        if (high < 0 || low < 0)
            return false;
        out[i] = static_cast<uint8_t>(high << 4 | low);
    }
    return true;
}

bool ParseIterations(const std::string& digits, uint32_t& out) {
    // At most eight digits keep value at or below 99999999, so the sum below cannot overflow 32
    // bits; kMaxAccountIterations itself has eight. Refusing a leading zero leaves one spelling
    // for each number.
    if (digits.empty() || digits.size() > 8 || digits[0] == '0')
        return false;
    uint32_t value = 0;
    for (char c : digits) {
        if (c < '0' || c > '9')
            return false;
        value = value * 10 + static_cast<uint32_t>(c - '0');
    }
    if (value < kMinAccountIterations || value > kMaxAccountIterations)
        return false;
    out = value;
    return true;
}

constexpr char kAccountFirstLine[] = "Trazzle account 1\r\n";

} // namespace

bool IsValidAccountName(const char* name) {
    if (name == nullptr)
        return false;
    // The bound is one past the limit so that a name that is too long shows itself: with the limit
    // alone, 33 bytes would look like 32.
    size_t length = BoundedLength(name, kMaxAccountNameLength + 1);
    if (length == 0 || length > kMaxAccountNameLength || !IsAsciiLetterOrDigit(name[0]) ||
        name[length - 1] == ' ' || name[length - 1] == '.')
        return false;
    for (size_t i = 0; i < length; ++i) {
        char c = name[i];
        bool allowed = IsAsciiLetterOrDigit(c) || c == '_' || c == '-' || c == '.' || c == ' ';
        // Reading name[i + 1] stays inside the text, because the check above has already refused a
        // blank in the last place.
        if (!allowed || (c == ' ' && name[i + 1] == ' '))
            return false;
    }
    return ozf::IsSafeRelativeName(name);
}

bool IsValidExchangeName(const char* name) {
    if (name == nullptr)
        return false;
    size_t length = BoundedLength(name, kMaxExchangeNameLength + 1);
    if (length == 0 || length > kMaxExchangeNameLength || name[length - 1] == '.' ||
        name[length - 1] == ' ')
        return false;
    for (size_t i = 0; i < length; ++i) {
        // Without the cast, bytes from 0x80 up would be negative where char is signed, and the
        // test for control characters would refuse every non-ASCII name.
        unsigned char c = static_cast<unsigned char>(name[i]);
        if (c < 0x20 || c == 0x7F || std::strchr("<>:\"/\\|?*", c) != nullptr)
            return false;
    }
    return ozf::IsSafeRelativeName(name);
}

// Both separators count, even mixed: "in\maps/a.ozf" gives "a.ozf". A path that ends in a
// separator gives an empty name, which IsValidExchangeName refuses.
std::string ArchiveNameOfPath(const char* path) {
    if (path == nullptr)
        return std::string();
    const char* name = path;
    for (const char* p = path; *p != '\0'; ++p) {
        if (*p == '\\' || *p == '/')
            name = p + 1;
    }
    return name;
}

// Folding makes names that differ only in the case of ASCII letters share one file: "Map.ozf" and
// "MAP.OZF" both give "map.ozf.entry".
std::string EntryFileName(const char* exchangeName) {
    return IsValidExchangeName(exchangeName) ? FoldAscii(exchangeName) + kEntryExtension
                                             : std::string();
}

std::string AccountFileName(const char* accountName) {
    return IsValidAccountName(accountName) ? FoldAscii(accountName) + kAccountExtension
                                           : std::string();
}

bool CopyStoredKeys(const MetaDataRecord& source, MetaDataRecord& out) {
    // Filled apart from out, so a failed Set leaves out as it was, and source and out may be the
    // same record.
    MetaDataRecord copy;
    for (size_t i = 0; i < source.Count(); ++i) {
        const MetaDataEntry& e = source.Entry(i);
        if (!IsLibraryKey(e.key.c_str()) && !copy.Set(e.key.c_str(), e.Bytes(), e.Size()))
            return false;
    }
    out = std::move(copy);
    return true;
}

bool EncodeEntryHeader(const EntryHeader& header, std::vector<uint8_t>& out) {
    out.clear();
    if (!IsValidAccountName(header.owner.c_str()) || !IsValidExchangeName(header.name.c_str()) ||
        header.record.Find(kOrigKey) != nullptr)
        return false;
    try {
        std::vector<uint8_t> raw;
        if (!MakeRawMetaData(header.record, raw))
            return false;
        std::vector<uint8_t> bytes(kEntryMagic, kEntryMagic + sizeof kEntryMagic);
        // The 12 is the three u32 lengths before owner, name and record. With owner "ann", name
        // "a.ozf" and an empty record (12 raw bytes) the header is 16 + 12 + 3 + 5 + 12 = 48 bytes
        // long.
        size_t length = kEntryFixedSize + 12 + header.owner.size() + header.name.size() + raw.size();
        AppendU32(bytes, static_cast<uint32_t>(length));
        AppendU32(bytes, header.archiveSize);
        AppendU32(bytes, header.archiveCrc);
        AppendField(bytes, header.owner.data(), header.owner.size());
        AppendField(bytes, header.name.data(), header.name.size());
        AppendField(bytes, raw.data(), raw.size());
        out.swap(bytes);
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

size_t EntryHeaderDeclaredLength(const uint8_t* p) {
    if (p == nullptr || std::memcmp(p, kEntryMagic, sizeof kEntryMagic) != 0)
        return 0;
    size_t length = GetU32(p + 4);
    // 0 can stand for refusal because no accepted length is below kEntryFixedSize.
    return length >= kEntryFixedSize && length <= kMaxEntryHeaderLength ? length : 0;
}

bool ParseEntryHeader(const uint8_t* p, size_t size, EntryHeader& out) {
    // The size test must come first: it ensures that the 8 bytes EntryHeaderDeclaredLength reads,
    // and the fixed fields below, are there.
    if (size < kEntryFixedSize || EntryHeaderDeclaredLength(p) != size)
        return false;
    try {
        EntryHeader header;
        header.archiveSize = GetU32(p + 8);
        header.archiveCrc = GetU32(p + 12);
        size_t pos = kEntryFixedSize;
        const uint8_t* raw = nullptr;
        size_t rawLength = 0;
        // The order matters, as each take moves pos to the next field. pos != size refuses bytes
        // left over after the record. ParseRawMetaData alone would ignore bytes behind the raw
        // form's total, so RawMetaDataLength must first give the whole field length; an empty
        // field passes that comparison as 0 against 0 and is refused by ParseRawMetaData.
        if (!TakeName(p, size, pos, kMaxAccountNameLength, IsValidAccountName, header.owner) ||
            !TakeName(p, size, pos, kMaxExchangeNameLength, IsValidExchangeName, header.name) ||
            !TakeField(p, size, pos, kMaxRawMetaDataLength, raw, rawLength) || pos != size ||
            RawMetaDataLength(raw, rawLength) != rawLength ||
            !ParseRawMetaData(raw, rawLength, header.record) ||
            header.record.Find(kOrigKey) != nullptr)
            return false;
        out = std::move(header);
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

bool NeedsUpgrade(const AccountRecord& account) {
    return account.iterations < kAccountIterations;
}

std::string FormatAccountFile(const AccountRecord& account) {
    // NeedsUpgrade is the lower bound here: an account read with 1000 iterations gives no text
    // until it carries at least 600000.
    if (!IsValidAccountName(account.name.c_str()) || NeedsUpgrade(account) ||
        account.iterations > kMaxAccountIterations)
        return std::string();
    // The longest text is 19 + 39 + 21 + 39 + 71 = 189 bytes (32-byte name, eight-digit
    // iterations), well within kMaxAccountFileSize.
    std::string text = kAccountFirstLine;
    text += "name=" + account.name + "\r\n";
    text += "iterations=" + std::to_string(account.iterations) + "\r\n";
    text += "salt=";
    AppendHex(text, account.salt, kAccountSaltSize);
    text += "\r\nhash=";
    AppendHex(text, account.hash, kAccountHashSize);
    text += "\r\n";
    return text;
}

bool ParseAccountFile(const char* text, size_t size, AccountRecord& out) {
    if (text == nullptr || size > kMaxAccountFileSize)
        return false;
    std::string all(text, size);
    if (all.compare(0, std::strlen(kAccountFirstLine), kAccountFirstLine) != 0)
        return false;
    size_t pos = std::strlen(kAccountFirstLine);
    std::string name, iterations, salt, hash;
    AccountRecord account;
    // The lines are taken first, each from where the last one ended, and their values are judged
    // afterwards. pos != all.size() refuses anything after the hash line, and the strlen
    // comparison refuses a zero byte inside the name.
    if (!TakeLine(all, pos, "name=", name) || !TakeLine(all, pos, "iterations=", iterations) ||
        !TakeLine(all, pos, "salt=", salt) || !TakeLine(all, pos, "hash=", hash) ||
        pos != all.size() || name.size() != std::strlen(name.c_str()) ||
        !IsValidAccountName(name.c_str()) || !ParseIterations(iterations, account.iterations) ||
        !ParseHex(salt, account.salt, kAccountSaltSize) ||
        !ParseHex(hash, account.hash, kAccountHashSize))
        return false;
    account.name = name;
    out = account;
    return true;
}

bool EqualInConstantTime(const uint8_t* a, const uint8_t* b, size_t n) {
    // Differences are gathered with OR and looked at only after the last byte, so there is no
    // early exit. volatile keeps the compiler from adding one. For n = 0 the result is true.
    volatile uint8_t difference = 0;
    for (size_t i = 0; i < n; ++i)
        difference = difference | (a[i] ^ b[i]);
    return difference == 0;
}

} // namespace exchange
