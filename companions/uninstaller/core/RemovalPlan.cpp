/*
 * Sorts the entries of an install log into the steps of a removal plan without touching the disk
 * or the registry itself. Each entry is classified by its section, left out if the mode does not
 * select it, and then checked against the product scope; what passes becomes a step and what does
 * not is listed as refused with a reason. Steps carry the entry's index, which ties them back to
 * the log. At the end keys and folders are ordered so that contents come before their containers.
 */
#include "RemovalPlan.h"

#include "BoundedText.h"
#include "InstallLogLayout.h"

#include <algorithm>

namespace {

LogKind KindOf(const std::string& section, const std::string& id) {
    static const struct {
        const char* word;
        LogKind kind;
    } kinds[] = {
        {kDirsWord, LogKind::Dirs},
        {kFilesWord, LogKind::Files},
        {kRegistryKeysWord, LogKind::RegistryKeys},
        {kRegistryItemsWord, LogKind::RegistryItems},
    };
    // An empty id matches no section, so a missing id cannot claim entries.
    if (id.empty())
        return LogKind::Other;
    for (const auto& k : kinds) {
        const std::string name = id + " " + k.word;
        if (EqualsNoCase(section.c_str(), name.c_str()))
            return k.kind;
    }
    return LogKind::Other;
}

// Shared sections are not selected in either mode; Planner::Entry deals with them before it asks
// here.
bool IsSelected(RemovalMode mode, LogOwner owner) {
    if (mode == RemovalMode::ReceiverOnly)
        return owner == LogOwner::Receiver;
    return owner == LogOwner::Product || owner == LogOwner::Receiver || owner == LogOwner::Unknown;
}

bool StartsWithNoCase(const std::string& text, const std::string& prefix) {
    return text.size() >= prefix.size() &&
           EqualsNoCaseN(text.c_str(), prefix.c_str(), prefix.size());
}

// The arguments of an uninstall command whose value is its program, a blank and the arguments
// (the program may stand in double quotes). False when the value starts with another program.
bool CommandArguments(const std::string& program, const std::string& value, std::string* args) {
    std::string rest;
    if (StartsWithNoCase(value, program))
        rest = value.substr(program.size());
    else if (StartsWithNoCase(value, "\"" + program + "\""))
        rest = value.substr(program.size() + 2);
    else
        return false;
    // The program's name must end here: with the program "C:\P\a.exe", the value "C:\P\a.exe2 -x"
    // leaves "2 -x" and is rejected, while "C:\P\a.exe -x" gives the arguments "-x".
    if (!rest.empty() && rest[0] != ' ' && rest[0] != '\t')
        return false;
    const size_t first = rest.find_first_not_of(" \t");
    *args = first == std::string::npos ? std::string() : rest.substr(first);
    return true;
}

// Builds one plan. It keeps references to its arguments, which must outlive it, and Run moves the
// plan out, so an instance serves for a single run.
class Planner {
public:
    Planner(const InstallLog& log, RemovalMode mode, const std::string& productId,
            const std::string& receiverId, const std::string& receiverFolder,
            const ProductScope& scope, const PathNormaliser& normalise)
        : m_log(log), m_mode(mode), m_productId(productId), m_receiverId(receiverId),
          m_receiverFolder(receiverFolder), m_scope(scope), m_normalise(normalise) {}

    RemovalPlan Run() {
        for (size_t i = 0; i < m_log.entries.size(); ++i)
            Entry(i, m_log.entries[i]);
        SortDeepestFirst(m_plan.keys);
        SortDeepestFirst(m_plan.folders);
        return std::move(m_plan);
    }

private:
    void Entry(size_t index, const LogEntry& entry) {
        const SectionKind section = ClassifySection(entry.section, m_productId, m_receiverId);
        switch (section.kind) {
        case LogKind::UninstallCommand:
            Command(index, entry);
            return;
        case LogKind::Dependents:
            // A dependents entry names nothing to remove, so only its index is noted. When just
            // the receiver goes, the entries of other dependents must stay.
            if (m_mode == RemovalMode::WholeProduct ||
                EqualsNoCase(entry.key.c_str(), m_receiverId.c_str()))
                m_plan.bookkeeping.push_back(index);
            return;
        case LogKind::Other:
            return;
        default:
            break;
        }
        // Entries of the other owner are passed over silently, before the length check, so that a
        // receiver-only run does not list the product's entries as refused.
        if (!IsSelected(m_mode, section.owner))
            return;
        if (entry.overlong) {
            Refuse(index, RefusalReason::Unreadable);
            return;
        }
        switch (section.kind) {
        case LogKind::Files:
        case LogKind::Dirs: {
            // The step keeps the normalised path, so the path that was checked is also the one
            // that is removed.
            const std::string path = m_normalise(entry.key);
            const bool isFile = section.kind == LogKind::Files;
            if (path.empty())
                Refuse(index, RefusalReason::Unreadable);
            else if (isFile ? !MayRemoveFile(m_scope, path) : !MayRemoveFolder(m_scope, path))
                Refuse(index, RefusalReason::OutsideFolders);
            else
                (isFile ? m_plan.files : m_plan.folders).push_back({index, path, {}});
            return;
        }
        case LogKind::RegistryKeys:
            if (MayRemoveKey(m_scope, entry.key))
                m_plan.keys.push_back({index, entry.key, {}});
            else
                Refuse(index, RefusalReason::OutsideKeys);
            return;
        case LogKind::RegistryItems:
            if (MayRemoveValue(m_scope, entry.key))
                m_plan.values.push_back({index, entry.key, {}});
            else
                Refuse(index, RefusalReason::OutsideKeys);
            return;
        default:
            return;
        }
    }

