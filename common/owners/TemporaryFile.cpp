#include "TemporaryFile.h"

#include "BoundedText.h"
#include "FileCalls.h"

bool GetTemporaryFolder(char* folder, size_t cap) {
    ClearText(folder, cap);
    char found[MAX_PATH + 1];
    const DWORD length = GetTempPathA(sizeof found, found);
    if (length == 0 || length >= sizeof found)
        return false;
    if (!CopyText(folder, cap, found)) {
        ClearText(folder, cap);
        return false;
    }
    return true;
}

TemporaryFile::TemporaryFile(TemporaryFile&& other) noexcept {
    CopyWhole(m_path, other.m_path);
    other.Keep();
}

TemporaryFile& TemporaryFile::operator=(TemporaryFile&& other) noexcept {
    if (this != &other) {
        Delete();
        CopyWhole(m_path, other.m_path);
        other.Keep();
    }
    return *this;
}

bool TemporaryFile::Create(const char* folder, const char* prefix) {
    Delete();
    // GetTempFileName writes at most MAX_PATH characters, the size of m_path.
    return files::CreateTempName(folder, prefix, m_path);
}

bool TemporaryFile::CreateInTemporaryFolder(const char* prefix) {
    Delete();
    char folder[MAX_PATH + 1];
    return GetTemporaryFolder(folder, sizeof folder) && Create(folder, prefix);
}

bool TemporaryFile::MoveTo(const char* target, DWORD moveFlags) {
    if (!IsHeld()) {
        SetLastError(ERROR_INVALID_HANDLE);
        return false;
    }
    if (!files::Move(m_path, target, moveFlags))
        return false;
    Keep();
    return true;
}

void TemporaryFile::Delete() {
    if (IsHeld()) {
        // A file made read-only must lose that bit before it can go.
        DWORD attributes = GetFileAttributesA(m_path);
        if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY))
            files::SetAttributes(m_path, attributes & ~static_cast<DWORD>(FILE_ATTRIBUTE_READONLY));
        files::Delete(m_path);
    }
    Keep();
}
