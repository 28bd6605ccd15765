// The "orvdl:" link protocol, registered for the whole machine the way Windows starts a program
// for a link on a web page:
//
//   HKEY_LOCAL_MACHINE\Software\Classes\orvdl
//       (default)       "URL:Trazzle download"
//       URL Protocol    ""
//   HKEY_LOCAL_MACHINE\Software\Classes\orvdl\shell\open\command
//       (default)       "\"<this program's full path>\" \"%1\""
#pragma once

constexpr char kProtocolKey[] = "Software\\Classes\\orvdl";
constexpr char kProtocolCommandKey[] = "Software\\Classes\\orvdl\\shell\\open\\command";
constexpr char kProtocolDescription[] = "URL:Trazzle download";

// Writes the registration for this program. False when a value cannot be written or the
// program's path cannot be had; what was written is then removed again.
bool RegisterProtocol();

// Removes the registration when its command starts this program (its path compared ignoring
// letter case); another program's registration, or none, is left as it is. False when it named
// this program and could not be removed.
bool UnregisterProtocol();

// This program's full path into path (capacity cap). False when it does not fit.
bool GetProgramPath(char* path, unsigned long cap);
