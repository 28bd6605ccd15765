/*
 * Writes and reads the journal's text, with the same name checks in both directions. The writer
 * puts down the header in its constructor, adds a line only when its names are valid and the whole
 * line fits, and is closed by Finish. The reader parses every line in its constructor to decide
 * whether the journal is whole, then goes back to the first line, and Next parses the lines again
 * to hand them out. Neither class checks the order of the entries or owns its buffer, which must
 * outlive it.
 */
#include "StagedInstallJournal.h"

#include "Text.h"

#include <cstring>

const char kStagedJournalFileName[] = "ozfjournal.tmp";

namespace {

constexpr char kHeader[] = "ozf install journal 1\r\n";
// Leaves out the terminating zero, which is not part of the journal's text.
constexpr size_t kHeaderLength = sizeof kHeader - 1;

bool IsNameByte(uint8_t c) {
    // Control characters would break the lines and '|' separates the names. Bytes from 0x80 up
    // pass, so names need not be ASCII.
    return c >= 0x20 && c != '|' && c != 0x7F;
}

bool IsSlash(uint8_t c) {
    return c == '\\' || c == '/';
}

// A path below the install's folder: relative, no drive, no component "..".
bool IsRelativePath(const uint8_t* text, size_t length) {
    // A length equal to the capacity is refused too, as CopyName needs one byte for the
    // terminator.
    if (length == 0 || length >= kStagedJournalNameCapacity || IsSlash(text[0]))
        return false;
    size_t start = 0;
    // Runs one step past the text so that the last component is checked as well: in "A\.." start
    // is 2 after the backslash, and i = 4 finds the two dots.
    for (size_t i = 0; i <= length; ++i) {
        if (i < length && !IsNameByte(text[i]))
            return false;
        if (i < length && text[i] == ':')
            return false;
        if (i == length || IsSlash(text[i])) {
            if (i - start == 2 && text[start] == '.' && text[start + 1] == '.')
                return false;
            start = i + 1;
        }
    }
    return true;
}

// A file name of the staging folder: no folder, not "." or "..". Empty only when allowed.
bool IsStagingName(const uint8_t* text, size_t length, bool mayBeEmpty) {
    if (length == 0)
        return mayBeEmpty;
    if (length >= kStagedJournalNameCapacity)
        return false;
    for (size_t i = 0; i < length; ++i) {
        if (!IsNameByte(text[i]) || IsSlash(text[i]) || text[i] == ':')
            return false;
    }
    // The empty name has returned above, so text[0] can be read here.
    return !(text[0] == '.' && (length == 1 || (length == 2 && text[1] == '.')));
}

const uint8_t* Bytes(const char* text) {
    return reinterpret_cast<const uint8_t*>(text);
}

void CopyName(char* out, const uint8_t* text, size_t length) {
    std::memcpy(out, text, length); // length < kStagedJournalNameCapacity: checked by the caller
    out[length] = '\0';
}

// One line without its CR LF into entry; false when it is not a folder or file line.
bool ParseLine(const uint8_t* line, size_t length, StagedJournalEntry* entry) {
    if (length < 2 || line[1] != ' ')
        return false;
    const uint8_t* rest = line + 2;
    const size_t restLength = length - 2;
    if (line[0] == 'D') {
        if (!IsRelativePath(rest, restLength))
            return false;
        entry->kind = StagedJournalEntryKind::Folder;
        entry->attributes = 0;
        CopyName(entry->path, rest, restLength);
        // Next may be given an entry that still holds the names of an earlier file line.
        entry->staged[0] = entry->kept[0] = '\0';
        return true;
    }
    // Nine is the eight digits and the blank after them, so the length test also keeps rest[8]
    // within the line.
    if (line[0] != 'F' || restLength < 9 || rest[8] != ' ')
        return false;
    uint32_t attributes = 0;
    for (size_t i = 0; i < 8; ++i) {
        const int digit = HexValue(static_cast<char>(rest[i]), HexCase::Upper);
        if (digit < 0)
            return false;
        // The highest digit comes first: "00000020" ends as 0x20.
        attributes = (attributes << 4) | static_cast<uint32_t>(digit);
    }
    const uint8_t* names = rest + 9;
    const size_t namesLength = restLength - 9;
    // For "new1|old1|A\B" namesLength is 13: the first bar gives a stagedLength of 4 and leaves 8,
    // the second a keptLength of 4 and leaves 3 for the destination. A third bar would fall into
    // the destination, where IsNameByte refuses it.
    const void* bar1 = std::memchr(names, '|', namesLength);
    if (bar1 == nullptr)
        return false;
    const size_t stagedLength = static_cast<const uint8_t*>(bar1) - names;
    const uint8_t* kept = names + stagedLength + 1;
    const size_t afterStaged = namesLength - stagedLength - 1;
    const void* bar2 = std::memchr(kept, '|', afterStaged);
    if (bar2 == nullptr)
        return false;
    const size_t keptLength = static_cast<const uint8_t*>(bar2) - kept;
    const uint8_t* destination = kept + keptLength + 1;
    const size_t destinationLength = afterStaged - keptLength - 1;
    // All three names are checked before the entry is touched, so a refused line leaves it as it
    // was, and CopyName can rely on the lengths.
    if (!IsStagingName(names, stagedLength, false) || !IsStagingName(kept, keptLength, true) ||
        !IsRelativePath(destination, destinationLength))
        return false;
    entry->kind = StagedJournalEntryKind::File;
    entry->attributes = attributes;
    CopyName(entry->path, destination, destinationLength);
    CopyName(entry->staged, names, stagedLength);
    CopyName(entry->kept, kept, keptLength);
    return true;
}

// The line starting at `at`: its length without CR LF in *length; false when no CR LF ends it.
bool FindLine(const uint8_t* bytes, size_t size, size_t at, size_t* length) {
    for (size_t i = at; i + 1 < size; ++i) {
        if (bytes[i] == '\r' && bytes[i + 1] == '\n') {
            *length = i - at;
            return true;
        }
        // A CR or LF outside a CR LF pair makes the line invalid; it is not skipped in search of a
        // later pair.
        if (bytes[i] == '\r' || bytes[i] == '\n')
            return false;
    }
    return false;
}

} // namespace

