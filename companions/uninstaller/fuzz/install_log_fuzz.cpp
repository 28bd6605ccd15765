// libFuzzer target: the install log reader and the removal plan on any bytes. Besides not
// crashing, every entry must be bounded and every planned step must pass the product's checks.
#include "InstallLog.h"
#include "InstallLogJournal.h"
#include "RemovalPlan.h"
#include "RemovalRules.h"

#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

void Check(bool condition) {
    if (!condition)
        std::abort();
}

// Normalises by keeping the text: the checks must hold on whatever the log says.
std::string Keep(const std::string& path) { return path; }

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const char* text = reinterpret_cast<const char*>(data);
    // The bytes as a log, with the same bytes as the journal of an unfinished installation.
    InstallLog log = ParseInstallLog(text, size);
    const InstallLog journal = ParseInstallLogJournal(text, size);
    Check(journal.entries.size() <= log.entries.size());
    MergeInstallLogJournal(log, journal);
    Check(log.entries.size() <= kMaxLogEntries);
    for (const LogEntry& entry : log.entries) {
        Check(!entry.key.empty() && entry.key.size() <= kMaxLogKey);
        Check(entry.value.size() <= kMaxLogValue);
        Check(entry.key.find('\0') == std::string::npos);
    }
    const ProductScope scope = MakeProductScope("Trazzle", "Zendrel", "Trazzle for Gorvath",
                                                {"C:\\Orv\\Trazzle", "C:\\Games\\Gorvath\\Orv"});
    for (RemovalMode mode : {RemovalMode::WholeProduct, RemovalMode::ReceiverOnly}) {
        const RemovalPlan plan =
            PlanRemoval(log, mode, "Trazzle", "Zendrel", "C:\\Games\\Gorvath\\Orv", scope, Keep);
        for (const PlannedStep& step : plan.files)
            Check(MayRemoveFile(scope, step.target));
        for (const PlannedStep& step : plan.commands)
            Check(MayRemoveFile(scope, step.target));
        for (const PlannedStep& step : plan.folders)
            Check(MayRemoveFolder(scope, step.target) && !IsRootPath(step.target));
        for (const PlannedStep& step : plan.keys)
            Check(MayRemoveKey(scope, step.target));
        for (const PlannedStep& step : plan.values)
            Check(MayRemoveValue(scope, step.target));
        for (size_t i = 1; i < plan.folders.size(); ++i)
            Check(PathDepth(plan.folders[i - 1].target) >= PathDepth(plan.folders[i].target));
        for (size_t i = 1; i < plan.keys.size(); ++i)
            Check(PathDepth(plan.keys[i - 1].target) >= PathDepth(plan.keys[i].target));
    }
    return 0;
}
