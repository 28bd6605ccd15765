// The command-line dispatcher: carries out what the grammar of CommandLine.h decides and answers
// one of the result codes of ResultCodes.h.
#pragma once

// commandLine is writable and is upper-cased in place. The transfer library must be loaded.
int DispatchCommandLine(char* commandLine);
