/*
 * Changes the machine's registry for a test and undoes the change from destructors. The static
 * factories of ScopedRegistryValue all go through one private constructor, which saves the old
 * value and the topmost missing key before it writes. Its destructor chooses from that saved state
 * whether to delete a created tree, write the old data back or delete the value. Guards on the
 * same key have to end in reverse order of their making, since each puts back what it found. The
 * reading functions report a missing value as an empty result.
 */
#include "TestRegistry.h"

#include "Win32Owners.h"

#include <cstring>
#include <utility>

namespace {

// The key at path below HKEY_LOCAL_MACHINE opened with access; not open when it cannot be.
RegistryKey OpenKey(const std::string& path, REGSAM access) {
    RegistryKey key;
    key.Open(HKEY_LOCAL_MACHINE, path.c_str(), access);
    return key;
}

// The first key on the way to path that is missing, or empty when path exists.
std::string FirstMissingKey(const std::string& path) {
    // For "Software\A\B" the prefixes tried are "Software", "Software\A" and the whole path. The
    // last search gives npos, for which substr returns all of path, and the loop then ends.
    for (size_t end = 0; end != std::string::npos;) {
        end = path.find('\\', end + 1);
        std::string prefix = path.substr(0, end);
        if (!RegistryKeyExists(prefix))
            return prefix;
    }
    return std::string();
}

bool ReadValue(const std::string& key, const char* name, DWORD* type, std::vector<BYTE>* data) {
    RegistryKey open = OpenKey(key, KEY_READ);
    DWORD size = 0;
    // The first query has no buffer and only asks for the size, the second fetches that many
    // bytes.
    if (!open.IsOpen() ||
        RegQueryValueExA(open.Get(), name, nullptr, type, nullptr, &size) != ERROR_SUCCESS)
        return false;
    data->assign(size, 0);
    if (RegQueryValueExA(open.Get(), name, nullptr, type, data->data(), &size) != ERROR_SUCCESS)
        return false;
    data->resize(size);
    return true;
}

} // namespace

ScopedRegistryValue ScopedRegistryValue::Text(const std::string& key, const char* name,
                                              const std::string& text) {
    // The terminator is counted in the size, so "abc" is stored as 4 bytes.
    return ScopedRegistryValue(key, name, REG_SZ, text.c_str(), static_cast<DWORD>(text.size() + 1),
                               true);
}

ScopedRegistryValue ScopedRegistryValue::Number(const std::string& key, const char* name,
                                                DWORD number) {
    return ScopedRegistryValue(key, name, REG_DWORD, &number, sizeof number, true);
}

ScopedRegistryValue ScopedRegistryValue::Bytes(const std::string& key, const char* name, DWORD type,
                                               const std::string& bytes) {
    return ScopedRegistryValue(key, name, type, bytes.data(), static_cast<DWORD>(bytes.size()),
                               true);
}

ScopedRegistryValue ScopedRegistryValue::Absent(const std::string& key, const char* name) {
    return ScopedRegistryValue(key, name, REG_NONE, nullptr, 0, false);
}

ScopedRegistryValue::ScopedRegistryValue(const std::string& key, const char* name, DWORD type,
                                         const void* data, DWORD size, bool set)
    : m_active(true), m_key(key), m_name(name) {
    // Has to come before the deletion and the write below, after which the old data could no
    // longer be read.
    m_hadValue = ReadValue(key, name, &m_oldType, &m_oldData);
    if (!set) {
        RegistryKey open = OpenKey(key, KEY_SET_VALUE);
        if (open.IsOpen())
            RegDeleteValueA(open.Get(), name);
        return;
    }
    // Asked before Create makes the whole path. If only "Software" exists, the key "Software\A\B"
    // gives "Software\A".
    m_createdRoot = FirstMissingKey(key);
    RegistryKey created;
    if (created.Create(HKEY_LOCAL_MACHINE, key.c_str()))
        RegSetValueExA(created.Get(), name, 0, type, static_cast<const BYTE*>(data), size);
}

// The source becomes inactive, so that only one of the two objects restores the value.
ScopedRegistryValue::ScopedRegistryValue(ScopedRegistryValue&& other) noexcept
    : m_active(std::exchange(other.m_active, false)), m_key(std::move(other.m_key)),
      m_name(std::move(other.m_name)), m_createdRoot(std::move(other.m_createdRoot)),
      m_hadValue(other.m_hadValue), m_oldType(other.m_oldType),
      m_oldData(std::move(other.m_oldData)) {}

ScopedRegistryValue::~ScopedRegistryValue() {
    if (!m_active)
        return;
    // A created root means that the key was missing before, so there is no old value to write
    // back.
    if (!m_createdRoot.empty()) {
        DeleteRegistryTree(m_createdRoot);
        return;
    }
    RegistryKey open = OpenKey(m_key, KEY_SET_VALUE);
    if (!open.IsOpen())
        return;
    if (m_hadValue)
        RegSetValueExA(open.Get(), m_name.c_str(), 0, m_oldType, m_oldData.data(),
                       static_cast<DWORD>(m_oldData.size()));
    else
        RegDeleteValueA(open.Get(), m_name.c_str());
}

ScopedKeyRemoval::ScopedKeyRemoval(const std::string& key)
    : m_key(key), m_existed(RegistryKeyExists(key)) {}

ScopedKeyRemoval::~ScopedKeyRemoval() {
    if (!m_existed)
        DeleteRegistryTree(m_key);
}

bool RegistryKeyExists(const std::string& key) {
    return OpenKey(key, KEY_READ).IsOpen();
}

void DeleteRegistryTree(const std::string& key) {
    {
        RegistryKey open = OpenKey(key, KEY_READ);
        if (!open.IsOpen())
            return;
        // Names are collected before anything is deleted, because a deletion during the
        // enumeration would shift the indexes and skip keys.
        std::vector<std::string> children;
        char name[256];
        for (DWORD i = 0;; ++i) {
            // Both a capacity and a result, so it is set anew for each call.
            DWORD length = sizeof name;
            if (RegEnumKeyExA(open.Get(), i, name, &length, nullptr, nullptr, nullptr, nullptr) !=
                ERROR_SUCCESS)
                break;
            children.emplace_back(name, length);
        }
        for (const std::string& child : children)
            DeleteRegistryTree(key + "\\" + child);
    }
    // RegDeleteKeyA refuses a key that still has subkeys, hence the children first.
    RegDeleteKeyA(HKEY_LOCAL_MACHINE, key.c_str());
}

std::optional<std::string> ReadRegistryText(const std::string& key, const char* name) {
    DWORD type = 0;
    std::vector<BYTE> data;
    if (!ReadValue(key, name, &type, &data) || type != REG_SZ)
        return std::nullopt;
    std::string text(data.begin(), data.end());
    // Cuts at the first zero byte. Data without one is taken whole, as find then gives npos.
    return text.substr(0, text.find('\0'));
}

std::optional<DWORD> ReadRegistryNumber(const std::string& key, const char* name) {
    DWORD type = 0;
    std::vector<BYTE> data;
    // The size check makes sure that the copy below reads exactly the four bytes of a DWORD.
    if (!ReadValue(key, name, &type, &data) || type != REG_DWORD || data.size() != sizeof(DWORD))
        return std::nullopt;
    DWORD number = 0;
    std::memcpy(&number, data.data(), sizeof number);
    return number;
}
