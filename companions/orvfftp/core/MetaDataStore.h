// The library's metadata records, reached by handle and counted by reference. Free of windows.h.
//
// A new record (empty, from a raw form or a copy) has one reference. AddRef adds one,
// Release takes one away, and the record goes when none is left; its handle is then dead for
// good (handles come from a HandleCounter and are never issued twice). Every operation on a
// handle that was never issued or whose record is gone is refused and touches nothing.
#pragma once

#include "HandleTable.h"
#include "MetaDataRecord.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace orvfftp {

class MetaDataStore {
public:
    explicit MetaDataStore(HandleCounter& counter) : m_records(counter) {}

    // A new empty record; 0 when no handle or memory is left.
    uint32_t New();

    // A new record read from the raw form at raw (at most `available` bytes); 0 when the bytes
    // are not a valid raw form, or no handle or memory is left.
    uint32_t NewFromRaw(const uint8_t* raw, size_t available);

    // A new record holding a copy of record's entries; 0 when no handle or memory is left.
    uint32_t NewFrom(const exchange::MetaDataRecord& record) { return Add(&record); }

    // A new record holding a copy of source's entries; 0 when source is not a live record, or no
    // handle or memory is left. The copy and the source change independently.
    uint32_t NewCopy(uint32_t source);

    // Adds a reference and returns the new count; 0 (nothing changed) when handle is not a live
    // record or its count cannot grow.
    uint32_t AddRef(uint32_t handle);

    // Takes a reference away and returns the count left; 0 when the record is gone now or
    // handle was not a live record.
    uint32_t Release(uint32_t handle);

    // The record of handle, or null when it is not a live record.
    const exchange::MetaDataRecord* Find(uint32_t handle) const;

    // MetaDataRecord::Set on the record of handle; false when handle is not a live record or Set
    // refuses.
    bool Set(uint32_t handle, const char* key, const void* value, size_t size);

    // MetaDataRecord::Remove on the record of handle; false when handle is not a live record.
    // A key that the record does not hold is removed already: true.
    bool Remove(uint32_t handle, const char* key);

    // The record's raw form, owned by the record and kept until the record changes or goes;
    // null (size untouched) when handle is not a live record or memory runs out.
    const uint8_t* RawForm(uint32_t handle, size_t& size);

    // Number of live records.
    size_t Count() const { return m_records.Count(); }

private:
    struct Stored {
        exchange::MetaDataRecord record;
        uint32_t references = 1;
        std::vector<uint8_t> raw; // the raw form when rawCurrent
        bool rawCurrent = false;
    };

    uint32_t Add(const exchange::MetaDataRecord* source);

    HandleTable<Stored> m_records;
};

} // namespace orvfftp
