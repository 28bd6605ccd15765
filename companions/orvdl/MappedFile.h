// A file's bytes mapped for reading, for as long as the object lives.
#pragma once

#include "Win32Owners.h"

#include <windows.h>

#include <cstddef>
#include <cstdint>

class MappedFile {
public:
    // False when the file cannot be opened or mapped (an empty file cannot be mapped).
    bool Open(const char* path) {
        m_file.Reset(CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                 FILE_ATTRIBUTE_NORMAL, nullptr));
        LARGE_INTEGER size;
        if (!m_file.IsValid() || !GetFileSizeEx(m_file.Get(), &size) || size.QuadPart == 0 ||
            size.QuadPart > 0xFFFFFFFFll)
            return false;
        m_mapping.Reset(CreateFileMappingA(m_file.Get(), nullptr, PAGE_READONLY, 0, 0, nullptr));
        if (!m_mapping.IsValid())
            return false;
        m_view.Reset(MapViewOfFile(m_mapping.Get(), FILE_MAP_READ, 0, 0, 0));
        m_size = static_cast<size_t>(size.QuadPart);
        return m_view.IsValid();
    }
    const uint8_t* Bytes() const { return static_cast<const uint8_t*>(m_view.Get()); }
    size_t Size() const { return m_size; }

private:
    // Declared in the order they are made, so that they go in the reverse order.
    FileHandle m_file;
    MappingHandle m_mapping;
    MappedView m_view;
    size_t m_size = 0;
};
