/*
 * Checks how a parsed log becomes a removal plan. Plan parses the text, builds the scope from the
 * two folders below and calls PlanRemoval with TestNormalise, so paths are worked out from text
 * alone and need not exist on the machine. The tests then look at which list of the plan an entry
 * lands in, in what order, and with which reason it is refused. The figures for whole-product and
 * receiver-only plans are tied to kSampleLog.
 */
#include "RemovalPlan.h"
#include "SampleLog.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

// The log texts further down spell out these two folders as literals, so a change here has to be
// made there as well.
const std::string kProductFolder = "C:\\Program Files\\Orv\\Trazzle";
const std::string kReceiverFolder = "C:\\Games\\Gorvath\\Orv";

// Stands in for the Win32 normalisation: forward slashes and ".." levels, nothing else.
std::string TestNormalise(const std::string& path) {
    // The word "unnormalisable" lets a refusal case ask for the empty result, which the planner
    // takes as a path it cannot read.
    if (path.empty() || path == "unnormalisable")
        return std::string();
    std::string s = path;
    std::replace(s.begin(), s.end(), '/', '\\');
    std::vector<std::string> levels;
    size_t start = 0;
    // The loop runs one step past the last character, so that the final level, which has no
    // backslash after it, is stored too.
    for (size_t i = 0; i <= s.size(); ++i) {
        if (i == s.size() || s[i] == '\\') {
            const std::string level = s.substr(start, i - start);
            if (level == "..") {
                // The first level, such as "C:", is kept however many ".." follow. "C:\Program
                // Files\Orv\Trazzle\..\..\..\Windows\win.ini" drops three levels, is left with
                // "C:" and becomes "C:\Windows\win.ini".
                if (levels.size() > 1)
                    levels.pop_back();
            } else if (!level.empty() && level != ".") {
                // Empty levels are skipped, so doubled and trailing backslashes disappear. The two
                // leading ones of a network path would go as well, which makes this function fit
                // for drive paths only.
                levels.push_back(level);
            }
            start = i + 1;
        }
    }
    std::string out;
    for (const std::string& level : levels)
        out += (out.empty() ? "" : "\\") + level;
    return out;
}

// The one static log is replaced by each call. A test that holds two plans can look up entries
// only for the later one, though the index numbers in the earlier plan can still be compared.
RemovalPlan Plan(const std::string& text, RemovalMode mode) {
    static InstallLog log; // the plan refers to entries by index: keep the log for the test
    log = ParseInstallLog(text.data(), text.size());
    const ProductScope scope = MakeProductScope("Trazzle", "Zendrel", "Trazzle for Gorvath",
                                                {kProductFolder, kReceiverFolder});
    return PlanRemoval(log, mode, "Trazzle", "Zendrel", kReceiverFolder, scope, TestNormalise);
}

// Reduces the steps to their targets, so that one comparison covers count, content and order.
std::vector<std::string> Targets(const std::vector<PlannedStep>& steps) {
    std::vector<std::string> targets;
    for (const PlannedStep& step : steps)
        targets.push_back(step.target);
    return targets;
}

