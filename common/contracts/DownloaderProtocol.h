// The "orvdl:" link protocol, registered for the whole machine the way Windows starts a program
// for a link on a web page. The downloader writes and removes it for itself; the installer writes
// it for the downloader it installs and the uninstaller removes it, both without starting the
// downloader. Free of windows.h.
//
//   HKEY_LOCAL_MACHINE\Software\Classes\orvdl
//       (default)       "URL:Trazzle download"
//       URL Protocol    ""
//   HKEY_LOCAL_MACHINE\Software\Classes\orvdl\shell\open\command
//       (default)       "\"<the downloader's full path>\" \"%1\""
#pragma once

#include <string>

namespace orvdl {

constexpr char kProtocolKey[] = "Software\\Classes\\orvdl";
constexpr char kProtocolCommandKey[] = "Software\\Classes\\orvdl\\shell\\open\\command";
constexpr char kProtocolDescription[] = "URL:Trazzle download";
constexpr char kUrlProtocolValue[] = "URL Protocol";

// The protocol's open command for program: "\"<program>\" \"%1\"".
std::string ProtocolCommand(const char* program);

// The program that command starts: its first word, or the text up to its closing quote when it
// begins with one (blanks before it skipped). Empty for a null command or an unclosed quote.
std::string CommandProgram(const char* command);

// True when command starts the program program (compared ignoring ASCII letter case).
bool CommandNamesProgram(const char* command, const char* program);

} // namespace orvdl
