/*
 * Gives each holder a record of its own, so that a handle is released once: copying asks the
 * library for a second record, while moving takes the handle and leaves 0, which Release skips.
 */
#include "MetaDataRef.h"

#include "TransferCalls.h"

#include <utility>

MetaDataRef::MetaDataRef() : m_handle(CallFFTP_NewMetaData()) {}

MetaDataRef::~MetaDataRef() {
    Release();
}

MetaDataRef::MetaDataRef(const MetaDataRef& other)
    : m_handle(CallFFTP_NewCopyMetaData(other.m_handle)) {}

MetaDataRef& MetaDataRef::operator=(const MetaDataRef& other) {
    if (this != &other) {
        FFTP_META copy = CallFFTP_NewCopyMetaData(other.m_handle);
        Release();
        m_handle = copy;
    }
    return *this;
}

MetaDataRef::MetaDataRef(MetaDataRef&& other) noexcept
    : m_handle(std::exchange(other.m_handle, 0)) {}

MetaDataRef& MetaDataRef::operator=(MetaDataRef&& other) noexcept {
    // Without this test a self-move would release the record and leave the holder with 0.
    if (this != &other) {
        Release();
        m_handle = std::exchange(other.m_handle, 0);
    }
    return *this;
}

MetaDataRef MetaDataRef::CopyOf(FFTP_META record) {
    // The tagged constructor takes the new handle as it is; the default one would make an empty
    // record first.
    return MetaDataRef(AdoptTag{}, CallFFTP_NewCopyMetaData(record));
}

const char* MetaDataRef::GetValue(const char* key) const {
    return CallFFTP_GetMetaDataValue(m_handle, key, 0);
}

void MetaDataRef::Release() {
    if (m_handle != 0)
        CallFFTP_ReleaseMetaData(m_handle);
    m_handle = 0;
}
