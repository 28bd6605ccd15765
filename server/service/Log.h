// The server's log: whole lines on standard error, never interleaved.
#pragma once

#include <string>

namespace exchange {

void Log(const std::string& line);

} // namespace exchange
