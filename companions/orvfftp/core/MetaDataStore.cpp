/*
 * Keeps metadata records in a handle table, each with its reference count and a cached raw form.
 * The ways to make a record meet in Add, which fills the record before the table sees it. Changes
 * to a record mark its cached bytes as out of date, and RawForm builds them again on the next
 * request.
 */
#include "MetaDataStore.h"

#include <memory>
#include <new>

namespace orvfftp {

uint32_t MetaDataStore::Add(const exchange::MetaDataRecord* source) {
    std::unique_ptr<Stored> stored(new (std::nothrow) Stored);
    // A null source leaves the record empty. The copy is finished before the table is touched, so
    // NewCopy may pass a pointer to a record that lives in the same table.
    if (!stored || (source && !stored->record.CopyFrom(*source)))
        return 0;
    return m_records.Add(std::move(stored));
}

uint32_t MetaDataStore::New() {
    return Add(nullptr);
}

uint32_t MetaDataStore::NewFromRaw(const uint8_t* raw, size_t available) {
    exchange::MetaDataRecord record;
    if (!exchange::ParseRawMetaData(raw, available, record))
        return 0;
    return Add(&record);
}

uint32_t MetaDataStore::NewCopy(uint32_t source) {
    const Stored* stored = m_records.Find(source);
    return stored ? Add(&stored->record) : 0;
}

uint32_t MetaDataStore::AddRef(uint32_t handle) {
    Stored* stored = m_records.Find(handle);
    // One more reference on a full count would wrap it to 0, which callers read as failure.
    if (!stored || stored->references == UINT32_MAX)
        return 0;
    return ++stored->references;
}

uint32_t MetaDataStore::Release(uint32_t handle) {
    Stored* stored = m_records.Find(handle);
    if (!stored)
        return 0;
    // The count is kept in a local because stored must not be used once the record is removed.
    uint32_t left = --stored->references;
    if (left == 0)
        m_records.Remove(handle);
    return left;
}

const exchange::MetaDataRecord* MetaDataStore::Find(uint32_t handle) const {
    const Stored* stored = m_records.Find(handle);
    return stored ? &stored->record : nullptr;
}

bool MetaDataStore::Set(uint32_t handle, const char* key, const void* value, size_t size) {
    Stored* stored = m_records.Find(handle);
    if (!stored || !stored->record.Set(key, value, size))
        return false;
    stored->rawCurrent = false;
    return true;
}

bool MetaDataStore::Remove(uint32_t handle, const char* key) {
    Stored* stored = m_records.Find(handle);
    if (!stored)
        return false;
    if (stored->record.Remove(key))
        stored->rawCurrent = false;
    return true;
}

const uint8_t* MetaDataStore::RawForm(uint32_t handle, size_t& size) {
    Stored* stored = m_records.Find(handle);
    if (!stored)
        return nullptr;
    if (!stored->rawCurrent) {
        if (!exchange::MakeRawMetaData(stored->record, stored->raw))
            return nullptr;
        // Set only after a successful build, so a failed one is tried again on the next call.
        stored->rawCurrent = true;
    }
    size = stored->raw.size();
    return stored->raw.data();
}

} // namespace orvfftp
