// Metadata records and their raw form. Free of windows.h.
//
// A record is a list of entries, each a text key and a value of bytes. Keys are compared ignoring
// the case of ASCII letters; an entry keeps the spelling and the place its key had when it was
// first set. A value is kept as the bytes given followed by a guard zero, so a value that is a
// text (set with its terminator or without) can be handed out as a zero-terminated text.
//
// Raw form: the bytes by which a record travels (in information files and to the server).
// Integers are u32 little-endian.
//
//   offset  size  field
//   0       4     magic "OMD1"
//   4       4     total: length of the whole raw form in bytes, these 12 header bytes included
//   8       4     count: number of entries
//   12      ...   count entries, each:
//                   u32 key length, the key's bytes (no zero among them, no terminator),
//                   u32 value length, the value's bytes (any bytes, as given to Set)
//
// A raw form is valid only when the entries fill the total exactly, every key is 1 to
// kMaxMetaDataKeyLength bytes long and holds no zero byte, no key repeats (ignoring case), every
// value is at most kMaxMetaDataValueSize bytes, count is at most kMaxMetaDataEntries and total
// at most kMaxRawMetaDataLength. Bytes after the total are not part of the form. The same limits
// bind every record, so whatever record exists can be written in raw form and read back, and a
// hostile raw form cannot make a reader allocate more than about kMaxRawMetaDataLength bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace exchange {

constexpr size_t kMaxMetaDataEntries = 256;
constexpr size_t kMaxMetaDataKeyLength = 255;
constexpr size_t kMaxMetaDataValueSize = 1024 * 1024;
constexpr size_t kMaxRawMetaDataLength = 4 * 1024 * 1024;

constexpr size_t kRawMetaDataHeaderSize = 12;
constexpr size_t kRawMetaDataEntryOverhead = 8; // the two lengths of an entry
constexpr char kRawMetaDataMagic[4] = {'O', 'M', 'D', '1'};

struct MetaDataEntry {
    std::string key;
    std::vector<uint8_t> stored; // the value's bytes, then a guard zero

    size_t Size() const { return stored.size() - 1; }
    const uint8_t* Bytes() const { return stored.data(); }
    const char* Text() const { return reinterpret_cast<const char*>(stored.data()); }
};

class MetaDataRecord {
public:
    // Sets key to the size bytes at value; an existing key (ignoring case) gets the new value.
    // False, and the record unchanged, when key is null, empty, longer than
    // kMaxMetaDataKeyLength, when value is null but size is not 0, when size exceeds
    // kMaxMetaDataValueSize, when the record would get more than kMaxMetaDataEntries entries or a
    // raw form longer than kMaxRawMetaDataLength, or when memory runs out.
    bool Set(const char* key, const void* value, size_t size);

    // Removes the entry of key (ignoring case); false, the record unchanged, when there is none.
    // The entries after it keep their order.
    bool Remove(const char* key);

    // The entry of key (ignoring case), or null.
    const MetaDataEntry* Find(const char* key) const;

    size_t Count() const { return m_entries.size(); }
    const MetaDataEntry& Entry(size_t index) const { return m_entries[index]; }

    // Length of the record's raw form.
    size_t RawSize() const { return m_rawSize; }

    // Makes this record a copy of other. False, and this record unchanged, when memory runs out.
    bool CopyFrom(const MetaDataRecord& other);

private:
    // Position of key's entry (ignoring case); Count() when there is none.
    size_t IndexOf(const char* key) const;

    std::vector<MetaDataEntry> m_entries;
    size_t m_rawSize = kRawMetaDataHeaderSize;
};

// Length of the raw form at p (its total), or 0 when the first `available` bytes do not begin
// with a complete valid raw form: cut short, malformed or beyond the limits. Reads no byte at or
// past p + available. A null p gives 0.
size_t RawMetaDataLength(const uint8_t* p, size_t available);

// The total that the header at p declares when it starts with the magic and the total lies
// between kRawMetaDataHeaderSize and kMaxRawMetaDataLength, else 0. Reads the first 8 bytes
// only, which the caller vouches for; the entries are not checked.
size_t RawMetaDataDeclaredLength(const uint8_t* p);

// Reads the raw form at p (at most `available` bytes) into out, replacing its entries. False,
// and out unchanged, when RawMetaDataLength refuses the bytes or memory runs out.
bool ParseRawMetaData(const uint8_t* p, size_t available, MetaDataRecord& out);

// Writes the raw form of record into dst (capacity cap) and returns its length, or returns 0
// and writes nothing when dst is null or cap is too small.
size_t WriteRawMetaData(const MetaDataRecord& record, uint8_t* dst, size_t cap);

// The raw form of record as a byte vector. False, out empty, when memory runs out.
bool MakeRawMetaData(const MetaDataRecord& record, std::vector<uint8_t>& out);

} // namespace exchange

// The length check under its plain name, for readers of raw forms outside the library.
using exchange::RawMetaDataLength;
