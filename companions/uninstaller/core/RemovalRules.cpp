/*
 * Decides, from text alone, whether a path, key, value or command named by a log belongs to the
 * product. MakeProductScope builds the lists of folders, keys and command programs, and the
 * functions after it test one target against them, refusing what matches nothing. They rest on the
 * prefix tests IsInsideFolder and IsKeyWithin, which match only whole levels. Paths must arrive
 * already normalised, since ".." levels in them are not resolved here.
 */
#include "RemovalRules.h"

#include "BoundedText.h"
#include "ProductIds.h"
#include "RegistryLayout.h"

namespace {

bool HasPrefixNoCase(const std::string& text, const std::string& prefix) {
    return text.size() >= prefix.size() &&
           EqualsNoCaseN(text.c_str(), prefix.c_str(), prefix.size());
}

} // namespace

bool IsInsideFolder(const std::string& path, const std::string& folder) {
    if (folder.empty() || path.size() <= folder.size() || !HasPrefixNoCase(path, folder))
        return false;
    if (folder.back() == '\\') // a root such as "C:\"
        return true;
    // The boundary must be a backslash: with folder C:\App, the path C:\AppData\x has D at index 6
    // and is outside. A bare trailing backslash, as in C:\App\, names the folder itself and is
    // outside too.
    return path[folder.size()] == '\\' && path.size() > folder.size() + 1;
}

bool IsFolderOrInside(const std::string& path, const std::string& folder) {
    if (folder.empty())
        return false;
    return EqualsNoCase(path.c_str(), folder.c_str()) || IsInsideFolder(path, folder);
}

bool IsRootPath(const std::string& path) {
    if (path.size() <= 3 && path.size() >= 2 && path[1] == ':')
        return path.size() == 2 || path[2] == '\\';
    if (path.size() >= 2 && path[0] == '\\' && path[1] == '\\') {
        // \\server\share is a root; anything deeper is not.
        size_t levels = 0;
        for (size_t i = 2; i < path.size(); ++i)
            if (path[i] == '\\' && i + 1 < path.size())
                ++levels;
        return levels <= 1;
    }
    return path.empty() || path == "\\";
}

bool IsPlainKeyPath(const std::string& key) {
    if (key.empty() || key.size() > 255 || key.front() == '\\' || key.back() == '\\')
        return false;
    size_t levelStart = 0;
    // The loop runs one step past the last character so that the final level, which no backslash
    // ends, is checked as well.
    for (size_t i = 0; i <= key.size(); ++i) {
        // Without the cast, bytes from 0x80 up would be negative where char is signed and be
        // refused as control characters.
        if (i < key.size() && static_cast<unsigned char>(key[i]) < 0x20)
            return false;
        if (i == key.size() || key[i] == '\\') {
            const std::string level = key.substr(levelStart, i - levelStart);
            if (level.empty() || level == "." || level == "..")
                return false;
            levelStart = i + 1;
        }
    }
    return true;
}

bool IsKeyWithin(const std::string& key, const std::string& scope) {
    if (scope.empty() || !HasPrefixNoCase(key, scope))
        return false;
    return key.size() == scope.size() || (key[scope.size()] == '\\' && key.size() > scope.size() + 1);
}

ProductScope MakeProductScope(const std::string& productId, const std::string& receiverId,
                              const std::string& displayName,
                              const std::vector<std::string>& folders) {
    ProductScope scope;
    for (const std::string& folder : folders)
        if (!folder.empty() && !IsRootPath(folder))
            scope.folders.push_back(folder);
    // Only the first folder can become productFolder. If it is empty or a root the field stays
    // empty, IsInsideFolder then matches nothing, and CommandHandlingOf never answers Start.
    if (!folders.empty() && !folders[0].empty() && !IsRootPath(folders[0]))
        scope.productFolder = folders[0];
    scope.commandPrograms = {kReceiverProgram, kDownloaderProgram};
    scope.commandArgument = kUnregisterArgument;
    const std::string setupRoot = std::string(registry::kSetupRoot) + "\\";
    const std::string uninstallRoot = std::string(registry::kUninstallRoot) + "\\";
    if (!productId.empty()) {
        scope.keys.push_back(setupRoot + productId);
        scope.keys.push_back(uninstallRoot + productId);
    }
    if (!receiverId.empty())
        scope.keys.push_back(setupRoot + receiverId);
    if (!displayName.empty())
        scope.keys.push_back(uninstallRoot + displayName);
    // MayRemoveKey compares these for equality, so lying below one of them gives a key no
    // permission.
    scope.parentKeys = {registry::kSetupRoot, registry::kVendorKey};
    return scope;
}

