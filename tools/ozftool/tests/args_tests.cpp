/*
 * Checks the command line parser and its helpers, mostly from tables of word lists. Parse puts a
 * program name in front of the words, as a real argv has it, and keeps the verdict, the arguments
 * and the error text together for the tests to compare. Accepted lines are compared field by
 * field, refused ones by a part of their message. The last tests call the offset, stored name and
 * help functions directly, where buffer limits and untouched outputs matter.
 */
#include "ToolArgs.h"

#include "OzfNames.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace ozftool;

namespace {

struct Parsed {
    bool ok;
    Arguments args;
    std::string error;
};

Parsed Parse(const std::vector<std::string>& words) {
    std::vector<const char*> argv{"ozftool"};
    for (const std::string& w : words)
        argv.push_back(w.c_str());
    Parsed p;
    char error[kErrorCapacity];
    p.ok = ParseArguments(static_cast<int>(argv.size()), argv.data(), &p.args, error);
    p.error = error;
    return p;
}

// A null becomes a visible word, so that an operand left out and an empty one compare as
// different, and two texts compare by content and not by address.
std::string Text(const char* s) {
    return s ? s : "(null)";
}

// One command line and the fields it must yield. With auto the offset stays 0, since the parser
// has no file in which to look the position up.
struct AcceptedCase {
    const char* label;
    std::vector<std::string> words;
    Command command;
    const char* archive;
    const char* dir;
    OffsetKind offsetKind;
    uint32_t offset;
    // create and add: path=name pairs ("a.txt=" for a default name); remove: the names
    std::vector<std::string> operands;
};

// An option may stand before or after the archive. A --name holds for the next file alone: of
// x.txt, y.txt and z.txt only y.txt gets one, and its forward slash is kept at this stage. After
// -- a word that starts with dashes is a file. create may go without files, which add may not (see
// kRefused).
const AcceptedCase kAccepted[] = {
    {"list", {"list", "a.ozf"}, Command::List, "a.ozf", nullptr, OffsetKind::None, 0, {}},
    {"list with decimal offset after",
     {"list", "a.ozf", "--offset", "4096"},
     Command::List,
     "a.ozf",
     nullptr,
     OffsetKind::Value,
     4096,
     {}},
    {"list with offset before",
     {"list", "--offset", "auto", "x.exe"},
     Command::List,
     "x.exe",
     nullptr,
     OffsetKind::Auto,
     0,
     {}},
    {"extract to folder, hex offset",
     {"extract", "a.ozf", "out", "--offset", "0x1F00"},
     Command::Extract,
     "a.ozf",
     "out",
     OffsetKind::Value,
     0x1F00,
     {}},
    {"extract to current folder",
     {"extract", "a.ozf"},
     Command::Extract,
     "a.ozf",
     nullptr,
     OffsetKind::None,
     0,
     {}},
    {"test largest offset",
     {"test", "a.ozf", "--offset", "4294967295"},
     Command::Test,
     "a.ozf",
     nullptr,
     OffsetKind::Value,
     0xFFFFFFFFu,
     {}},
    {"create with names",
     {"create", "a.ozf", "x.txt", "--name", "sub/y.txt", "y.txt", "z.txt"},
     Command::Create,
     "a.ozf",
     nullptr,
     OffsetKind::None,
     0,
     {"x.txt=", "y.txt=sub/y.txt", "z.txt="}},
    {"create empty",
     {"create", "a.ozf"},
     Command::Create,
     "a.ozf",
     nullptr,
     OffsetKind::None,
     0,
     {}},
    {"add after --",
     {"add", "a.ozf", "--", "--odd.txt"},
     Command::Add,
     "a.ozf",
     nullptr,
     OffsetKind::None,
     0,
     {"--odd.txt="}},
    {"remove names",
     {"remove", "a.ozf", "x.txt", "Sub\\Y.txt"},
     Command::Remove,
     "a.ozf",
     nullptr,
     OffsetKind::None,
     0,
     {"x.txt", "Sub\\Y.txt"}},
};

TEST(ParseArguments, AcceptsEachCommandsForms) {
    for (const AcceptedCase& c : kAccepted) {
        SCOPED_TRACE(c.label);
        Parsed p = Parse(c.words);
        ASSERT_TRUE(p.ok) << p.error;
        EXPECT_FALSE(p.args.help);
        EXPECT_EQ(p.args.command, c.command);
        EXPECT_EQ(Text(p.args.archive), Text(c.archive));
        EXPECT_EQ(Text(p.args.dir), Text(c.dir));
        EXPECT_EQ(p.args.offset.kind, c.offsetKind);
        EXPECT_EQ(p.args.offset.value, c.offset);
        std::vector<std::string> operands;
        for (size_t i = 0; i < p.args.inputCount; ++i) {
            const InputFile& in = p.args.inputs[i];
            // Inputs carry an '=' and names do not, so a name that lands in the wrong list shows
            // up: "x.txt=" is not "x.txt".
            operands.push_back(std::string(in.path) + "=" + (in.storedName ? in.storedName : ""));
        }
        for (size_t i = 0; i < p.args.nameCount; ++i)
            operands.push_back(p.args.names[i]);
        EXPECT_EQ(operands, c.operands);
    }
}

TEST(ParseArguments, AppendTakesExeArchiveAndOut) {
    Parsed p = Parse({"append", "Quillop.exe", "payload.ozf", "setup.exe"});
    ASSERT_TRUE(p.ok) << p.error;
    EXPECT_EQ(p.args.command, Command::Append);
    EXPECT_EQ(Text(p.args.exe), "Quillop.exe");
    EXPECT_EQ(Text(p.args.archive), "payload.ozf");
    EXPECT_EQ(Text(p.args.out), "setup.exe");
}

TEST(ParseArguments, HelpForAllOrOneCommand) {
    struct Case {
        std::vector<std::string> words;
        Command command;
    };
    // Help is accepted even where operands are lacking: append with one operand would otherwise be
    // refused. The command is the one that came before --help, or None.
    const Case cases[] = {{{"--help"}, Command::None},
                          {{"-h"}, Command::None},
                          {{"extract", "--help"}, Command::Extract},
                          {{"append", "a", "--help"}, Command::Append}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.words.back());
        Parsed p = Parse(c.words);
        ASSERT_TRUE(p.ok) << p.error;
        EXPECT_TRUE(p.args.help);
        EXPECT_EQ(p.args.command, c.command);
    }
}

