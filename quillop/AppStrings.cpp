#include "AppStrings.h"

#include "BoundedText.h"

void LoadAppString(HINSTANCE instance, UINT id, char* text, size_t cap) {
    if (cap == 0)
        return;
    char loaded[kAppStringCapacity];
    if (LoadStringA(instance, id, loaded, sizeof loaded) <= 0)
        loaded[0] = '\0';
    // A caller's smaller buffer takes what fits of the text.
    CopyTextCut(text, cap, loaded);
}