TEST(RemovalPlan, WholeProductTakesEverySectionInOrder) {
    const RemovalPlan plan = Plan(kSampleLog, RemovalMode::WholeProduct);
    EXPECT_TRUE(plan.refused.empty());
    ASSERT_EQ(plan.commands.size(), 2u);
    EXPECT_EQ(plan.commands[0].target, kReceiverFolder + "\\Zendrel.exe");
    EXPECT_EQ(plan.commands[0].arguments, "-unregister");
    EXPECT_EQ(plan.commands[1].target, kProductFolder + "\\OrvDL.exe");
    EXPECT_EQ(Targets(plan.files),
              (std::vector<std::string>{kProductFolder + "\\TrazzleInstall.inf",
                                        kProductFolder + "\\TrazzleUninstall.exe",
                                        kProductFolder + "\\Orvfftp.dll",
                                        kProductFolder + "\\OrvDL.exe",
                                        kProductFolder + "\\readme.txt",
                                        kReceiverFolder + "\\Zendrel.exe"}));
    EXPECT_EQ(plan.values.size(), 8u);
    // Deepest first; at equal depth the later logged first.
    EXPECT_EQ(Targets(plan.keys),
              (std::vector<std::string>{
                  "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Trazzle for Gorvath",
                  "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Trazzle",
                  "Software\\Quenlar\\Setup\\Zendrel", "Software\\Quenlar\\Setup\\Trazzle",
                  "Software\\Quenlar\\Setup", "Software\\Quenlar"}));
    // The receiver and product folders both have four levels, so the order of logging decides
    // between them; "C:\Program Files\Orv" has three and comes last.
    EXPECT_EQ(Targets(plan.folders),
              (std::vector<std::string>{kReceiverFolder, kProductFolder, "C:\\Program Files\\Orv"}));
    EXPECT_EQ(plan.bookkeeping.size(), 1u);
}

TEST(RemovalPlan, ReceiverOnlyTakesTheReceiversPart) {
    const RemovalPlan plan = Plan(kSampleLog, RemovalMode::ReceiverOnly);
    EXPECT_TRUE(plan.refused.empty());
    ASSERT_EQ(plan.commands.size(), 1u);
    EXPECT_EQ(plan.commands[0].target, kReceiverFolder + "\\Zendrel.exe");
    EXPECT_EQ(Targets(plan.files), (std::vector<std::string>{kReceiverFolder + "\\Zendrel.exe"}));
    EXPECT_EQ(Targets(plan.folders), (std::vector<std::string>{kReceiverFolder}));
    // The shared parents "Software\Quenlar\Setup" and "Software\Quenlar" are absent here, since
    // the product that stays installed still has its own key under them.
    EXPECT_EQ(Targets(plan.keys),
              (std::vector<std::string>{
                  "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Trazzle for Gorvath",
                  "Software\\Quenlar\\Setup\\Zendrel"}));
    EXPECT_EQ(plan.values.size(), 4u);
    // The backslash after "Trazzle" matters: without it the search would also match the receiver's
    // own key, "Uninstall\Trazzle for Gorvath".
    for (const PlannedStep& value : plan.values)
        EXPECT_EQ(value.target.find("Uninstall\\Trazzle\\"), std::string::npos) << value.target;
    ASSERT_EQ(plan.bookkeeping.size(), 1u);
}

TEST(RemovalPlan, ReceiverOnlyLeavesOtherDependents) {
    // Bookkeeping holds entry indexes: 0 is "Zendrel" and 1 is "Other". Removing the receiver
    // alone takes index 0 and leaves the other dependent recorded; removing the whole product
    // takes both.
    const RemovalPlan plan = Plan("[Dependents]\r\nZendrel=\r\nOther=\r\n", RemovalMode::ReceiverOnly);
    EXPECT_EQ(plan.bookkeeping, (std::vector<size_t>{0}));
    EXPECT_EQ(Plan("[Dependents]\r\nZendrel=\r\nOther=\r\n", RemovalMode::WholeProduct).bookkeeping,
              (std::vector<size_t>{0, 1}));
}

struct RefusalCase {
    const char* label;
    const char* log;
    RefusalReason reason;
};