StagedJournalWriter::StagedJournalWriter(char* buffer, size_t capacity)
    : m_buffer(buffer), m_capacity(capacity),
      m_good(buffer != nullptr && capacity >= kHeaderLength) {
    if (m_good)
        (void)Append(kHeader, kHeaderLength);
}

bool StagedJournalWriter::Append(const char* text, size_t length) {
    // m_size never exceeds m_capacity, so the subtraction cannot wrap.
    if (!m_good || m_finished || length > m_capacity - m_size)
        return false;
    std::memcpy(m_buffer + m_size, text, length);
    m_size += length;
    return true;
}

bool StagedJournalWriter::AddFolder(const char* folder) {
    if (folder == nullptr || !IsRelativePath(Bytes(folder), std::strlen(folder)))
        return false;
    const size_t length = std::strlen(folder);
    // The 4 is "D " and CR LF. Testing the whole line first keeps the appends below from stopping
    // halfway and leaving a partial line.
    if (!m_good || m_finished || length + 4 > m_capacity - m_size)
        return false;
    return Append("D ", 2) && Append(folder, length) && Append("\r\n", 2);
}

bool StagedJournalWriter::AddFile(const char* destination, const char* staged, const char* kept,
                                  uint32_t attributes) {
    if (destination == nullptr || staged == nullptr || kept == nullptr)
        return false;
    const size_t destinationLength = std::strlen(destination);
    const size_t stagedLength = std::strlen(staged);
    const size_t keptLength = std::strlen(kept);
    if (!IsRelativePath(Bytes(destination), destinationLength) ||
        !IsStagingName(Bytes(staged), stagedLength, false) ||
        !IsStagingName(Bytes(kept), keptLength, true))
        return false;
    char prefix[12];
    prefix[0] = 'F';
    prefix[1] = ' ';
    // Takes the top four bits first: for 0x20 the step i = 6 shifts by 4 and writes '2', and the
    // other seven write '0'.
    for (int i = 0; i < 8; ++i)
        prefix[2 + i] = HexDigit((attributes >> (28 - 4 * i)) & 0xF, HexCase::Upper);
    prefix[10] = ' ';
    // Names of 4, 4 and 3 characters need 11 + 4 + 1 + 4 + 1 + 3 + 2 = 26 bytes.
    const size_t total = 11 + stagedLength + 1 + keptLength + 1 + destinationLength + 2;
    if (!m_good || m_finished || total > m_capacity - m_size)
        return false;
    return Append(prefix, 11) && Append(staged, stagedLength) && Append("|", 1) &&
           Append(kept, keptLength) && Append("|", 1) &&
           Append(destination, destinationLength) && Append("\r\n", 2);
}

bool StagedJournalWriter::Finish() {
    if (!Append("E\r\n", 3))
        return false;
    // Set only after the end line is in, because Append refuses everything from here on, a second
    // Finish included.
    m_finished = true;
    return true;
}

StagedJournalReader::StagedJournalReader(const uint8_t* bytes, size_t size)
    : m_bytes(bytes), m_size(bytes == nullptr ? 0 : size) {
    // A null pointer was given size 0 and stops here, before memcmp reads anything.
    if (m_size < kHeaderLength || m_size > kStagedJournalSizeLimit ||
        std::memcmp(m_bytes, kHeader, kHeaderLength) != 0)
        return;
    size_t at = kHeaderLength;
    StagedJournalEntry scratch;
    size_t length = 0;
    while (FindLine(m_bytes, m_size, at, &length)) {
        if (length == 1 && m_bytes[at] == 'E') {
            // The end line is three bytes, so the journal is whole only if they are its last.
            m_whole = at + 3 == m_size;
            break;
        }
        // Returning here, or running out of complete lines, leaves m_whole false, and Next then
        // yields nothing.
        if (!ParseLine(m_bytes + at, length, &scratch))
            return;
        at += length + 2;
    }
    m_at = kHeaderLength;
}

bool StagedJournalReader::Next(StagedJournalEntry* entry) {
    if (!m_whole || entry == nullptr)
        return false;
    size_t length = 0;
    // m_at stays on the end line, so further calls keep returning false.
    if (!FindLine(m_bytes, m_size, m_at, &length) || (length == 1 && m_bytes[m_at] == 'E'))
        return false;
    if (!ParseLine(m_bytes + m_at, length, entry))
        return false;
    m_at += length + 2;
    return true;
}
