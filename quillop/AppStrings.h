// The installer's texts from its string table.
#pragma once

#include <windows.h>

#include <cstddef>

// Texts loaded from the string table hold at most 255 characters.
constexpr size_t kAppStringCapacity = 256;

// The string resource id of instance into text (capacity cap, at most kAppStringCapacity);
// empty when it is missing.
void LoadAppString(HINSTANCE instance, UINT id, char* text, size_t cap);