bool MayRemoveFile(const ProductScope& scope, const std::string& path) {
    for (const std::string& folder : scope.folders)
        if (IsInsideFolder(path, folder))
            return true;
    return false;
}

bool MayRemoveFolder(const ProductScope& scope, const std::string& path) {
    for (const std::string& folder : scope.folders) {
        if (IsFolderOrInside(path, folder))
            return true;
        const size_t slash = folder.rfind('\\');
        // With folder C:\Games\Orv the last backslash is at 8, the length of C:\Games, so that
        // parent matches. For C:\Orv the parent would be C:, which the root test keeps out.
        if (slash != std::string::npos && slash == path.size() &&
            EqualsNoCaseN(folder.c_str(), path.c_str(), slash) && !IsRootPath(path))
            return true;
    }
    return false;
}

bool MayCarryOutCommand(const ProductScope& scope, const std::string& program,
                        const std::string& arguments) {
    // Arguments are compared as one whole text, so an extra word or blank makes the command fail
    // here.
    if (!MayRemoveFile(scope, program) ||
        !EqualsNoCase(arguments.c_str(), scope.commandArgument.c_str()))
        return false;
    const size_t slash = program.rfind('\\');
    const std::string name = slash == std::string::npos ? program : program.substr(slash + 1);
    for (const std::string& allowed : scope.commandPrograms)
        if (EqualsNoCase(name.c_str(), allowed.c_str()))
            return true;
    return false;
}

CommandHandling CommandHandlingOf(const ProductScope& scope, const std::string& program,
                                  const std::string& arguments) {
    if (MayCarryOutCommand(scope, program, arguments))
        return CommandHandling::RemoveRegistrations;
    const size_t slash = program.rfind('\\');
    const std::string name = slash == std::string::npos ? program : program.substr(slash + 1);
    // The full match was already handled above, so a known name here comes with other arguments or
    // lies outside the folders. It must be refused before the folder tests, which could otherwise
    // answer Start.
    for (const std::string& known : scope.commandPrograms)
        if (EqualsNoCase(name.c_str(), known.c_str()))
            return CommandHandling::Refused;
    if (!IsInsideFolder(program, scope.productFolder))
        return CommandHandling::NotRun;
    // A receiver folder given inside the product folder is still the receiver's.
    for (const std::string& folder : scope.folders)
        if (!EqualsNoCase(folder.c_str(), scope.productFolder.c_str()) &&
            IsFolderOrInside(program, folder))
            return CommandHandling::NotRun;
    return CommandHandling::Start;
}

bool MayRemoveKey(const ProductScope& scope, const std::string& key) {
    if (!IsPlainKeyPath(key))
        return false;
    for (const std::string& allowed : scope.keys)
        if (IsKeyWithin(key, allowed))
            return true;
    for (const std::string& parent : scope.parentKeys)
        if (EqualsNoCase(key.c_str(), parent.c_str()))
            return true;
    return false;
}

bool SplitValueItem(const std::string& item, std::string* key, std::string* name) {
    const size_t slash = item.rfind('\\');
    if (slash == std::string::npos || slash == 0 || slash + 1 == item.size())
        return false;
    *key = item.substr(0, slash);
    *name = item.substr(slash + 1);
    return true;
}

bool MayRemoveValue(const ProductScope& scope, const std::string& item) {
    std::string key, name;
    if (!SplitValueItem(item, &key, &name) || !IsPlainKeyPath(key))
        return false;
    for (const std::string& allowed : scope.keys)
        if (IsKeyWithin(key, allowed))
            return true;
    return false;
}

size_t PathDepth(const std::string& path) {
    size_t depth = path.empty() ? 0 : 1;
    for (size_t i = 0; i + 1 < path.size(); ++i)
        if (path[i] == '\\')
            ++depth;
    return depth;
}
