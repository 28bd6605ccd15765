// The registry values that register an installation, in the order they are written, with the
// log sections that record them. Free of windows.h.
#pragma once

#include "RegistryLayout.h"

#include <cstddef>

// One step of the registration: a string value below HKEY_LOCAL_MACHINE, or (isLogEntry) the
// log entry key = name with an empty value in the section keysSection.
struct RegistrationStep {
    bool isLogEntry;
    bool fits; // false when a text of the step had to be cut: the step is then not taken
    char key[260];
    char name[64];
    char data[260];
    char keysSection[128];  // where new key levels are recorded (the log entry's section)
    char itemsSection[128]; // where new values are recorded
};

struct RegistrationInput {
    const char* productId;
    const char* productFullName;
    const char* receiverId;
    const char* displayName;
    const char* productFolder;
    const char* receiverFolder;
};

constexpr size_t kMaxRegistrationSteps = 9;

// The two values of a setup key: "Directory" (folder, one trailing backslash removed) and
// "Full Name". Writes two steps into steps.
void ListSetupKeySteps(const char* id, const char* folder, const char* fullName,
                       const char* keysSection, const char* itemsSection,
                       RegistrationStep steps[2]);

// Every step of a registration into steps (room for kMaxRegistrationSteps); returns how many.
// The product's part needs both product ids, the receiver's part the receiver id and the
// display name.
size_t ListRegistrationSteps(const RegistrationInput& input, RegistrationStep* steps);
