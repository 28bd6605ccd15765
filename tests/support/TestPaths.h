// Paths for tests that start programs under Wine: build paths handed in by the build.
#pragma once

#include <string>

// The Windows path of a build path: a Linux path "/x/y" is "Z:\x\y" under Wine; anything else
// comes back with its slashes turned into backslashes.
std::string BuildPath(const char* path);

// The address of the exchange service that the test run started (the exchange_service fixture),
// read from the file that TRAZZLE_SERVICE_URL_FILE names; empty when there is none.
std::string ExchangeServiceAddress();

// stem followed by a number no earlier name of this process or of an earlier run had: the
// service keeps its accounts and files for the whole test run.
std::string UniqueName(const std::string& stem);
