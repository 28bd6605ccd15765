// What OrvDL hands over: the information file beside a received archive and the command line of
// the program registered for the archive's data type; the command of the "orvdl:" protocol is in
// DownloaderProtocol.h. Free of windows.h.
#pragma once

#include "DownloaderProtocol.h"

#include <cstddef>
#include <cstdint>
#include "MetaDataRecord.h"

#include <string>
#include <vector>

namespace orvdl {

// Information file: this header line, CR LF CR LF, the raw record's length (u32 little-endian)
// and the record's raw form as the transfer library gives it.
constexpr char kInfoHeader[] = "Trazzle download information";
constexpr char kInfoSeparator[] = "\r\n\r\n";

// The whole information file for the raw record (rawSize bytes at raw). False, out empty, when
// raw is null, rawSize is 0 or does not fit in 32 bits.
bool BuildInfoFile(const uint8_t* raw, size_t rawSize, std::vector<uint8_t>& out);

// The record of an information file that BuildInfoFile made (size bytes at bytes). False, out
// unchanged, unless the header, the separator and the length are there and the length's bytes
// are the rest of the file and a raw record.
bool ReadInfoFile(const uint8_t* bytes, size_t size, exchange::MetaDataRecord& out);

// The placeholders of a registered command template.
constexpr char kFilePlaceholder[] = "<file>";
constexpr char kInfoPlaceholder[] = "<info>";

// The longest command line a program can be started with, terminator excluded.
constexpr size_t kMaxProgramCommandLine = 32767;

// The command line for the registered program: its path in quotes, then (after a blank) the
// template with every "<file>" replaced by file and every "<info>" by info; the program alone when
// the template is empty. False, out empty, when the program path is empty or holds a quote, or
// when the line would be longer than kMaxProgramCommandLine.
bool BuildProgramCommandLine(const char* program, const char* commandTemplate, const char* file,
                             const char* info, std::string& out);

// True when program is a full path that names a file on a drive ("C:\...") or a share
// ("\\server\..."), so that starting it depends on no current folder or search path.
bool IsFullProgramPath(const char* program);

// What the registered program's exit code says of the hand-over: kReceiverInstalled once the
// file is in the game, kReceiverKept when the player chose to keep the file already installed; a
// program that reports nothing but its end ends with 0, taken as installed. Any other code: the
// file was not installed (the program said why itself). Zendrel ends with 0 whatever became of
// the file, and leaves its result in a receipt instead (ReceiverReceipt.h), which goes first.
constexpr unsigned long kReceiverInstalled = 42;
constexpr unsigned long kReceiverKept = 100;
enum class Receipt { Installed, Kept, NotInstalled };
Receipt ReceiptOf(unsigned long exitCode);
// What the receiver's receipt (ReceiverReceipt.h) says: its result code, where 0 is no install.
Receipt ReceiptOfResult(unsigned long result);

} // namespace orvdl
