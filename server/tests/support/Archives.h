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

// The gzip data of n zero bytes, made without holding them.
std::string GzipOfZeros(uint32_t n);

// An archive of the member data gz (of GzipOfZeros) recorded as decoding to recorded bytes (its
// n for a good archive; n + 1 for one refused only once all n are decoded), then a small member
// named after seed, which makes the bytes differ for every seed.
std::vector<uint8_t> ZerosArchive(const std::string& gz, uint32_t recorded,
                                  const std::string& seed);

// A small valid archive whose bytes differ for every seed.
std::vector<uint8_t> SmallArchive(const std::string& seed);

// The raw form of a record of text values (each set with its terminating zero).
std::vector<uint8_t> RawRecord(const std::vector<std::pair<std::string, std::string>>& values);

std::string AsString(const std::vector<uint8_t>& bytes);

} // namespace exchange_test