// errorPart is a piece of the message, so the words around it may change without touching the
// table.
struct RefusedCase {
    std::vector<std::string> words;
    const char* errorPart;
};

// Some lines sit just past a limit: 4294967296 is one more than 32 bits hold, and 260 characters
// are one more than a stored name may have. A --name still waiting for its file is refused at the
// end of the line, at a second --name and at --, and the message gives the name that was left
// waiting.
const RefusedCase kRefused[] = {
    {{}, "no command"},
    {{"frobnicate", "a.ozf"}, "unknown command 'frobnicate'"},
    {{"list"}, "list needs an ARCHIVE"},
    {{"list", "a.ozf", "b.ozf"}, "too many arguments, from 'b.ozf'"},
    {{"extract", "a.ozf", "dir", "more"}, "too many arguments, from 'more'"},
    {{"append", "a.exe", "b.ozf"}, "append needs EXE, ARCHIVE and OUT"},
    {{"add", "a.ozf"}, "add needs at least one FILE"},
    {{"remove", "a.ozf"}, "remove needs at least one NAME"},
    {{"list", "a.ozf", "--offset"}, "--offset needs a byte position or auto"},
    {{"list", "a.ozf", "--offset", "12x"}, "not '12x'"},
    {{"list", "a.ozf", "--offset", "4294967296"}, "not '4294967296'"},
    {{"list", "a.ozf", "--offset", "-1"}, "not '-1'"},
    {{"list", "a.ozf", "--offset", "0x"}, "not '0x'"},
    {{"test", "a.ozf", "--offset", "1", "--offset", "2"}, "--offset is given twice"},
    {{"create", "a.ozf", "--offset", "auto", "x"}, "--offset is for list, extract and test"},
    {{"list", "a.ozf", "--name", "x", "y"}, "--name is for create and add"},
    {{"create", "--name", "x", "a.ozf", "y"}, "--name comes after the ARCHIVE"},
    {{"create", "a.ozf", "--name"}, "--name needs a STORED name and a FILE"},
    {{"create", "a.ozf", "--name", "x"}, "--name 'x' has no FILE"},
    {{"create", "a.ozf", "y", "--name", "x", "--name", "z", "w"}, "--name 'x' has no FILE"},
    {{"create", "a.ozf", "--name", "x", "--"}, "--name 'x' has no FILE"},
    {{"create", "a.ozf", "--name", "", "y"}, "a stored name holds 1 to 259 characters"},
    {{"create", "a.ozf", "--name", std::string(260, 'n'), "y"}, "1 to 259 characters"},
    {{"list", "a.ozf", "--verbose"}, "unknown option '--verbose'"},
};

