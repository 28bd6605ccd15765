// The exchange's refusal of a name's characters (exchange::NameCharacterRefusal) for a name in the
// system's code page, as the Windows programs hold names: the wizard, when the player picks the
// file to send, and the transfer library, for account names and the names it uploads under.
#pragma once

#include <string>

// The sentence the user is shown for the first character of name that the exchange refuses
// ("The name holds U+00AD, a character that is not shown: choose another name."); empty when it
// holds none, and for a null name or one the system's code page cannot convert (the name rules
// refuse those).
std::string RefusalOfSystemName(const char* name);
