// Whether uploaded bytes are an archive the exchange keeps: a header record first, the
// downloader's check with its default limits (at most 10,000 members and 1 GiB decoded; a
// catalogue that reads whole, at least one member, every member's data good, no member name that
// leaves its folder) and no member name with a character Windows refuses in file names. Free of
// sockets: the bytes are in memory (a mapped file).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace exchange {

struct UploadVerdict {
    bool good = false;
    std::string reason; // a sentence for a person when not good
};

UploadVerdict CheckUploadedArchive(const uint8_t* data, size_t size);

} // namespace exchange
