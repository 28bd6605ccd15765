// The install log "TrazzleInstall.inf" in the product folder: written by the installer, read by
// the uninstaller. Its file name, its sections and the forms of their entries. Free of
// windows.h.
#pragma once

#include <cstddef>

constexpr const char* kInstallLogName = "TrazzleInstall.inf";

// Entries "program path=program path, a blank and its arguments": what the uninstaller runs
// before it removes anything.
constexpr const char* kUninstallCommandSection = "Uninstall Command Line";
// Entries "receiver id=" (empty value): the receiver installed with the product.
constexpr const char* kDependentsSection = "Dependents";

// Every other section belongs to one owner: its prefix (the product's id, the receiver's id, or
// kUnknownSectionPrefix for a member without a folder tag), a blank and one of the words below.
// Their entries are "what=" with an empty value.
constexpr const char* kUnknownSectionPrefix = "Unknown";
constexpr const char* kDirsWord = "Dirs";                    // a folder the installation made
constexpr const char* kFilesWord = "Files";                  // a file it wrote
constexpr const char* kRegistryKeysWord = "Registry Keys";   // a key path it made
constexpr const char* kRegistryItemsWord = "Registry Items"; // "key path\value name" it wrote

// The install journal: while Quillop installs, every entry of the install log goes first to a
// journal beside the log, appended with one write and flushed before the folder, file, key or
// command that it names is made; the log itself is written once at the end and the journal
// removed. A journal that is still there names what an installation that did not finish may
// have left behind.
//
// Each entry is written in the log's own form, a section line followed by the entry's line:
//     [section]\r\n
//     key=value\r\n
// so that the log's reader reads a journal as it reads a log, one entry per section line. An
// append cut short by a crash leaves a last line without its line end: that is not an entry.

// Appended to the log's path to name its journal ("TrazzleInstall.inf.journal").
constexpr const char* kInstallJournalSuffix = ".journal";

// The journal's path for the log at logPath, into path (capacity cap). False (path empty) when
// it does not fit.
bool JournalPathOf(const char* logPath, char* path, size_t cap);

// Writes one entry in the journal's form into out (capacity cap) and returns its length (no
// terminator is counted). 0, out untouched, when it does not fit or when the section, key or
// value holds a line end (it could not be read back as one entry).
size_t FormatJournalEntry(const char* section, const char* key, const char* value, char* out,
                          size_t cap);

// The length of the journal's whole lines: size up to and including its last line end (CR or
// LF). What follows is an append that did not finish.
size_t CompleteJournalLength(const char* data, size_t size);
