// Archives for the exchange's tests: real .ozf bytes with gzip members, built in memory with the
// archive library's own encoder, and metadata records in raw form.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace exchange_test {

// The gzip data of text, as the archive library writes a member.
std::string GzipOf(const std::string& text);

// An archive of the given members (name, contents), each compressed.
std::vector<uint8_t> ArchiveOf(const std::vector<std::pair<std::string, std::string>>& members);

// A small valid archive whose bytes differ for every seed.
std::vector<uint8_t> SmallArchive(const std::string& seed);

// The raw form of a record of text values (each set with its terminating zero).
std::vector<uint8_t> RawRecord(const std::vector<std::pair<std::string, std::string>>& values);

std::string AsString(const std::vector<uint8_t>& bytes);

} // namespace exchange_test
