#include "StagedInstall.h"

#include "BoundedText.h"
#include "FileCalls.h"
#include "OzfNames.h"
#include "OzfWin32.h"

#include <cstring>
#include <memory>
#include <new>

namespace {

constexpr size_t kPath = ozf::kPathCapacity;

struct Item {
    char dest[kPath] = {};
    TemporaryFile staged; // the new file, until it is in place
    TemporaryFile aside;  // the old file, while the new ones go in
    bool placed = false;
};

// The folders an install made, deepest last, so that a failed install can take them away again.
class MadeFolders {
public:
    // Creates every missing folder above path, the deepest last; false when one cannot be made.
    bool MakeFor(const char* path) {
        char folder[kPath];
        if (!CopyText(folder, sizeof folder, path))
            return false;
        char* slash = std::strrchr(folder, '\\');
        if (slash == nullptr)
            return true;
        *slash = '\0';
        DWORD found = GetFileAttributesA(folder);
        if (found != INVALID_FILE_ATTRIBUTES)
            return (found & FILE_ATTRIBUTE_DIRECTORY) != 0;
        if (std::strlen(folder) <= 3) // a drive's root is never made
            return false;
        if (!MakeFor(folder) || m_count == kMost)
            return false;
        if (!files::CreateFolder(folder))
            return false;
        (void)CopyText(m_made[m_count++], kPath, folder); // both kPath: it fits
        return true;
    }
    void RemoveAll() {
        while (m_count > 0)
            files::RemoveFolder(m_made[--m_count]);
    }

private:
    static constexpr size_t kMost = 32;
    char m_made[kMost][kPath] = {};
    size_t m_count = 0;
};

// Puts each new file in place in one rename that replaces the old one, a copy of which is kept
// beside it first; on failure puts every old file back from its copy. Each destination holds
// its old file or its new one, whole, at every moment: a crash part of the way leaves some files
// new and the others old, never one cut or missing (the copies stay under their temporary names).
bool PutAllInPlace(Item* items, unsigned long count) {
    unsigned long i = 0;
    for (; i < count; ++i) {
        Item& item = items[i];
        const DWORD attributes = GetFileAttributesA(item.dest);
        if (attributes != INVALID_FILE_ATTRIBUTES) {
            if (!ozf::MakeTempBeside(item.dest, item.aside) ||
                !files::Copy(item.dest, item.aside.Path()))
                break;
            // A read-only file is replaced all the same; its copy keeps the bit.
            if ((attributes & FILE_ATTRIBUTE_READONLY) &&
                !files::SetAttributes(item.dest,
                                      attributes & ~static_cast<DWORD>(FILE_ATTRIBUTE_READONLY)))
                break;
        }
        if (!item.staged.MoveTo(item.dest, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
            if (attributes != INVALID_FILE_ATTRIBUTES)
                files::SetAttributes(item.dest, attributes);
            break;
        }
        item.placed = true;
    }
    if (i == count)
        return true;
    while (i-- > 0) {
        Item& item = items[i];
        files::SetAttributes(item.dest, FILE_ATTRIBUTE_NORMAL);
        if (item.aside.IsHeld())
            item.aside.MoveTo(item.dest, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
        else
            files::Delete(item.dest);
    }
    return false;
}

} // namespace

bool InstallAllOrNothing(OrvZipFile& zip, const char* folder) {
    unsigned long count = zip.GetNumFiles();
    std::unique_ptr<Item[]> items(new (std::nothrow) Item[count == 0 ? 1 : count]);
    if (!items)
        return false;
    MadeFolders made;
    bool ok = true;
    for (unsigned long i = 0; ok && i < count; ++i) {
        Item& item = items[i];
        const char* name = zip.GetFileName(i);
        ok = name != nullptr && ozf::PlaceInFolder(folder, name, nullptr, item.dest) &&
             made.MakeFor(item.dest) && ozf::MakeTempBeside(item.dest, item.staged) &&
             zip.ExtractFile(name, item.staged.Path());
    }
    ok = ok && PutAllInPlace(items.get(), count);
    if (!ok) {
        items.reset(); // the new files go before the folders they lie in
        made.RemoveAll();
    }
    return ok;
}
