// libFuzzer target for the exchange's own files and names: the entry file's header, the account
// file, the name rules, the characters no name may hold and the file names made of names. What
// parses is written again and reads back the same; a valid name always makes a file name, a file
// name never leaves its folder.
#include "ExchangeFormat.h"
#include "FuzzCheck.h"
#include "NameCharacters.h"

#include <cstring>

namespace {

void CheckName(const std::string& name) {
    using namespace exchange;
    if (IsValidExchangeName(name.c_str())) {
        std::string file = EntryFileName(name.c_str());
        Require(!file.empty());
        Require(file.find('\\') == std::string::npos && file.find('/') == std::string::npos);
        Require(file.find(':') == std::string::npos);
    }
    if (IsValidAccountName(name.c_str())) {
        std::string file = AccountFileName(name.c_str());
        Require(!file.empty());
        Require(file.find('\\') == std::string::npos && file.find('/') == std::string::npos);
    }
    std::string archive = ArchiveNameOfPath(name.c_str());
    Require(archive.size() <= name.size());
    // A refusal names a code point of the name's own: "The name holds U+XXXX, ...".
    std::string refusal = NameCharacterRefusal(name);
    Require(refusal.empty() || refusal.compare(0, 17, "The name holds U+") == 0);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace exchange;
    CheckName(FuzzText(data, size));

    if (size >= kEntryPrefixSize) {
        size_t declared = EntryHeaderDeclaredLength(data);
        Require(declared == 0 || (declared >= kEntryFixedSize && declared <= kMaxEntryHeaderLength));
    }
    EntryHeader header;
    if (ParseEntryHeader(data, size, header)) {
        Require(IsValidAccountName(header.owner.c_str()));
        Require(IsValidExchangeName(header.name.c_str()));
        std::vector<uint8_t> again;
        Require(EncodeEntryHeader(header, again));
        EntryHeader back;
        Require(ParseEntryHeader(again.data(), again.size(), back));
        Require(back.owner == header.owner && back.name == header.name);
        Require(back.archiveSize == header.archiveSize && back.archiveCrc == header.archiveCrc);
    }

    AccountRecord account;
    if (ParseAccountFile(reinterpret_cast<const char*>(data), size, account)) {
        Require(IsValidAccountName(account.name.c_str()));
        Require(account.iterations >= kMinAccountIterations &&
                account.iterations <= kMaxAccountIterations);
        std::string text = FormatAccountFile(account);
        // An account of fewer rounds is read, to be written again with all of them, never as
        // it is.
        if (NeedsUpgrade(account)) {
            Require(text.empty());
            return 0;
        }
        Require(!text.empty() && text.size() <= kMaxAccountFileSize);
        AccountRecord back;
        Require(ParseAccountFile(text.data(), text.size(), back));
        Require(back.name == account.name && back.iterations == account.iterations);
        Require(std::memcmp(back.salt, account.salt, sizeof back.salt) == 0);
        Require(std::memcmp(back.hash, account.hash, sizeof back.hash) == 0);
    }
    return 0;
}