    void Command(size_t index, const LogEntry& entry) {
        const std::string program = entry.overlong ? std::string() : m_normalise(entry.key);
        // A program that cannot be read cannot be shown to be the receiver's, so here it is
        // skipped; in a whole run it goes on and is refused as unreadable.
        if (m_mode == RemovalMode::ReceiverOnly &&
            (program.empty() || !IsInsideFolder(program, m_receiverFolder)))
            return; // not the receiver's command
        if (entry.fromJournal) {
            // The installer starts its install commands only once its log is written: an
            // installation that left its journal never ran them, there is nothing to undo.
            m_plan.bookkeeping.push_back(index);
            return;
        }
        std::string arguments;
        if (program.empty())
            Refuse(index, RefusalReason::Unreadable);
        else if (!CommandArguments(entry.key, entry.value, &arguments))
            Refuse(index, RefusalReason::Malformed);
        else if (!MayRemoveFile(m_scope, program))
            Refuse(index, RefusalReason::OutsideFolders);
        else {
            switch (CommandHandlingOf(m_scope, program, arguments)) {
            case CommandHandling::RemoveRegistrations:
                m_plan.commands.push_back({index, program, arguments});
                break;
            case CommandHandling::Start:
                m_plan.programs.push_back({index, program, arguments});
                break;
            case CommandHandling::NotRun:
                m_plan.notRun.push_back({index, program, arguments});
                break;
            case CommandHandling::Refused:
                Refuse(index, RefusalReason::Malformed);
                break;
            }
        }
    }

    void Refuse(size_t index, RefusalReason reason) {
        const LogEntry& entry = m_log.entries[index];
        std::string what = entry.key;
        // For a command the whole command line is listed, as it says more than the program's path;
        // without a value the key has to do.
        if (ClassifySection(entry.section, m_productId, m_receiverId).kind ==
                LogKind::UninstallCommand &&
            !entry.value.empty())
            what = entry.value;
        m_plan.refused.push_back({index, what, reason});
    }

    const InstallLog& m_log;
    RemovalMode m_mode;
    const std::string& m_productId;
    const std::string& m_receiverId;
    const std::string& m_receiverFolder;
    const ProductScope& m_scope;
    const PathNormaliser& m_normalise;
    RemovalPlan m_plan;
};

} // namespace

SectionKind ClassifySection(const std::string& section, const std::string& productId,
                            const std::string& receiverId) {
    if (EqualsNoCase(section.c_str(), kUninstallCommandSection))
        return {LogOwner::Shared, LogKind::UninstallCommand};
    if (EqualsNoCase(section.c_str(), kDependentsSection))
        return {LogOwner::Shared, LogKind::Dependents};
    // The receiver first: with equal ids its sections are the receiver's.
    if (const LogKind kind = KindOf(section, receiverId); kind != LogKind::Other)
        return {LogOwner::Receiver, kind};
    if (const LogKind kind = KindOf(section, productId); kind != LogKind::Other)
        return {LogOwner::Product, kind};
    if (const LogKind kind = KindOf(section, kUnknownSectionPrefix); kind != LogKind::Other)
        return {LogOwner::Unknown, kind};
    return {};
}

void SortDeepestFirst(std::vector<PlannedStep>& steps) {
    // Reversing first and then sorting stably puts later entries first among those of equal depth.
    // Logged as C:\P, C:\P\a, C:\P\b, the folders come out as C:\P\b, C:\P\a, C:\P. Parents must
    // come last because a folder that is not empty is left in place.
    std::reverse(steps.begin(), steps.end());
    std::stable_sort(steps.begin(), steps.end(), [](const PlannedStep& a, const PlannedStep& b) {
        return PathDepth(a.target) > PathDepth(b.target);
    });
}

RemovalPlan PlanRemoval(const InstallLog& log, RemovalMode mode, const std::string& productId,
                        const std::string& receiverId, const std::string& receiverFolder,
                        const ProductScope& scope, const PathNormaliser& normalise) {
    return Planner(log, mode, productId, receiverId, receiverFolder, scope, normalise).Run();
}
