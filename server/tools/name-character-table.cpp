// name-character-table: writes common/exchange/NameCharacterTable.inc, the classes of every code
// point (exchange::NameCharacterClass) as ICU's data gives them, to standard output. Run by hand
// when ICU's Unicode version changes (the service's tests then fail until it is):
//
//   build/server/server/tools/name-character-table > common/exchange/NameCharacterTable.inc
#include "NameKeys.h"

#include <unicode/uversion.h>

#include <cstdio>
#include <vector>

int main() {
    std::vector<uint32_t> runs;
    exchange::NameCharacterClass previous{};
    for (uint32_t cp = 0; cp <= 0x10FFFF; ++cp) {
        exchange::NameCharacterClass c = exchange::IcuClassOfCodePoint(cp);
        if (cp == 0 || c != previous)
            runs.push_back(cp << 3 | static_cast<uint32_t>(c));
        previous = c;
    }
    const std::string unicode = exchange::IcuUnicodeVersion();
    std::printf("// Made from ICU %s (Unicode %s) by server/tools/name-character-table.cpp: do not "
                "edit, run\n//   build/server/server/tools/name-character-table > "
                "common/exchange/NameCharacterTable.inc\n"
                "// Runs of code points of one NameCharacterClass: each entry is the first code "
                "point of a run\n// shifted left by 3, its class in the low 3 bits; a run lasts "
                "to the next entry.\n",
                U_ICU_VERSION, unicode.c_str());
    std::printf("constexpr char kNameCharacterUnicodeVersion[] = \"%s\";\n", unicode.c_str());
    std::printf("constexpr uint32_t kNameCharacterRuns[] = {\n");
    for (size_t i = 0; i < runs.size(); ++i)
        std::printf("%s0x%07x,%s", i % 8 == 0 ? "    " : " ", static_cast<unsigned>(runs[i]),
                    i % 8 == 7 || i + 1 == runs.size() ? "\n" : "");
    std::printf("};\n");
    return std::ferror(stdout) ? 1 : 0;
}
