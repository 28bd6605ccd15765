// OrvDL's command line. Free of windows.h.
//
//   (empty)                 show the exchange's files in the browser dialog
//   -register, -unregister  register or remove the "orvdl:" link protocol (any letter case)
//   orvdl:<name>            download the archive <name> at once; also "orvdl://<name>", with or
//                           without one trailing '/', the scheme in any letter case, and with the
//                           URL's %-escapes decoded (a browser hands links over escaped)
//   <name>                  a bare archive name, taken as it is
//
// The one argument may stand in double quotes (the protocol's command puts "%1" in them), and only
// then hold blanks; blanks around it are passed over. Anything else (a second argument, another
// switch, a bad or zero %-escape, an empty or overlong name) is not a valid command line.
#pragma once

#include <cstddef>

namespace orvdl {

enum class CommandKind { ShowList, Download, Register, Unregister, Invalid };

// The longest archive name the exchange keeps (exchange::kMaxExchangeNameLength).
constexpr size_t kMaxArchiveNameLength = 128;

struct Command {
    CommandKind kind = CommandKind::Invalid;
    char name[kMaxArchiveNameLength + 1] = {}; // the archive for Download, else empty
};

// Reads line (null: empty). Never writes past the name.
Command ParseCommandLine(const char* line);

} // namespace orvdl
