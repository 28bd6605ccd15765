// The "orvdl:" link protocol (DownloaderProtocol.h), registered for the whole machine for this
// program.
#pragma once

// Writes the registration for this program. False when a value cannot be written or the
// program's path cannot be had; what was written is then removed again.
bool RegisterProtocol();

// Removes the registration when its command starts this program (its path compared ignoring
// letter case); another program's registration, or none, is left as it is. False when it named
// this program and could not be removed.
bool UnregisterProtocol();

// This program's full path into path (capacity cap). False when it does not fit.
bool GetProgramPath(char* path, unsigned long cap);
