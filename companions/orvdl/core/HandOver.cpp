/*
 * Packs a raw record into an information file and reads it back, builds the command line that
 * starts a registered program, and turns the codes that come back into a Receipt. Writing and
 * reading share one layout: header, separator, four length bytes, record. No state is kept between
 * calls.
 */
#include "HandOver.h"

#include "BoundedText.h"
#include "LittleEndian.h"

#include <cstring>

namespace orvdl {

bool BuildInfoFile(const uint8_t* raw, size_t rawSize, std::vector<uint8_t>& out) {
    out.clear();
    if (raw == nullptr || rawSize == 0 || rawSize > 0xFFFFFFFFu)
        return false;
    // Each sizeof counts the array's terminating null, hence the two subtractions: 28 + 4 = 32
    // bytes, so the record starts at byte 36.
    const size_t headerSize = sizeof kInfoHeader - 1 + sizeof kInfoSeparator - 1;
    out.reserve(headerSize + 4 + rawSize);
    out.insert(out.end(), kInfoHeader, kInfoHeader + sizeof kInfoHeader - 1);
    out.insert(out.end(), kInfoSeparator, kInfoSeparator + sizeof kInfoSeparator - 1);
    AppendU32(out, static_cast<uint32_t>(rawSize));
    out.insert(out.end(), raw, raw + rawSize);
    return true;
}

bool ReadInfoFile(const uint8_t* bytes, size_t size, exchange::MetaDataRecord& out) {
    const std::string_view header = kInfoHeader, separator = kInfoSeparator;
    const size_t start = header.size() + separator.size() + 4;
    if (bytes == nullptr || size < start)
        return false;
    const std::string_view head(reinterpret_cast<const char*>(bytes), start - 4);
    if (head.substr(0, header.size()) != header || head.substr(header.size()) != separator)
        return false;
    const uint32_t rawSize = GetU32(bytes + start - 4);
    // A cut or lengthened file fails here: one of 136 bytes must state a length of 100. A stated 0
    // in a 36-byte file passes and is left to ParseRawMetaData.
    if (rawSize != size - start)
        return false;
    // Parsing into a local record keeps out unchanged when the bytes are no record.
    exchange::MetaDataRecord record;
    if (!exchange::ParseRawMetaData(bytes + start, rawSize, record))
        return false;
    out = std::move(record);
    return true;
}

bool BuildProgramCommandLine(const char* program, const char* commandTemplate, const char* file,
                             const char* info, std::string& out) {
    out.clear();
    // A quote inside the path would end the quoted part early and turn the rest into arguments.
    if (program == nullptr || program[0] == '\0' || std::strchr(program, '"') != nullptr)
        return false;
    out.push_back('"');
    out.append(program);
    out.push_back('"');
    if (commandTemplate != nullptr && commandTemplate[0] != '\0') {
        const size_t placeholderLength = sizeof kFilePlaceholder - 1;
        // One length, 6, steps over either placeholder, so the build must stop if the two ever
        // differ.
        static_assert(sizeof kFilePlaceholder == sizeof kInfoPlaceholder);
        out.push_back(' ');
        for (const char* p = commandTemplate; *p != '\0';) {
            if (std::strncmp(p, kFilePlaceholder, placeholderLength) == 0) {
                out.append(file != nullptr ? file : "");
                p += placeholderLength;
            } else if (std::strncmp(p, kInfoPlaceholder, placeholderLength) == 0) {
                out.append(info != nullptr ? info : "");
                p += placeholderLength;
            } else {
                out.push_back(*p++);
            }
            // Leaving with out over the limit is what makes the check after the loop refuse the
            // line; that check also covers a program path too long by itself.
            if (out.size() > kMaxProgramCommandLine)
                break;
        }
    }
    if (out.size() > kMaxProgramCommandLine) {
        out.clear();
        return false;
    }
    return true;
}

bool IsFullProgramPath(const char* program) {
    if (program == nullptr)
        return false;
    bool letter =
        (program[0] >= 'A' && program[0] <= 'Z') || (program[0] >= 'a' && program[0] <= 'z');
    // The order matters: each character is read only after the one before it proved not to be the
    // terminator, so "C" alone is not read past its end.
    bool onDrive = letter && program[1] == ':' && program[2] == '\\' && program[3] != '\0';
    bool onShare =
        program[0] == '\\' && program[1] == '\\' && program[2] != '\0' && program[2] != '\\';
    return onDrive || onShare;
}

// Here 0 means NotInstalled, whereas ReceiptOf takes 0 as Installed; the two must not be swapped.
Receipt ReceiptOfResult(unsigned long result) {
    if (result == kReceiverInstalled)
        return Receipt::Installed;
    return result == kReceiverKept ? Receipt::Kept : Receipt::NotInstalled;
}

Receipt ReceiptOf(unsigned long exitCode) {
    if (exitCode == 0 || exitCode == kReceiverInstalled)
        return Receipt::Installed;
    return exitCode == kReceiverKept ? Receipt::Kept : Receipt::NotInstalled;
}

} // namespace orvdl