// Each log holds a single entry, so one refusal accounts for the whole text. For commands the
// reason tells two faults apart: OutsideFolders when the program named by the key lies elsewhere,
// Malformed when the key is acceptable but the command does not run exactly that program.
// "OrvDL.exe.bat" starts with the key's text, yet no blank or end follows it, so a plain prefix
// comparison would not do.
const RefusalCase kRefusals[] = {
    {"file outside", "[Trazzle Files]\r\nC:\\Windows\\win.ini=\r\n", RefusalReason::OutsideFolders},
    {"'..' out of the product folder",
     "[Trazzle Files]\r\nC:\\Program Files\\Orv\\Trazzle\\..\\..\\..\\Windows\\win.ini=\r\n",
     RefusalReason::OutsideFolders},
    {"forward slashes out of it",
     "[Zendrel Files]\r\nC:/Games/Gorvath/Orv/../skins/red.bmp=\r\n", RefusalReason::OutsideFolders},
    {"folder outside", "[Trazzle Dirs]\r\nC:\\Windows\\Temp=\r\n", RefusalReason::OutsideFolders},
    {"unknown section file outside", "[Unknown Files]\r\nreadme.txt=\r\n",
     RefusalReason::OutsideFolders},
    {"unnormalisable path", "[Trazzle Files]\r\nunnormalisable=\r\n", RefusalReason::Unreadable},
    {"key outside", "[Trazzle Registry Keys]\r\nSoftware\\Microsoft\\Windows=\r\n",
     RefusalReason::OutsideKeys},
    {"value outside",
     "[Zendrel Registry Items]\r\nSoftware\\Microsoft\\Windows\\CurrentVersion\\Run\\x=\r\n",
     RefusalReason::OutsideKeys},
    {"command outside", "[Uninstall Command Line]\r\nC:\\Windows\\system32\\cmd.exe="
                        "C:\\Windows\\system32\\cmd.exe /c del C:\\x\r\n",
     RefusalReason::OutsideFolders},
    {"command running another program",
     "[Uninstall Command Line]\r\nC:\\Program Files\\Orv\\Trazzle\\OrvDL.exe="
     "C:\\Windows\\system32\\cmd.exe /c del C:\\x\r\n",
     RefusalReason::Malformed},
    {"command glued to its program",
     "[Uninstall Command Line]\r\nC:\\Program Files\\Orv\\Trazzle\\OrvDL.exe="
     "C:\\Program Files\\Orv\\Trazzle\\OrvDL.exe.bat\r\n",
     RefusalReason::Malformed},
};

TEST(RemovalPlan, RefusesWhatLiesOutsideTheProduct) {
    for (const RefusalCase& c : kRefusals) {
        SCOPED_TRACE(c.label);
        const RemovalPlan plan = Plan(c.log, RemovalMode::WholeProduct);
        ASSERT_EQ(plan.refused.size(), 1u);
        EXPECT_EQ(plan.refused[0].reason, c.reason);
        // A refused entry must not also show up as a step, or it would be reported as left alone
        // and removed all the same.
        EXPECT_TRUE(plan.commands.empty());
        EXPECT_TRUE(plan.files.empty());
        EXPECT_TRUE(plan.folders.empty());
        EXPECT_TRUE(plan.keys.empty());
        EXPECT_TRUE(plan.values.empty());
    }
}

TEST(RemovalPlan, OverlongEntriesAreRefused) {
    // The name lies inside the product folder and TestNormalise has no length limit, so neither of
    // these causes the refusal. A name that was cut to fit could point to a different file, which
    // is why it must not be acted on.
    const std::string longName = kProductFolder + "\\" + std::string(300, 'a') + ".dll";
    const RemovalPlan plan = Plan("[Trazzle Files]\r\n" + longName + "=\r\n", RemovalMode::WholeProduct);
    ASSERT_EQ(plan.refused.size(), 1u);
    EXPECT_EQ(plan.refused[0].reason, RefusalReason::Unreadable);
    EXPECT_TRUE(plan.files.empty());
}

TEST(RemovalPlan, ForeignSectionsAreLeftAlone) {
    // The same file under "Trazzle Files" is refused, but a section that belongs to neither
    // program is skipped without a refusal. This matters to the user, because a refusal turns the
    // exit code to 1.
    const RemovalPlan plan = Plan("[Other Files]\r\nC:\\Windows\\win.ini=\r\n[Settings]\r\nx=1\r\n",
                                  RemovalMode::WholeProduct);
    EXPECT_TRUE(plan.refused.empty());
    EXPECT_TRUE(plan.files.empty());
}

