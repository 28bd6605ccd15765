// The exchange: where uploaded archives and accounts are kept. Free of windows.h; the Win32 layer
// (dll/ExchangeFolder) reads and writes the files described here.
//
// The exchange is one folder (the "Exchange" setting, see OrvfftpApi.h); on a network share it
// serves players on several machines. Its layout:
//
//   <exchange>\Accounts\<account name in lower case>.account   one file per account
//   <exchange>\Files\<archive name in lower case>.entry        one file per stored archive
//   <exchange>\Accounts\orv*.tmp, <exchange>\Files\orv*.tmp   files being written, never read
//
// Every file is written whole under a temporary name in its folder and then renamed into place,
// so a real name only ever holds a complete file. A new name is taken by a rename that does not
// replace (of two programs taking one name at once, one wins and the other is told the name is
// taken); an update replaces the old file in one rename.
//
// Entry file: the archive, its metadata record in raw form (MetaDataRecord.h) and the account
// that first sent it, in one file so that they always move together. Integers are u32
// little-endian.
//
//   offset  size  field
//   0       4     magic "OXF1"
//   4       4     header length H: the bytes before the archive, these included
//   8       4     archive size S
//   12      4     CRC-32 of the archive's bytes
//   16      ...   u32 owner length, the owner's account name (IsValidAccountName)
//                 u32 name length, the archive's name as first sent (IsValidExchangeName)
//                 u32 record length, the record's raw form (without "Orig")
//   H       S     the archive's bytes
//
// An entry file is whole only when its length is H + S and the archive's bytes give the CRC.
//
// Account file: text, CR LF after each line, exactly these lines in this order:
//
//   Trazzle account 1
//   name=<account name as created>
//   iterations=<PBKDF2-HMAC-SHA256 iterations, decimal>
//   salt=<kAccountSaltSize bytes, lower-case hex>
//   hash=<kAccountHashSize bytes of PBKDF2 output, lower-case hex>
//
// The password itself is kept nowhere.
#pragma once

#include "MetaDataKeys.h"
#include "MetaDataRecord.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace exchange {

// Account names: 1 to kMaxAccountNameLength letters, digits, '_', '-', '.' and blanks, beginning
// with a letter or digit, not ending in a blank or '.', no two blanks in a row, and not a device
// name (CON, NUL, COM1...). Compared ignoring the case of ASCII letters.
constexpr size_t kMaxAccountNameLength = 32;
bool IsValidAccountName(const char* name);

// Names of archives on the exchange: 1 to kMaxExchangeNameLength bytes, a plain file name (no
// folder parts, drive, '..' or device name; the archive library's rules) without the characters
// Windows refuses in file names (control characters and <>:"/\|?*), not ending in a dot or blank.
constexpr size_t kMaxExchangeNameLength = 128;
bool IsValidExchangeName(const char* name);

// The name under which an archive at path is stored: the part after its last '\\' or '/' (the
// whole path when it has none); empty for a null path.
std::string ArchiveNameOfPath(const char* path);

// The file names in the exchange folders for a valid name: the name in lower case followed by the
// extension. Empty when the name is not valid.
constexpr char kEntryExtension[] = ".entry";
constexpr char kAccountExtension[] = ".account";
std::string EntryFileName(const char* exchangeName);
std::string AccountFileName(const char* accountName);

// Entry files.
constexpr char kEntryMagic[4] = {'O', 'X', 'F', '1'};
constexpr size_t kEntryPrefixSize = 8; // magic and header length
constexpr size_t kEntryFixedSize = 16; // up to the owner
constexpr size_t kMaxEntryHeaderLength =
    kEntryFixedSize + 12 + kMaxAccountNameLength + kMaxExchangeNameLength + kMaxRawMetaDataLength;

struct EntryHeader {
    std::string owner;
    std::string name;
    MetaDataRecord record;
    uint32_t archiveSize = 0;
    uint32_t archiveCrc = 0;
};

// The header of an entry file. False, out empty, when owner or name is not valid, the record holds
// "Orig", or memory runs out.
bool EncodeEntryHeader(const EntryHeader& header, std::vector<uint8_t>& out);

// The header length that the first kEntryPrefixSize bytes at p declare, or 0 when they do not
// begin an entry file or declare a length outside kEntryFixedSize..kMaxEntryHeaderLength. Reads
// kEntryPrefixSize bytes, which the caller vouches for.
size_t EntryHeaderDeclaredLength(const uint8_t* p);

// Reads the whole header at p (exactly `size` bytes, its declared length). False, out unchanged,
// when the fields do not fill it exactly, the owner or name is not valid, the record's raw form
// is not valid or holds "Orig".
bool ParseEntryHeader(const uint8_t* p, size_t size, EntryHeader& out);

// The keys the exchange sets itself on the records it hands out (kOrigKey, in lists kFileNameKey,
// kFileSizeKey, kFileDigestKey and kFilePreviewKey, for a file's owner kFileStatusKey and
// kFileStatusReasonKey, a service's catalogue keys from kFileThumbnailKey to kFileUpdatedKey, and
// kVersionUploaderKey) are in MetaDataKeys.h.

// The record to store for source: its entries less the keys above. False when memory runs out.
bool CopyStoredKeys(const MetaDataRecord& source, MetaDataRecord& out);

// Accounts.
constexpr size_t kAccountSaltSize = 16;
constexpr size_t kAccountHashSize = 32;
// Rounds for every account written now. Accounts written with fewer (down to
// kMinAccountIterations) are still read, so that the next successful sign-in can write them
// again with kAccountIterations; no account file with fewer is ever written.
constexpr uint32_t kAccountIterations = 600000;
constexpr uint32_t kMinAccountIterations = 1000;
constexpr uint32_t kMaxAccountIterations = 10000000;
constexpr size_t kMaxAccountFileSize = 512;

struct AccountRecord {
    std::string name;
    uint32_t iterations = kAccountIterations;
    uint8_t salt[kAccountSaltSize] = {};
    uint8_t hash[kAccountHashSize] = {};
};

// True when account was written with fewer rounds than kAccountIterations.
bool NeedsUpgrade(const AccountRecord& account);

// The account file's text; empty when the name is not valid or the iterations are out of range
// (below kAccountIterations or above kMaxAccountIterations).
std::string FormatAccountFile(const AccountRecord& account);

// Reads an account file of size bytes. False, out unchanged, unless it has exactly the layout
// above with a valid name and iterations between kMinAccountIterations and kMaxAccountIterations.
bool ParseAccountFile(const char* text, size_t size, AccountRecord& out);

// Compares n bytes in a time that does not depend on where they differ.
bool EqualInConstantTime(const uint8_t* a, const uint8_t* b, size_t n);

} // namespace exchange
