// The staged install's journal, of Zendrel's put-in-place step: written and flushed before the
// first new file takes its place, it names every folder the install makes and, for each
// destination, its new file waiting in the install's staging folder and the copy of its old file
// kept there, so that the next run can put an install that a crash cut short back as it was.
//
// The text, in lines ended by CR LF:
//   "ozf install journal 1"                          the header
//   "D <folder>"                                     a folder the install makes, parents first
//   "F <attributes> <staged>|<kept>|<destination>"   attributes: the old file's, 8 hex digits;
//                                                    kept is empty when there was no old file
//   "E"                                              the end: nothing follows
// Folders and destinations are relative to the install's folder; staged and kept are file
// names in the staging folder. A journal without its end line was cut while it was written,
// before anything took its place.
// Free of windows.h.
#pragma once

#include <cstddef>
#include <cstdint>

// A name in the journal holds 259 characters and its terminator.
constexpr size_t kStagedJournalNameCapacity = 260;
// No journal is read beyond this size.
constexpr size_t kStagedJournalSizeLimit = 4u << 20;
// The journal's file name in the staging folder.
extern const char kStagedJournalFileName[];

enum class StagedJournalEntryKind { Folder, File };

struct StagedJournalEntry {
    StagedJournalEntryKind kind = StagedJournalEntryKind::Folder;
    uint32_t attributes = 0;                      // File: the old file's attributes
    char path[kStagedJournalNameCapacity] = {};   // the folder, or the file's destination
    char staged[kStagedJournalNameCapacity] = {}; // File: the new file in the staging folder
    char kept[kStagedJournalNameCapacity] = {};   // File: the old file's copy there; empty: none
};

// Writes a journal into a buffer of the caller's. Each Add is false, and writes nothing, when a
// name is not one a journal can hold (empty, too long, a control character or '|', a path that
// is absolute or climbs with "..", a staging name with a folder in it) or the buffer is full.
class StagedJournalWriter {
public:
    StagedJournalWriter(char* buffer, size_t capacity);
    bool AddFolder(const char* folder);
    bool AddFile(const char* destination, const char* staged, const char* kept,
                 uint32_t attributes);
    // Ends the journal; false when the end line does not fit. Nothing can be added afterwards.
    bool Finish();
    // The length written so far; the journal is whole once Finish succeeded.
    size_t Size() const { return m_size; }

private:
    bool Append(const char* text, size_t length);

    char* m_buffer;
    size_t m_capacity;
    size_t m_size = 0;
    bool m_good;
    bool m_finished = false;
};

// Reads a journal from its bytes. Whole when the header, every line and the end line are as
// written above and nothing follows the end line; only a whole journal yields entries.
class StagedJournalReader {
public:
    StagedJournalReader(const uint8_t* bytes, size_t size);
    bool IsWhole() const { return m_whole; }
    // The next entry, in the order written; false after the last one, or for a journal that is
    // not whole.
    bool Next(StagedJournalEntry* entry);

private:
    const uint8_t* m_bytes;
    size_t m_size;
    size_t m_at = 0;
    bool m_whole = false;
};
