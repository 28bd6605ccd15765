// The entry points of metadata records (FFTP_).
#include "Library.h"
#include "MetaDataRecord.h"
#include "OrvfftpApi.h"

#include <cstring>

using orvfftp::Library;
using orvfftp::WithLibrary;

extern "C" {

FFTP_META ORVFFTP_CALL FFTP_NewMetaData() {
    return WithLibrary<FFTP_META>(0, [](Library& lib) { return lib.records.New(); });
}

// Only a pointer comes in, so the length declared in the raw form's header is the bound; callers
// check the bytes they hold with RawMetaDataLength first.
FFTP_META ORVFFTP_CALL FFTP_NewMetaDataRaw(const void* raw) {
    const uint8_t* bytes = static_cast<const uint8_t*>(raw);
    return WithLibrary<FFTP_META>(0, [&](Library& lib) {
        return lib.records.NewFromRaw(bytes, exchange::RawMetaDataDeclaredLength(bytes));
    });
}

FFTP_META ORVFFTP_CALL FFTP_NewCopyMetaData(FFTP_META record) {
    return WithLibrary<FFTP_META>(0, [&](Library& lib) { return lib.records.NewCopy(record); });
}

uint32_t ORVFFTP_CALL FFTP_MetaDataAddRef(FFTP_META record) {
    return WithLibrary<uint32_t>(0, [&](Library& lib) { return lib.records.AddRef(record); });
}

uint32_t ORVFFTP_CALL FFTP_ReleaseMetaData(FFTP_META record) {
    return WithLibrary<uint32_t>(0, [&](Library& lib) { return lib.records.Release(record); });
}

// The value of key as a text owned by the record, valid until the key is set again or the record
// goes; null when the key is absent or the handle is bad. `reserved` is not used.
const char* ORVFFTP_CALL FFTP_GetMetaDataValue(FFTP_META record, const char* key, uint32_t) {
    return WithLibrary<const char*>(nullptr, [&](Library& lib) -> const char* {
        const exchange::MetaDataRecord* r = lib.records.Find(record);
        const exchange::MetaDataEntry* entry = r ? r->Find(key) : nullptr;
        return entry ? entry->Text() : nullptr;
    });
}

// Sets key to the size bytes at value (callers of texts pass the length + 1). FO_OK,
// FO_ERROR_BAD_HANDLE, or FO_ERROR_BAD_ARGUMENT when the record refuses the key or value.
uint32_t ORVFFTP_CALL FFTP_SetMetaDataValue(FFTP_META record, const char* key, const void* value,
                                            uint32_t size) {
    return WithLibrary<FO_STATUS>(FO_ERROR_BAD_ARGUMENT, [&](Library& lib) {
        if (!lib.records.Find(record))
            return FO_ERROR_BAD_HANDLE;
        return lib.records.Set(record, key, value, size) ? FO_OK : FO_ERROR_BAD_ARGUMENT;
    });
}

// Removes key from the record. FO_OK, also when the record does not hold key, or
// FO_ERROR_BAD_HANDLE.
FO_STATUS ORVFFTP_CALL FFTP_DeleteMetaDataValue(FFTP_META record, const char* key) {
    return WithLibrary<FO_STATUS>(FO_ERROR_BAD_ARGUMENT, [&](Library& lib) {
        return lib.records.Remove(record, key) ? FO_OK : FO_ERROR_BAD_HANDLE;
    });
}

uint32_t ORVFFTP_CALL FFTP_GetRawMetaDataSize(FFTP_META record) {
    return WithLibrary<uint32_t>(0, [&](Library& lib) -> uint32_t {
        const exchange::MetaDataRecord* r = lib.records.Find(record);
        return r ? static_cast<uint32_t>(r->RawSize()) : 0;
    });
}

const void* ORVFFTP_CALL FFTP_GetRawMetaData(FFTP_META record) {
    return WithLibrary<const void*>(nullptr, [&](Library& lib) {
        size_t size = 0;
        return lib.records.RawForm(record, size);
    });
}

FO_STATUS ORVFFTP_CALL FFTP_GetRawMetaDataCopy(FFTP_META record, void* buffer, uint32_t capacity) {
    return WithLibrary<FO_STATUS>(FO_ERROR_BAD_ARGUMENT, [&](Library& lib) {
        const exchange::MetaDataRecord* r = lib.records.Find(record);
        if (!r)
            return FO_ERROR_BAD_HANDLE;
        size_t written = exchange::WriteRawMetaData(*r, static_cast<uint8_t*>(buffer), capacity);
        return written != 0 ? FO_OK : FO_ERROR_BAD_ARGUMENT;
    });
}

} // extern "C"

ORVFFTP_CHECK_SIGNATURE(FFTP_NewMetaData);
ORVFFTP_CHECK_SIGNATURE(FFTP_NewMetaDataRaw);
ORVFFTP_CHECK_SIGNATURE(FFTP_NewCopyMetaData);
ORVFFTP_CHECK_SIGNATURE(FFTP_MetaDataAddRef);
ORVFFTP_CHECK_SIGNATURE(FFTP_ReleaseMetaData);
ORVFFTP_CHECK_SIGNATURE(FFTP_GetMetaDataValue);
ORVFFTP_CHECK_SIGNATURE(FFTP_SetMetaDataValue);
ORVFFTP_CHECK_SIGNATURE(FFTP_DeleteMetaDataValue);
ORVFFTP_CHECK_SIGNATURE(FFTP_GetRawMetaDataSize);
ORVFFTP_CHECK_SIGNATURE(FFTP_GetRawMetaData);
ORVFFTP_CHECK_SIGNATURE(FFTP_GetRawMetaDataCopy);
