// Pure decisions of the wizard's pages: whether Next is enabled on a page, and what the sign-in
// does after each answer of the transfer library. Free of windows.h.
#pragma once

#include "PageFlow.h"

#include <cstdint>

// What the pages hold that decides Next.
struct PageEntries {
    const char* filePath = "";    // file page: the chosen file
    const char* authorName = "";  // description page
    const char* description = ""; // description page
};

// Whether Next is enabled on the page of state once the page has set it up: the file page needs
// a chosen file and the description page an author name and a description. Every other page
// keeps Next enabled (the attachment page only ever enables it: without a text file the upload
// goes without one).
bool NextEnabled(int32_t state, const PageEntries& entries);

// The status with which the user ends the sign-in.
constexpr uint32_t kSignInCancelledStatus = 0x80002001;

// After this many failed sign-ins in a row the wizard stops asking.
constexpr int kMaxSignInFailures = 3;

enum class SignInStep {
    SignedIn,
    Cancelled, // the user ended the sign-in: the program ends
    AskAgain,
    GiveUp, // too many failures in a row: the last one is shown and the program ends
};

// The step after status, where failures counts the failed sign-ins in a row, this one included
// when it failed.
SignInStep NextSignInStep(uint32_t status, int failures);
