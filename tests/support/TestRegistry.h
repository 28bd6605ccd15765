// Registry values below HKEY_LOCAL_MACHINE that a test sets for its run, and reading back what a
// program wrote. Whatever a test writes is put back when its guard goes.
#pragma once

#include <windows.h>

#include <optional>
#include <string>
#include <vector>

// Sets one value for the life of the object. When it goes the value is put back as it was (the
// old data, or no value), and keys that had to be created for it are deleted again, the topmost
// of them with everything below it.
class ScopedRegistryValue {
public:
    static ScopedRegistryValue Text(const std::string& key, const char* name,
                                    const std::string& text);
    static ScopedRegistryValue Number(const std::string& key, const char* name, DWORD number);
    // Stores bytes as they are under type, for values that a program must bound itself (a
    // REG_SZ without its terminator).
    static ScopedRegistryValue Bytes(const std::string& key, const char* name, DWORD type,
                                     const std::string& bytes);
    // Removes the value for the life of the object.
    static ScopedRegistryValue Absent(const std::string& key, const char* name);

    ~ScopedRegistryValue();
    ScopedRegistryValue(ScopedRegistryValue&& other) noexcept;
    ScopedRegistryValue(const ScopedRegistryValue&) = delete;
    ScopedRegistryValue& operator=(const ScopedRegistryValue&) = delete;
    ScopedRegistryValue& operator=(ScopedRegistryValue&&) = delete;

private:
    ScopedRegistryValue(const std::string& key, const char* name, DWORD type, const void* data,
                        DWORD size, bool set);

    bool m_active = false;
    std::string m_key;
    std::string m_name;
    std::string m_createdRoot; // topmost key made for the value; empty when all were there
    bool m_hadValue = false;
    DWORD m_oldType = 0;
    std::vector<BYTE> m_oldData;
};

// Deletes, when it goes, the key and everything below it unless the key was there already when
// the guard was made. For keys that the program under test creates.
class ScopedKeyRemoval {
public:
    explicit ScopedKeyRemoval(const std::string& key);
    ~ScopedKeyRemoval();
    ScopedKeyRemoval(const ScopedKeyRemoval&) = delete;
    ScopedKeyRemoval& operator=(const ScopedKeyRemoval&) = delete;

private:
    std::string m_key;
    bool m_existed;
};

bool RegistryKeyExists(const std::string& key);
// Deletes key and every key below it.
void DeleteRegistryTree(const std::string& key);
// A REG_SZ value, bounded to what was stored; none when missing or of another type.
std::optional<std::string> ReadRegistryText(const std::string& key, const char* name);
// A REG_DWORD value; none when missing or of another type.
std::optional<DWORD> ReadRegistryNumber(const std::string& key, const char* name);
