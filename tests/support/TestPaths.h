// Paths for tests that start programs under Wine: build paths handed in by the build.
#pragma once

#include <string>

// The Windows path of a build path: a Linux path "/x/y" is "Z:\x\y" under Wine; anything else
// comes back with its slashes turned into backslashes.
std::string BuildPath(const char* path);

// The address of the exchange service that the test run started (the exchange_service fixture)
// (https://localhost:PORT/, through nginx), read from the file that TRAZZLE_SERVICE_URL_FILE
// names; empty when there is none.
std::string ExchangeServiceAddress();

// What lies beside that file: the first instance's own address (http://127.0.0.1:PORT/, for the
// tests that relay its bytes and change them), and of each server a client must refuse
// ("untrusted", "wrong-name", "expired", "tls1.0", "plain": scripts/exchange-tls) its port (0
// when it has none) and the lines of its request log.
std::string ExchangeServiceDirectAddress();
uint16_t RefusedServerPort(const std::string& name);
std::string RefusedServerLog(const std::string& name);
// The lines of the request log of nginx in front of the service (every request that reached it,
// answered from its cache or not).
std::string ExchangeServiceRequestLog();

// stem followed by a number no earlier name of this process or of an earlier run had: the
// service keeps its accounts and files for the whole test run.
std::string UniqueName(const std::string& stem);