TEST(RemovalPlan, CommandArgumentsAndQuotedProgram) {
    const RemovalPlan plan =
        Plan("[Uninstall Command Line]\r\nC:\\Program Files\\Orv\\Trazzle\\OrvDL.exe="
             "\"C:\\Program Files\\Orv\\Trazzle\\OrvDL.exe\"   -unregister\r\n"
             "C:\\Games\\Gorvath\\Orv\\Zendrel.exe=c:\\games\\gorvath\\orv\\zendrel.exe -unregister\r\n"
             // Only the command the installer logs runs: other arguments are refused.
             "C:\\Games\\Gorvath\\Orv\\Zendrel.exe=C:\\Games\\Gorvath\\Orv\\Zendrel.exe -unregister -x\r\n",
             RemovalMode::WholeProduct);
    ASSERT_EQ(plan.commands.size(), 2u);
    // The quotes and the three blanks before the argument are gone, since arguments are compared
    // as a whole with "-unregister".
    EXPECT_EQ(plan.commands[0].arguments, "-unregister");
    EXPECT_EQ(plan.commands[1].arguments, "-unregister");
    ASSERT_EQ(plan.refused.size(), 1u);
    EXPECT_EQ(plan.refused[0].reason, RefusalReason::Malformed);
}

// Two tools with the same name and argument differ only in their folder. The one in the product
// folder goes to programs, the one in the receiver folder to notRun, and neither counts as refused
// or joins the known commands in plan.commands.
TEST(RemovalPlan, OtherCommandsAreStartedOnlyFromTheProductFolder) {
    const RemovalPlan plan =
        Plan("[Uninstall Command Line]\r\n"
             "C:\\Games\\Gorvath\\Orv\\Tool.exe=C:\\Games\\Gorvath\\Orv\\Tool.exe -remove\r\n"
             "C:\\Program Files\\Orv\\Trazzle\\Tool.exe="
             "\"C:\\Program Files\\Orv\\Trazzle\\Tool.exe\" -remove\r\n",
             RemovalMode::WholeProduct);
    EXPECT_TRUE(plan.refused.empty());
    EXPECT_TRUE(plan.commands.empty());
    ASSERT_EQ(plan.programs.size(), 1u);
    EXPECT_EQ(plan.programs[0].target, kProductFolder + "\\Tool.exe");
    EXPECT_EQ(plan.programs[0].arguments, "-remove");
    ASSERT_EQ(plan.notRun.size(), 1u);
    EXPECT_EQ(plan.notRun[0].target, kReceiverFolder + "\\Tool.exe");
}

// Apart from case the name has to match exactly: two blanks in "Trazzle  Dirs" or a missing kind
// in "Trazzle" give Other, and such a section is then ignored.
TEST(RemovalPlan, ClassifiesSectionsIgnoringCase) {
    const struct {
        const char* section;
        LogOwner owner;
        LogKind kind;
    } cases[] = {
        {"Trazzle Dirs", LogOwner::Product, LogKind::Dirs},
        {"zendrel files", LogOwner::Receiver, LogKind::Files},
        {"Unknown Files", LogOwner::Unknown, LogKind::Files},
        {"TRAZZLE REGISTRY KEYS", LogOwner::Product, LogKind::RegistryKeys},
        {"Zendrel Registry Items", LogOwner::Receiver, LogKind::RegistryItems},
        {"uninstall command line", LogOwner::Shared, LogKind::UninstallCommand},
        {"Dependents", LogOwner::Shared, LogKind::Dependents},
        {"Trazzle  Dirs", LogOwner::Other, LogKind::Other},
        {"Trazzle", LogOwner::Other, LogKind::Other},
        {"", LogOwner::Other, LogKind::Other},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.section);
        const SectionKind kind = ClassifySection(c.section, "Trazzle", "Zendrel");
        EXPECT_EQ(kind.owner, c.owner);
        EXPECT_EQ(kind.kind, c.kind);
    }
}

} // namespace
