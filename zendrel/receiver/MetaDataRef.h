// MetaDataRef owns one metadata record handle of the transfer library: a new empty record from
// its constructor, released by its destructor. A copy holds an independent copy of the record
// (FFTP_NewCopyMetaData) and releases it in turn. Without a loaded library the handle is 0.
#pragma once

#include "OrvfftpApi.h"

class MetaDataRef {
public:
    MetaDataRef();
    ~MetaDataRef();
    MetaDataRef(const MetaDataRef& other);
    MetaDataRef& operator=(const MetaDataRef& other);
    // Moving hands the handle over; the source is left holding none.
    MetaDataRef(MetaDataRef&& other) noexcept;
    MetaDataRef& operator=(MetaDataRef&& other) noexcept;

    // A holder of a copy of record; record itself stays the caller's.
    static MetaDataRef CopyOf(FFTP_META record);

    FFTP_META Handle() const { return m_handle; }
    // The value of key, owned by the record, or null when the key is absent.
    const char* GetValue(const char* key) const;

private:
    struct AdoptTag {};
    MetaDataRef(AdoptTag, FFTP_META handle) : m_handle(handle) {}
    void Release();

    FFTP_META m_handle;
};
