/*
 * Words the question before a removal and the status line after it; both end with the same
 * sentence on kept files, left out when there are none.
 */
#include "Removal.h"

namespace orvdl {

namespace {

// ", " between the names, "the file " or "the files " before them.
std::string NamesText(const std::vector<std::string>& names) {
    // Callers pass at least one name; an empty list would read "the files " with nothing after it.
    std::string text = names.size() == 1 ? "the file " : "the files ";
    for (size_t i = 0; i < names.size(); ++i)
        text += (i == 0 ? "" : ", ") + names[i];
    return text;
}

} // namespace

std::string RemovalQuestion(const std::string& shown, const std::string& folder, size_t count,
                            const std::vector<std::string>& changed) {
    std::string text = "Remove \"" + shown + "\"?\n\n";
    // count and changed are worded independently. A count of 1 gives "The file its install wrote
    // in F is deleted.", 3 gives "3 files its install wrote in F are deleted."
    if (count == 0)
        text += "None of the files its install wrote is left in " + folder + ".";
    else
        text += (count == 1 ? std::string("The file") : std::to_string(count) + " files") +
                " its install wrote in " + folder + (count == 1 ? " is" : " are") + " deleted.";
    if (!changed.empty())
        text += " Kept, as changed since the install: " + NamesText(changed) + ".";
    return text;
}

std::string RemovedText(const std::string& shown, const std::vector<std::string>& changed) {
    std::string text = "\"" + shown + "\" was removed.";
    if (!changed.empty())
        text += " Kept, as changed since the install: " + NamesText(changed) + ".";
    return text;
}

} // namespace orvdl
