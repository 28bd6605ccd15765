/*
 * Turns the ids, names and folders of an installation into an ordered list of registry values plus
 * one log entry, as data that a caller can carry out. ListRegistrationSteps fills the caller's
 * array from the front, the product's part before the receiver's, and leaves out a part whose
 * texts are missing. SetStep copies the texts into each step, so the working buffers can be used
 * again. A text that had to be cut clears a flag, which ends up in the fits member of the steps
 * built from it.
 */
#include "RegistryEntries.h"

#include "BoundedText.h"
#include "BuildSettings.h"
#include "LogEntries.h"

namespace {

// whole: whether key and data, as the caller made them, were not cut.
void SetStep(RegistrationStep* step, const char* key, const char* name, const char* data,
             const char* keysSection, const char* itemsSection, bool whole = true) {
    step->isLogEntry = false;
    // The &= form runs every copy even after one has failed, so each text field of the step is
    // written.
    whole &= CopyText(step->key, sizeof step->key, key);
    whole &= CopyText(step->name, sizeof step->name, name);
    whole &= CopyText(step->data, sizeof step->data, data);
    whole &= CopyText(step->keysSection, sizeof step->keysSection, keysSection);
    whole &= CopyText(step->itemsSection, sizeof step->itemsSection, itemsSection);
    step->fits = whole;
}

// Null and the empty string both count as missing.
bool Filled(const char* text) {
    return text != nullptr && text[0] != '\0';
}

} // namespace

void ListSetupKeySteps(const char* id, const char* folder, const char* fullName,
                       const char* keysSection, const char* itemsSection,
                       RegistrationStep steps[2]) {
    char directory[260];
    // The trailing backslash is removed from a copy, so the caller's folder text stays as it was.
    bool whole = CopyText(directory, sizeof directory, folder);
    RemoveTrailingBackslash(directory);
    char key[260];
    whole &= JoinPath(registry::kSetupRoot, id, key, sizeof key);
    SetStep(&steps[0], key, registry::kSetupDirectoryValue, directory, keysSection, itemsSection,
            whole);
    // The flag covers the folder too, so a folder that was cut also marks the full name's step as
    // not fitting.
    SetStep(&steps[1], key, registry::kSetupFullNameValue, fullName, keysSection, itemsSection,
            whole);
}

size_t ListRegistrationSteps(const RegistrationInput& input, RegistrationStep* steps) {
    size_t count = 0;
    char uninstaller[260];
    bool uninstallerWhole = CopyText(uninstaller, sizeof uninstaller, "\"") &&
                            AppendText(uninstaller, sizeof uninstaller, input.productFolder);
    // The opening quote is already in place here. "C:\Games" and "C:\Games\" give the same
    // command, since the folder's own backslash goes before one is added.
    RemoveTrailingBackslash(uninstaller);
    uninstallerWhole = uninstallerWhole && AppendText(uninstaller, sizeof uninstaller, "\\") &&
                       AppendText(uninstaller, sizeof uninstaller, kUninstallerProgram) &&
                       AppendText(uninstaller, sizeof uninstaller, "\"");

    char keys[128];
    char items[128];
    char key[260];
    if (Filled(input.productId) && Filled(input.productFullName)) {
        bool sectionsWhole =
            FormatSectionName(input.productId, kRegistryKeysWord, keys, sizeof keys) &&
            FormatSectionName(input.productId, kRegistryItemsWord, items, sizeof items);
        ListSetupKeySteps(input.productId, input.productFolder, input.productFullName, keys,
                          items, &steps[count]);
        // ListSetupKeySteps can't tell that a section name was cut before it was passed in, so
        // that result is added to its two steps here.
        steps[count].fits &= sectionsWhole;
        steps[count + 1].fits &= sectionsWhole;
        count += 2;
        bool keyWhole = JoinPath(registry::kUninstallRoot, input.productId, key, sizeof key);
        SetStep(&steps[count++], key, registry::kUninstallDisplayNameValue, input.productId, keys,
                items, sectionsWhole && keyWhole);
        // Only this step of the product's part depends on the uninstaller's path, so a path that
        // is too long leaves the display name's step usable.
        SetStep(&steps[count++], key, registry::kUninstallStringValue, uninstaller, keys, items,
                sectionsWhole && keyWhole && uninstallerWhole);
    }
    if (Filled(input.receiverId) && Filled(input.displayName)) {
        bool sectionsWhole =
            FormatSectionName(input.receiverId, kRegistryKeysWord, keys, sizeof keys) &&
            FormatSectionName(input.receiverId, kRegistryItemsWord, items, sizeof items);
        ListSetupKeySteps(input.receiverId, input.receiverFolder, input.displayName, keys, items,
                          &steps[count]);
        steps[count].fits &= sectionsWhole;
        steps[count + 1].fits &= sectionsWhole;
        count += 2;
        RegistrationStep* dependents = &steps[count++];
        SetStep(dependents, "", input.receiverId, "", kDependentsSection, "");
        // Set after SetStep, which resets the flag to false.
        dependents->isLogEntry = true;
        char command[260];
        bool commandWhole = uninstallerWhole && CopyText(command, sizeof command, uninstaller) &&
                            AppendText(command, sizeof command, " ") &&
                            AppendText(command, sizeof command, kProductIdSwitch) &&
                            AppendText(command, sizeof command, input.receiverId);
        // The receiver's uninstall key is named by the display name, the product's by its id.
        bool keyWhole = JoinPath(registry::kUninstallRoot, input.displayName, key, sizeof key);
        SetStep(&steps[count++], key, registry::kUninstallDisplayNameValue, input.displayName, keys,
                items, sectionsWhole && keyWhole);
        SetStep(&steps[count++], key, registry::kUninstallStringValue, command, keys, items,
                sectionsWhole && keyWhole && commandWhole);
    }
    // At most 4 product steps and 5 receiver steps, which is the 9 of kMaxRegistrationSteps.
    return count;
}
