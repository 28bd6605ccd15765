// The install log "TrazzleInstall.inf" in the product folder: written by the installer, read by
// the uninstaller. Its file name, its sections and the forms of their entries. Free of
// windows.h.
#pragma once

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
