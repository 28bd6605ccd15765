/*
 * Decides from plain values, without touching a window, whether Next is enabled and how the
 * sign-in goes on.
 */
#include "PageRules.h"

namespace {

bool HasText(const char* text) {
    return text != nullptr && text[0] != '\0';
}

} // namespace

bool NextEnabled(int32_t state, const PageEntries& entries) {
    switch (state) {
    case PAGE_FILE:
        return HasText(entries.filePath);
    case PAGE_DESCRIPTION:
        return HasText(entries.authorName) && HasText(entries.description);
    default:
        return true;
    }
}

SignInStep NextSignInStep(uint32_t status, int failures) {
    if (status == 0)
        return SignInStep::SignedIn;
    if (status == kSignInCancelledStatus)
        return SignInStep::Cancelled;
    // With the limit at 3, one or two failures ask again and the third gives up.
    return failures >= kMaxSignInFailures ? SignInStep::GiveUp : SignInStep::AskAgain;
}