TEST(ParseArguments, RefusesWithTheReason) {
    for (const RefusedCase& c : kRefused) {
        std::string line;
        for (const std::string& w : c.words)
            line += w.substr(0, 20) + " ";
        SCOPED_TRACE(line);
        Parsed p = Parse(c.words);
        EXPECT_FALSE(p.ok);
        EXPECT_NE(p.error.find(c.errorPart), std::string::npos) << p.error;
    }
}

TEST(ParseOffset, LeavesTheOffsetAloneWhenRefused) {
    // Starts from a kind and a value that a new Offset does not have, so that a reset by a refused
    // call shows as well as a stored number.
    Offset offset{OffsetKind::Value, 77};
    // Goes wrong only at its last character, after 0x1 has been read, so a half-read value must
    // not reach offset.
    EXPECT_FALSE(ParseOffset("0x1g", &offset));
    EXPECT_FALSE(ParseOffset("", &offset));
    EXPECT_EQ(offset.kind, OffsetKind::Value);
    EXPECT_EQ(offset.value, 77u);
    EXPECT_TRUE(ParseOffset("AUTO", &offset));
    EXPECT_EQ(offset.kind, OffsetKind::Auto);
    EXPECT_TRUE(ParseOffset("0xffffffff", &offset));
    EXPECT_EQ(offset.value, 0xFFFFFFFFu);
}

TEST(NormaliseStoredName, TurnsSlashesAndBoundsTheLength) {
    char name[ozf::kPathCapacity];
    ASSERT_TRUE(NormaliseStoredName("[TRAZZLE]/sub/a.txt", name));
    EXPECT_STREQ(name, "[TRAZZLE]\\sub\\a.txt");
    std::string longest(259, 'x');
    ASSERT_TRUE(NormaliseStoredName(longest.c_str(), name));
    EXPECT_EQ(std::string(name), longest);
    // name still holds the longest text here, so the empty string expected below proves that a
    // refusal clears it.
    EXPECT_FALSE(NormaliseStoredName((longest + "x").c_str(), name));
    EXPECT_STREQ(name, "");
}

TEST(HelpText, ExplainsEveryCommand) {
    char all[kHelpCapacity];
    HelpText(Command::None, all, sizeof all);
    std::string text = all;
    // A text cut to fit would fill the buffer, with size + 1 equal to sizeof all; one spare
    // character shows that nothing was lost.
    EXPECT_LT(text.size() + 1, sizeof all) << "the full help must not be cut";
    const std::pair<Command, const char*> commands[] = {
        {Command::List, "list ARCHIVE"},
        {Command::Create, "create ARCHIVE"},
        {Command::Add, "add ARCHIVE"},
        {Command::Remove, "remove ARCHIVE NAME"},
        {Command::Extract, "extract ARCHIVE"},
        {Command::Test, "test ARCHIVE"},
        {Command::Append, "append EXE ARCHIVE OUT"}};
    for (const auto& [command, usage] : commands) {
        SCOPED_TRACE(usage);
        char one[kHelpCapacity];
        HelpText(command, one, sizeof one);
        EXPECT_NE(std::string(one).find(usage), std::string::npos);
        // The command's own help must stand word for word inside the full text. The check before
        // this one rules out an empty help, which would be found anywhere.
        EXPECT_NE(text.find(one), std::string::npos);
    }
    EXPECT_NE(text.find("--offset auto"), std::string::npos);
}

} // namespace
