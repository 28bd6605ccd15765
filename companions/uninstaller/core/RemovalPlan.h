// The choice of what one run removes, taken from the install log's entries: which sections a
// product id selects, which entries the product's scope refuses, and the order of the work
// (commands, files, values, keys deepest first, folders deepest first). Free of windows.h.
#pragma once

#include "InstallLog.h"
#include "RemovalRules.h"

#include <functional>
#include <string>
#include <vector>

enum class RemovalMode {
    WholeProduct, // no "-productid=": every section of the log
    ReceiverOnly, // "-productid=" with the receiver's id
};

// What a log section holds.
enum class LogKind { Dirs, Files, RegistryKeys, RegistryItems, UninstallCommand, Dependents, Other };
// Whose it is, by the prefix of its name.
enum class LogOwner { Product, Receiver, Unknown, Shared, Other };

struct SectionKind {
    LogOwner owner = LogOwner::Other;
    LogKind kind = LogKind::Other;
};

// Classifies a section name (ignoring case): "<id> Dirs", "<id> Files", "<id> Registry Keys",
// "<id> Registry Items" with the product's id, the receiver's id or "Unknown"; "Uninstall Command
// Line" and "Dependents" are shared.
SectionKind ClassifySection(const std::string& section, const std::string& productId,
                            const std::string& receiverId);

// One step of the work, naming the log entry it comes from.
struct PlannedStep {
    size_t entry = 0;      // index into the log's entries
    std::string target;    // normalised path, registry key or "key\value"
    std::string arguments; // for a command: the text after its program
};

enum class RefusalReason {
    Unreadable,    // overlong, or a path that could not be normalised
    OutsideFolders,
    OutsideKeys,
    Malformed,     // an uninstall command that does not start with its program, or is not one
                   // that the installer logs
};

struct RefusedEntry {
    size_t entry = 0;
    std::string what; // the entry's text as logged
    RefusalReason reason = RefusalReason::Unreadable;
};

struct RemovalPlan {
    std::vector<PlannedStep> commands; // in log order: registrations removed by the uninstaller
    std::vector<PlannedStep> programs; // in log order: programs in the product folder to start
    std::vector<PlannedStep> notRun;   // in log order: commands listed as not run
    std::vector<PlannedStep> files;    // in log order
    std::vector<PlannedStep> values;   // in log order
    std::vector<PlannedStep> keys;     // deepest first
    std::vector<PlannedStep> folders;  // deepest first
    std::vector<size_t> bookkeeping;   // selected entries with nothing to remove (Dependents)
    std::vector<RefusedEntry> refused; // in log order
};

// Turns a logged path into its normalised form; empty when it cannot be normalised.
using PathNormaliser = std::function<std::string(const std::string&)>;

// Chooses and orders the work for mode. The receiver-only run takes the receiver's sections,
// the uninstall commands whose program lies in the receiver folder (receiverFolder, normalised)
// and the "Dependents" entry of the receiver; the whole run takes every section of the product,
// the receiver and "Unknown", every uninstall command and every "Dependents" entry. An uninstall
// command that only a journal names is not run: its install command never was.
RemovalPlan PlanRemoval(const InstallLog& log, RemovalMode mode, const std::string& productId,
                        const std::string& receiverId, const std::string& receiverFolder,
                        const ProductScope& scope, const PathNormaliser& normalise);

// Sorts steps deepest target first; steps of equal depth keep the reverse of their log order,
// so that a level logged after its parent goes before it.
void SortDeepestFirst(std::vector<PlannedStep>& steps);
