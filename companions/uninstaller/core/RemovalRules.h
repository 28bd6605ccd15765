// What the uninstaller may touch: files and folders inside the product's folders, registry keys
// among the product's setup keys and uninstall entries. Paths are compared as the Win32 layer
// normalised them (full, long names, backslashes), ignoring the case of ASCII letters, and
// folder prefixes only at a backslash. Free of windows.h.
#pragma once

#include <string>
#include <vector>

// True when path lies inside folder (below it, not the folder itself).
bool IsInsideFolder(const std::string& path, const std::string& folder);
// True when path is folder itself or lies inside it.
bool IsFolderOrInside(const std::string& path, const std::string& folder);
// True for "C:", "C:\" and "\\server\share" forms: a root that is never removed.
bool IsRootPath(const std::string& path);

// A registry path below HKEY_LOCAL_MACHINE that names one key plainly: not empty, at most 255
// characters, no leading, trailing or doubled backslash, no "." or ".." level, no control
// characters.
bool IsPlainKeyPath(const std::string& key);
// True when key is scope or lies below it (ignoring case).
bool IsKeyWithin(const std::string& key, const std::string& scope);

// The folders and keys of one product that a log may name.
struct ProductScope {
    std::vector<std::string> folders;      // product and receiver folder, normalised; may be empty
    // The product folder (the first folder given), which only administrators can write: the
    // one folder whose programs an uninstall command may start. Empty when none was given.
    std::string productFolder;
    std::vector<std::string> keys;         // setup keys and uninstall entries: removed with all below
    std::vector<std::string> parentKeys;   // levels above the setup keys: removed only when empty
    // The uninstall commands whose registrations the uninstaller removes itself: one of these
    // programs (by file name) inside the folders, with exactly this argument. Those programs are
    // never started (see CommandHandlingOf).
    std::vector<std::string> commandPrograms;
    std::string commandArgument;
};

// The keys of this build: the setup keys of product and receiver, their two uninstall entries
// (the receiver's named by the display name), and the setup root's levels below "Software"; the
// folders that are not roots (a drive as product folder would put the whole drive in reach);
// the uninstall commands that the installer's payload logs. folders: the product folder first.
ProductScope MakeProductScope(const std::string& productId, const std::string& receiverId,
                              const std::string& displayName,
                              const std::vector<std::string>& folders);

// A file (or the program of an uninstall command) may go when it lies inside one of the folders.
bool MayRemoveFile(const ProductScope& scope, const std::string& path);
// A folder may go (when empty) when it is one of the folders, lies inside one, or is the folder
// right above one and not a root.
bool MayRemoveFolder(const ProductScope& scope, const std::string& path);
// An uninstall command may be carried out when its program lies inside one of the folders, is
// one of the scope's command programs and its arguments are the scope's command argument (letter
// case ignored).
bool MayCarryOutCommand(const ProductScope& scope, const std::string& program,
                        const std::string& arguments);
// What the uninstaller does with an uninstall command whose program lies inside the folders.
enum class CommandHandling {
    RemoveRegistrations, // one of the command programs with the command argument
    Start,               // any other program inside the product folder (and no other folder)
    NotRun,              // any other program elsewhere: the game's folder may be writable by
                         // players, so what lies there now is not started
    Refused,             // one of the command programs with another argument
};
CommandHandling CommandHandlingOf(const ProductScope& scope, const std::string& program,
                                  const std::string& arguments);
// A key may go (when empty) when it is plain and one of the keys or below one, or a parent key.
bool MayRemoveKey(const ProductScope& scope, const std::string& key);

// Splits "key path\value name" at its last backslash. False when there is none or either part
// is empty.
bool SplitValueItem(const std::string& item, std::string* key, std::string* name);
// A value may go when its key is plain and one of the keys or below one (not a parent key).
bool MayRemoveValue(const ProductScope& scope, const std::string& item);

// Number of levels of a path or key ("C:\A\B" has 3), for deepest-first order.
size_t PathDepth(const std::string& path);
