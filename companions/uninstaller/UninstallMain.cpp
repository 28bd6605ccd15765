// TrazzleUninstall.exe: removes what the installer recorded in its install log. Started by the
// product's two uninstall entries: without arguments it removes the whole product, with
// "-productid=" and the receiver's id only the receiver. "-silent" asks and shows nothing.

#include "BoundedText.h"
#include "InstallLogLayout.h"
#include "ProductIds.h"
#include "RegistryLayout.h"
#include "SelfRemoval.h"
#include "SetupKeys.h"
#include "UninstallArgs.h"
#include "Uninstaller.h"

#include <windows.h>

#include <string>

namespace {

constexpr int kExitDone = 0;
constexpr int kExitNotDone = 1;
constexpr const char* kUninstallerCaption = "Trazzle for Gorvath Uninstall";

// The folder of id's setup key; empty when it is missing or was cut: a cut folder would name
// another one.
std::string SetupFolder(const char* id) {
    char folder[MAX_PATH];
    return ReadSetupDirectory(id, folder, sizeof folder) ? folder : std::string();
}

// The text of value name of key; empty when it is missing or was cut.
std::string MachineText(const char* key, const char* name) {
    char text[MAX_PATH];
    return ReadMachineString(key, name, text, sizeof text) ? text : std::string();
}

int ShowBox(const UninstallArgs& args, const std::string& text, UINT type) {
    if (args.silent)
        return IDYES;
    return MessageBoxA(nullptr, text.c_str(), kUninstallerCaption, type | MB_SETFOREGROUND);
}

std::string FolderOf(const std::string& path) {
    const size_t slash = path.rfind('\\');
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

std::string OwnFile() {
    char path[MAX_PATH];
    const DWORD length = GetModuleFileNameA(nullptr, path, sizeof path);
    if (length == 0 || length >= sizeof path)
        return std::string();
    return NormalisePath(path);
}

int Uninstall(const UninstallArgs& args) {
    UninstallSetting setting;
    std::string what = kSetupDisplayName;
    if (args.productId.empty() || EqualsNoCase(args.productId.c_str(), kProductId)) {
        setting.mode = RemovalMode::WholeProduct;
    } else if (EqualsNoCase(args.productId.c_str(), kReceiverId)) {
        setting.mode = RemovalMode::ReceiverOnly;
        what = std::string(kReceiverId) + ", the receiver of " + kSetupDisplayName + ",";
    } else {
        ShowBox(args, "\"" + args.productId + "\" is not a part of " + kSetupDisplayName +
                          ". Nothing was removed.", MB_OK | MB_ICONSTOP);
        return kExitNotDone;
    }
    setting.ownFile = OwnFile();
    // Where the product lives is what its setup keys say; without them the uninstaller's own
    // folder, where the installer put it.
    std::string productFolder = SetupFolder(kProductId);
    if (productFolder.empty())
        productFolder = FolderOf(setting.ownFile);
    setting.productFolder = NormalisePath(productFolder);
    setting.receiverFolder = NormalisePath(SetupFolder(kReceiverId));
    setting.logPath = NormalisePath(setting.productFolder + "\\" + kInstallLogName);
    setting.journalPath = setting.logPath.empty() ? std::string()
                                                   : setting.logPath + kInstallJournalSuffix;

    // An installation that did not finish left its journal, and a log only when there was one
    // before it.
    InstallLog log;
    InstallLog journal;
    const bool haveJournal =
        !setting.productFolder.empty() && ReadInstallLogJournalFile(setting.journalPath, &journal);
    const bool haveLog = !setting.productFolder.empty() &&
                         (ReadInstallLog(setting.logPath, &log) ||
                          (haveJournal && NothingAt(setting.logPath)));
    if (haveJournal && setting.receiverFolder.empty()) {
        // It stopped before the receiver's setup key was written: the receiver is where the
        // installer puts it by default, below the game's folder.
        std::string game = SetupFolder(registry::kGameKey);
        if (game.empty())
            game = MachineText(registry::kGameKey, registry::kGamePathValue);
        setting.receiverFolder = NormalisePath(ReceiverFolderOfGame(game));
    }
    const bool unfinished = haveLog && haveJournal && MergeInstallLogJournal(log, journal) > 0;
    if (!haveLog) {
        ShowBox(args, std::string(kSetupDisplayName) + " cannot be removed: its install log \"" +
                          setting.productFolder + "\\" + kInstallLogName +
                          "\" is missing or cannot be read. Nothing was removed.",
                MB_OK | MB_ICONSTOP);
        return kExitNotDone;
    }
    const std::string question =
        setting.mode == RemovalMode::WholeProduct
            ? std::string("Do you want to remove ") + kSetupDisplayName +
                  " and all of its parts from this computer?"
            : std::string("Do you want to remove ") + kReceiverId + ", the receiver of " +
                  kSetupDisplayName + ", from this computer?";
    if (ShowBox(args, question, MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2) != IDYES)
        return kExitNotDone;

    const ProductScope scope = MakeProductScope(kProductId, kReceiverId, kSetupDisplayName,
                                                {setting.productFolder, setting.receiverFolder});
    const RemovalPlan plan = PlanRemoval(log, setting.mode, kProductId, kReceiverId,
                                         setting.receiverFolder, scope, NormalisePath);
    Uninstaller uninstaller(setting, log, scope);
    RemovalOutcome outcome = uninstaller.Run(plan);
    outcome.unfinishedInstallation = unfinished;
    if (log.droppedEntries != 0)
        outcome.failed.push_back(std::to_string(log.droppedEntries) +
                                 " entries of the install log beyond the first " +
                                 std::to_string(kMaxLogEntries) + " (not read)");
    const int exitCode = ExitCodeOf(outcome);
    ShowBox(args, FormatFinalMessage(outcome, what),
            MB_OK | (exitCode == 0 ? MB_ICONINFORMATION : MB_ICONWARNING));
    if (!uninstaller.MovedOwnFile().empty())
        StartCleanupCopy(uninstaller.MovedOwnFile());
    return exitCode;
}

} // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR commandLine, int)
{
    const UninstallArgs args = ParseUninstallArgs(commandLine);
    if (args.refused) {
        ShowBox(args, "The command line holds a value longer than " +
                          std::to_string(kMaxArgumentValue) +
                          " characters. Nothing was removed.",
                MB_OK | MB_ICONSTOP);
        return kExitNotDone;
    }
    if (!args.cleanupPath.empty()) {
        RunCleanup(args.cleanupPath, args.waitHandle);
        return kExitDone;
    }
    return Uninstall(args);
}
