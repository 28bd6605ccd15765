// trazzle-exchange admin: the roles of accounts, given and taken back on the server's machine
// (never through the API), over the database of the server's own settings. Each change is a row
// of the audit, by "machine:<user>".
#pragma once

#include "Config.h"
#include "Moderation.h"

#include <cstdio>
#include <string>

namespace exchange {

// Runs the command: one line per action on out, a line on err and a status other than 0 for an
// unknown account, a role the account does not hold, or a database that cannot be reached.
int RunAdmin(const Config& config, const AdminCommand& command, const std::string& actor,
             std::FILE* out, std::FILE* err);

} // namespace exchange
