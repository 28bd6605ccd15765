// libFuzzer target for the install journal: only a whole journal yields entries, each of them
// names that a writer accepts again, and writing them back gives the same bytes.
#include "FuzzCheck.h"
#include "StagedInstallJournal.h"

#include <cstring>
#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    StagedJournalReader reader(data, size);
    StagedJournalEntry entry;
    if (!reader.IsWhole()) {
        Require(!reader.Next(&entry));
        return 0;
    }
    std::unique_ptr<char[]> copy(new char[size]);
    StagedJournalWriter writer(copy.get(), size);
    while (reader.Next(&entry)) {
        Require(entry.kind == StagedJournalEntryKind::Folder
                    ? writer.AddFolder(entry.path)
                    : writer.AddFile(entry.path, entry.staged, entry.kept, entry.attributes));
    }
    Require(writer.Finish());
    Require(writer.Size() == size && std::memcmp(copy.get(), data, size) == 0);
    return 0;
}
