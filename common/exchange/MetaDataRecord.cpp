/*
 * Keeps a record's entries together with the length of their raw form, and converts between the
 * two. Set, Remove and CopyFrom keep m_rawSize in step with the entries, so Set can check the
 * limits before it allocates and MakeRawMetaData can size its buffer at once. Raw bytes are read
 * through WalkRaw, whose visitor either accepts every entry (RawMetaDataLength) or feeds it to Set
 * (ParseRawMetaData). New contents are prepared aside and then swapped or moved in, so a failure
 * leaves the old ones in place.
 */
#include "MetaDataRecord.h"

#include "BoundedText.h"
#include "LittleEndian.h"
#include "Text.h"

#include <cstring>
#include <new>
#include <utility>

namespace exchange {

namespace {

// Stores v, which the record's limits keep within 32 bits, and returns the place after it.
uint8_t* WriteU32(uint8_t* p, size_t v) {
    PutU32(p, static_cast<uint32_t>(v));
    return p + 4;
}

uint8_t* WriteBytes(uint8_t* p, const void* bytes, size_t n) {
    // memcpy must not be given a null pointer even for 0 bytes, and Set passes one on for an empty
    // value.
    if (n != 0)
        std::memcpy(p, bytes, n);
    return p + n;
}

size_t EntryRawSize(size_t keyLength, size_t valueSize) {
    return kRawMetaDataEntryOverhead + keyLength + valueSize;
}

// One entry of a raw form, pointing into the raw bytes.
struct RawEntry {
    const uint8_t* key;
    size_t keyLength;
    const uint8_t* value;
    size_t valueSize;
};

// Validates the raw form at p and calls visit(entry) for each entry in order; visit returns false
// to stop. Returns the form's total, or 0 when it is not valid or visit stopped.
template <class Visit> size_t WalkRaw(const uint8_t* p, size_t available, Visit visit) {
    // The visitor runs before the rest of the form has been checked, so whatever it collects
    // counts only when the returned total is not 0.
    if (p == nullptr || available < kRawMetaDataHeaderSize)
        return 0;
    size_t total = RawMetaDataDeclaredLength(p);
    size_t count = GetU32(p + 8);
    // The bound on count also protects the fixed array seen below, which has room for
    // kMaxMetaDataEntries.
    if (total == 0 || total > available || count > kMaxMetaDataEntries)
        return 0;
    RawEntry seen[kMaxMetaDataEntries];
    size_t pos = kRawMetaDataHeaderSize;
    for (size_t i = 0; i < count; ++i) {
        RawEntry& e = seen[i];
        // Bounded by total, not available, so an entry cannot reach into bytes that follow the
        // form.
        if (!TakeField(p, total, pos, kMaxMetaDataKeyLength, e.key, e.keyLength) ||
            e.keyLength == 0 || std::memchr(e.key, 0, e.keyLength) != nullptr)
            return 0;
        // Compares with every earlier key, at most 256 * 255 / 2 = 32640 pairs. Without this a
        // repeated key would quietly replace the earlier value in Set.
        for (size_t j = 0; j < i; ++j) {
            const RawEntry& s = seen[j];
            if (s.keyLength == e.keyLength &&
                EqualsNoCaseN(reinterpret_cast<const char*>(s.key),
                              reinterpret_cast<const char*>(e.key), e.keyLength))
                return 0;
        }
        if (!TakeField(p, total, pos, kMaxMetaDataValueSize, e.value, e.valueSize))
            return 0;
        if (!visit(e))
            return 0;
    }
    // A form with no entries has total 12 and ends here with pos at 12; a total larger than its
    // entries fill is refused.
    return pos == total ? total : 0;
}

} // namespace

bool MetaDataRecord::Set(const char* key, const void* value, size_t size) {
    if (key == nullptr || (value == nullptr && size != 0) || size > kMaxMetaDataValueSize)
        return false;
    size_t keyLength = BoundedLength(key, kMaxMetaDataKeyLength + 1);
    if (keyLength == 0 || keyLength > kMaxMetaDataKeyLength)
        return false;
    size_t index = IndexOf(key);
    MetaDataEntry* existing = index < m_entries.size() ? &m_entries[index] : nullptr;
    // keyLength serves for the old entry too, since keys equal but for ASCII case have the same
    // length. Replacing a 10-byte value under a 4-byte key by 6 bytes takes a raw size of 34 to 34
    // - 22 + 18 = 30.
    size_t oldSize = existing ? EntryRawSize(keyLength, existing->Size()) : 0;
    size_t newSize = m_rawSize - oldSize + EntryRawSize(keyLength, size);
    if (newSize > kMaxRawMetaDataLength || (!existing && m_entries.size() == kMaxMetaDataEntries))
        return false;
    try {
        // Copied before the old value is let go, so value may point into the entry being replaced.
        std::vector<uint8_t> stored(size + 1, 0); // the last byte is the guard zero
        WriteBytes(stored.data(), value, size);
        if (existing) {
            existing->stored.swap(stored);
        } else {
            MetaDataEntry entry{std::string(key, keyLength), std::move(stored)};
            m_entries.push_back(std::move(entry));
        }
    } catch (const std::bad_alloc&) {
        return false;
    }
    m_rawSize = newSize;
    return true;
}

bool MetaDataRecord::Remove(const char* key) {
    size_t index = IndexOf(key);
    if (index >= m_entries.size())
        return false;
    const MetaDataEntry& entry = m_entries[index];
    // Must come before the erase, after which the reference no longer names the removed entry.
    m_rawSize -= EntryRawSize(entry.key.size(), entry.Size());
    m_entries.erase(m_entries.begin() + static_cast<std::ptrdiff_t>(index));
    return true;
}

// The pointer leads into the record's vector, so a later Set of a new key or a Remove can make it
// invalid.
const MetaDataEntry* MetaDataRecord::Find(const char* key) const {
    size_t index = IndexOf(key);
    return index < m_entries.size() ? &m_entries[index] : nullptr;
}

size_t MetaDataRecord::IndexOf(const char* key) const {
    if (key == nullptr)
        return m_entries.size();
    size_t index = 0;
    while (index < m_entries.size() && !EqualsNoCase(m_entries[index].key.c_str(), key))
        ++index;
    return index;
}

bool MetaDataRecord::CopyFrom(const MetaDataRecord& other) {
    if (&other == this)
        return true;
    try {
        // The copy is the only step that can fail; the swap and the size follow once it has
        // succeeded.
        std::vector<MetaDataEntry> entries = other.m_entries;
        m_entries.swap(entries);
    } catch (const std::bad_alloc&) {
        return false;
    }
    m_rawSize = other.m_rawSize;
    return true;
}

size_t RawMetaDataDeclaredLength(const uint8_t* p) {
    if (p == nullptr || std::memcmp(p, kRawMetaDataMagic, sizeof kRawMetaDataMagic) != 0)
        return 0;
    size_t total = GetU32(p + 4);
    return total >= kRawMetaDataHeaderSize && total <= kMaxRawMetaDataLength ? total : 0;
}

size_t RawMetaDataLength(const uint8_t* p, size_t available) {
    return WalkRaw(p, available, [](const RawEntry&) { return true; });
}

bool ParseRawMetaData(const uint8_t* p, size_t available, MetaDataRecord& out) {
    MetaDataRecord record;
    std::string key;
    size_t total = WalkRaw(p, available, [&](const RawEntry& e) {
        try {
            // Raw keys have no terminator, but Set needs one. WalkRaw has refused keys holding a
            // zero byte, so Set sees the whole key.
            key.assign(reinterpret_cast<const char*>(e.key), e.keyLength);
        } catch (const std::bad_alloc&) {
            return false;
        }
        return record.Set(key.c_str(), e.value, e.valueSize);
    });
    if (total == 0)
        return false;
    out = std::move(record);
    return true;
}

size_t WriteRawMetaData(const MetaDataRecord& record, uint8_t* dst, size_t cap) {
    size_t total = record.RawSize();
    // This one check covers all the writes below, which add up to RawSize(): a 4-byte key with a
    // 2-byte value takes 12 + 8 + 4 + 2 = 26 bytes.
    if (dst == nullptr || cap < total)
        return 0;
    uint8_t* p = WriteBytes(dst, kRawMetaDataMagic, sizeof kRawMetaDataMagic);
    p = WriteU32(p, total);
    p = WriteU32(p, record.Count());
    for (size_t i = 0; i < record.Count(); ++i) {
        const MetaDataEntry& e = record.Entry(i);
        p = WriteU32(p, e.key.size());
        p = WriteBytes(p, e.key.data(), e.key.size());
        p = WriteU32(p, e.Size());
        p = WriteBytes(p, e.Bytes(), e.Size());
    }
    return total;
}

bool MakeRawMetaData(const MetaDataRecord& record, std::vector<uint8_t>& out) {
    out.clear();
    try {
        out.resize(record.RawSize());
    } catch (const std::bad_alloc&) {
        return false;
    }
    // The result needs no check: the buffer has exactly RawSize() bytes, at least the 12 of the
    // header.
    WriteRawMetaData(record, out.data(), out.size());
    return true;
}

} // namespace exchange
