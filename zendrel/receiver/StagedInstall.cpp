#include "StagedInstall.h"

#include "BoundedText.h"
#include "FileCalls.h"
#include "StagedInstallJournal.h"
#include "OzfNames.h"
#include "OzfWin32.h"
#include "TemporaryFile.h"
#include "Win32Owners.h"

#include <cctype>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

namespace {

constexpr size_t kPath = ozf::kPathCapacity;
constexpr const char* kPrefix = "ozf";

// One destination of the put-in-place step, with full paths.
struct Item {
    char dest[kPath] = {};
    char staged[kPath] = {}; // the new file, until it is in place
    char kept[kPath] = {};   // the copy of the old file; empty when there is none
    DWORD attributes = 0;    // the old file's
};

bool Exists(const char* path) {
    return GetFileAttributesA(path) != INVALID_FILE_ATTRIBUTES;
}

// Puts destination back as it was before item's new file came: when the new file is still
// staged the destination never changed but perhaps its read-only bit; else the old file comes
// back from its copy, or the new file goes when there was none. Safe to repeat.
void PutBack(const Item& item) {
    if (item.staged[0] == '\0')
        return; // never staged
    if (Exists(item.staged)) {
        if (item.kept[0] != '\0' && (item.attributes & FILE_ATTRIBUTE_READONLY) &&
            Exists(item.dest))
            files::SetAttributes(item.dest, item.attributes);
        return;
    }
    if (item.kept[0] != '\0') {
        if (!Exists(item.kept))
            return; // already back
        files::SetAttributes(item.dest, FILE_ATTRIBUTE_NORMAL);
        files::Move(item.kept, item.dest, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
    } else if (Exists(item.dest)) {
        files::SetAttributes(item.dest, FILE_ATTRIBUTE_NORMAL);
        files::Delete(item.dest);
    }
}

// Whether every destination holds its old file again (or none, as before).
bool AllBack(const Item* items, unsigned long count) {
    for (unsigned long i = 0; i < count; ++i) {
        const Item& item = items[i];
        if (item.staged[0] != '\0' && !Exists(item.staged) && (item.kept[0] != '\0' ? Exists(item.kept) : Exists(item.dest)))
            return false;
    }
    return true;
}

// The folders an install makes, parents first, so that a failed install can take them away.
class MadeFolders {
public:
    // Notes every missing folder above path, parents first, to be made by MakePlanned; false
    // when one would be a drive's root or a file is in the way.
    bool Plan(const char* path) {
        char folder[kPath];
        if (!CopyText(folder, sizeof folder, path))
            return false;
        char* slash = std::strrchr(folder, '\\');
        if (slash == nullptr)
            return true;
        *slash = '\0';
        for (size_t i = 0; i < m_count; ++i) {
            if (std::strcmp(m_folders[i], folder) == 0)
                return true;
        }
        DWORD found = GetFileAttributesA(folder);
        if (found != INVALID_FILE_ATTRIBUTES)
            return (found & FILE_ATTRIBUTE_DIRECTORY) != 0;
        if (std::strlen(folder) <= 3) // a drive's root is never made
            return false;
        if (!Plan(folder) || m_count == kMost)
            return false;
        (void)CopyText(m_folders[m_count++], kPath, folder); // both kPath: it fits
        return true;
    }
    // Makes the folders planned and not made yet; false at the first that cannot be made.
    bool MakePlanned() {
        for (; m_made < m_count; ++m_made) {
            if (!files::CreateFolder(m_folders[m_made]))
                return false;
        }
        return true;
    }
    size_t Count() const { return m_count; }
    const char* At(size_t i) const { return m_folders[i]; }
    // Removes the folders made, the deepest first (only those left empty go).
    void RemoveAll() {
        while (m_made > 0)
            files::RemoveFolder(m_folders[--m_made]);
        m_count = 0;
    }

private:
    static constexpr size_t kMost = 32;
    char m_folders[kMost][kPath] = {};
    size_t m_count = 0;
    size_t m_made = 0;
};

// path below root (which ends in a backslash), as the journal names it.
const char* Below(const char* root, const char* path) {
    const size_t length = std::strlen(root);
    return std::strncmp(path, root, length) == 0 ? path + length : nullptr;
}

// The journal text of an install: its folders and its items.
// The folders from firstFolder on lie below root; those before it (root and its parents, made
// before the staging folder could be) are not the journal's.
std::unique_ptr<char[]> MakeJournal(const char* root, const char* staging, const Item* items,
                                    unsigned long count, const MadeFolders& made,
                                    size_t firstFolder, size_t* size) {
    const size_t capacity = 64 + made.Count() * (kPath + 4) + count * (3 * kPath + 16);
    std::unique_ptr<char[]> text(new (std::nothrow) char[capacity]);
    if (!text)
        return nullptr;
    StagedJournalWriter writer(text.get(), capacity);
    for (size_t i = firstFolder; i < made.Count(); ++i) {
        const char* folder = Below(root, made.At(i));
        if (folder == nullptr || !writer.AddFolder(folder))
            return nullptr;
    }
    for (unsigned long i = 0; i < count; ++i) {
        const char* dest = Below(root, items[i].dest);
        const char* staged = Below(staging, items[i].staged);
        const char* kept = items[i].kept[0] == '\0' ? "" : Below(staging, items[i].kept);
        if (dest == nullptr || staged == nullptr || kept == nullptr ||
            !writer.AddFile(dest, staged, kept, items[i].attributes))
            return nullptr;
    }
    if (!writer.Finish())
        return nullptr;
    *size = writer.Size();
    return text;
}

// Puts each new file in place in one rename that replaces the old one, a copy of which is kept
// in the staging folder first; on failure puts every old file back from its copy.
bool PutAllInPlace(const Item* items, unsigned long count) {
    unsigned long i = 0;
    for (; i < count; ++i) {
        const Item& item = items[i];
        if (item.kept[0] != '\0') {
            if (!files::Copy(item.dest, item.kept))
                break;
            // A read-only file is replaced all the same; its copy keeps the bit.
            if ((item.attributes & FILE_ATTRIBUTE_READONLY) &&
                !files::SetAttributes(item.dest, item.attributes &
                                                     ~static_cast<DWORD>(FILE_ATTRIBUTE_READONLY)))
                break;
        }
        if (!files::Move(item.staged, item.dest,
                         MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
            break;
    }
    if (i == count)
        return true;
    for (unsigned long k = i + 1; k-- > 0;)
        PutBack(items[k]);
    return false;
}

// The staging folder's journal, made at once and held open, unshared, for the install's whole
// run, so that no other run takes the folder for one a crash left.
FileHandle CreateJournal(const char* staging) {
    char path[kPath];
    if (!CopyText(path, sizeof path, staging) ||
        !AppendText(path, sizeof path, kStagedJournalFileName))
        return FileHandle();
    return FileHandle(files::Create(path, GENERIC_WRITE, 0, CREATE_NEW, FILE_ATTRIBUTE_NORMAL));
}

bool Stage(OrvZipFile& zip, const char* folder, const char* staging, Item* items,
           unsigned long count, MadeFolders& made) {
    for (unsigned long i = 0; i < count; ++i) {
        Item& item = items[i];
        const char* name = zip.GetFileName(i);
        if (name == nullptr || !ozf::PlaceInFolder(folder, name, nullptr, item.dest) ||
            Below(folder, item.dest) == nullptr || !made.Plan(item.dest) ||
            !files::CreateTempName(staging, kPrefix, item.staged) ||
            !zip.ExtractFile(name, item.staged))
            return false;
    }
    // The old files' copies are named now, so that the journal can name them.
    for (unsigned long i = 0; i < count; ++i) {
        Item& item = items[i];
        item.attributes = GetFileAttributesA(item.dest);
        if (item.attributes == INVALID_FILE_ATTRIBUTES)
            item.attributes = 0;
        else if (!files::CreateTempName(staging, kPrefix, item.kept))
            return false;
    }
    return true;
}

// One staging folder a run before left in root: its journal read and what it says done.
void Recover(const char* root, const char* staging) {
    TemporaryFolder owner;
    if (!owner.Adopt(staging))
        return;
    char path[kPath];
    if (!CopyText(path, sizeof path, staging) ||
        !AppendText(path, sizeof path, kStagedJournalFileName)) {
        owner.Keep();
        return;
    }
    FileHandle file(files::Create(path, GENERIC_READ, 0, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL));
    if (!file.IsValid()) {
        // Held by a run that is still installing: not ours to touch. Missing: the crash came
        // before anything was written, and the folder goes.
        if (GetLastError() == ERROR_SHARING_VIOLATION)
            owner.Keep();
        return;
    }
    std::vector<uint8_t> bytes;
    if (!files::ReadWhole(file.Get(), kStagedJournalSizeLimit, bytes)) {
        owner.Keep(); // too long for a journal of ours, or unread: it may yet be needed
        return;
    }
    file.Close();
    const size_t size = bytes.size();
    // A journal cut while it was written: nothing had taken its place yet.
    StagedJournalReader reader(bytes.data(), size);
    if (!reader.IsWhole())
        return;

    unsigned long count = 0, folders = 0;
    StagedJournalEntry entry;
    {
        StagedJournalReader counter(bytes.data(), size);
        while (counter.Next(&entry))
            ++(entry.kind == StagedJournalEntryKind::File ? count : folders);
    }
    // Folders keep their paths in dest.
    std::unique_ptr<Item[]> items(new (std::nothrow) Item[count + folders + 1]);
    if (!items) {
        owner.Keep();
        return;
    }
    Item* made = items.get() + count;
    unsigned long placed = 0, madeCount = 0;
    bool allIn = true;
    while (reader.Next(&entry)) {
        Item& item =
            entry.kind == StagedJournalEntryKind::File ? items[placed++] : made[madeCount++];
        bool fits = CopyText(item.dest, kPath, root) && AppendText(item.dest, kPath, entry.path);
        if (entry.kind == StagedJournalEntryKind::File) {
            fits = fits && CopyText(item.staged, kPath, staging) &&
                   AppendText(item.staged, kPath, entry.staged) &&
                   (entry.kept[0] == '\0' || (CopyText(item.kept, kPath, staging) &&
                                              AppendText(item.kept, kPath, entry.kept)));
            item.attributes = entry.attributes;
            allIn = allIn && !Exists(item.staged);
        }
        if (!fits) {
            owner.Keep(); // not a journal of ours
            return;
        }
    }
    if (allIn)
        return; // every new file is in: the new set stays
    for (unsigned long k = placed; k-- > 0;)
        PutBack(items[k]);
    if (!AllBack(items.get(), placed)) {
        owner.Keep(); // an old file's copy is still needed: the next run tries again
        return;
    }
    owner.Delete(); // the staging folder first: the folders go once they are empty
    for (unsigned long k = madeCount; k-- > 0;)
        files::RemoveFolder(made[k].dest);
}

// The name TemporaryFolder gives a staging folder: "ozf", 8 hex digits, ".tmp".
bool IsStagingFolderName(const char* name) {
    if (std::strlen(name) != 15 || _strnicmp(name, kPrefix, 3) != 0 ||
        _stricmp(name + 11, ".tmp") != 0)
        return false;
    for (int i = 3; i < 11; ++i) {
        if (!std::isxdigit(static_cast<unsigned char>(name[i])))
            return false;
    }
    return true;
}

} // namespace

bool InstallAllOrNothing(OrvZipFile& zip, const char* folder) {
    unsigned long count = zip.GetNumFiles();
    std::unique_ptr<Item[]> items(new (std::nothrow) Item[count == 0 ? 1 : count]);
    if (!items)
        return false;
    MadeFolders made;
    // The staging folder lies in the kind's folder, which is made first when it is missing.
    if (!made.Plan(folder) || !made.MakePlanned()) {
        made.RemoveAll();
        return false;
    }
    const size_t firstFolder = made.Count();
    TemporaryFolder staging;
    FileHandle journal;
    if (staging.Create(folder, kPrefix))
        journal = CreateJournal(staging.Path());
    bool ok = journal.IsValid() && Stage(zip, folder, staging.Path(), items.get(), count, made);
    size_t size = 0;
    std::unique_ptr<char[]> text;
    if (ok)
        text = MakeJournal(folder, staging.Path(), items.get(), count, made, firstFolder, &size);
    // Nothing takes its place before the journal is written whole.
    const bool written = ok && text && files::WriteWhole(journal.Get(), text.get(), size) &&
                         files::Flush(journal.Get());
    ok = written && made.MakePlanned() && PutAllInPlace(items.get(), count);
    journal.Close();
    if (!ok && written && !AllBack(items.get(), count)) {
        staging.Keep(); // an old file's copy is still needed: the next run puts it back
        return false;
    }
    staging.Delete(); // the journal and the old files' copies first, then the folders
    if (!ok)
        made.RemoveAll();
    return ok;
}

void RecoverUnfinishedInstalls(const char* folder) {
    char pattern[kPath];
    if (folder == nullptr || !CopyText(pattern, sizeof pattern, folder) ||
        !AppendText(pattern, sizeof pattern, "ozf*.tmp"))
        return;
    WIN32_FIND_DATAA data;
    FindHandle find(FindFirstFileA(pattern, &data));
    if (!find.IsValid())
        return;
    do {
        char staging[kPath];
        if ((data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) &&
            IsStagingFolderName(data.cFileName) &&
            CopyText(staging, sizeof staging, folder) &&
            AppendText(staging, sizeof staging, data.cFileName) &&
            AppendText(staging, sizeof staging, "\\"))
            Recover(folder, staging);
    } while (FindNextFileA(find.Get(), &data));
}
