/*
 * Turns result codes and load statuses into fixed texts in static storage, so callers never free
 * what they get.
 */
#include "ResultCodes.h"

namespace {

struct ResultEntry {
    int code;
    ResultMessage message;
};

const ResultEntry kResultMessages[] = {
    {RESULT_NO_FILE, {"Error: File doesn't exist", "Error: No such file"}},
    {RESULT_NO_INFO_FILE, {"Meta file doesn't exist", "Error: No such Meta file"}},
    {RESULT_INSTALLED, {"The file was installed successfully!", "Success"}},
    {RESULT_BAD_REGISTRATION,
     {"There was an error Registering the MIME types", "Error: Unkown registering error."}},
    {RESULT_NOT_WRITTEN, {"Unable to write file.", "File was not copied."}},
};

const ResultMessage kUnknownError = {"There was a critical unknown error", "Error"};

} // namespace

const ResultMessage* ResultMessageFor(int code) {
    // The silent codes must be caught before the search, since a code that is not in the table
    // gets the unknown error and would show a box.
    if (code == RESULT_REGISTRATION_DONE || code == RESULT_DECLINED || code == RESULT_REFUSED)
        return nullptr;
    // Bound by reference because the address of the entry's message is returned; a copy would be
    // gone by then.
    for (const ResultEntry& entry : kResultMessages) {
        if (entry.code == code)
            return &entry.message;
    }
    return &kUnknownError;
}

const char* TransferLoadErrorText(uint32_t language, int32_t status) {
    // The language is tested first, so a language of 1 gives this text even for TRANSFER_LOAD_OK.
    if (language != 0)
        return "Unknown Language.";
    switch (status) {
    case TRANSFER_LOAD_OK:
        return "No Errors.";
    case TRANSFER_LOAD_NOT_FOUND:
        return "Unable to locate Orvfftp.DLL.";
    case TRANSFER_LOAD_MISSING_ENTRY:
        return "Old version of Orvfftp.DLL.";
    default:
        return "Unknown Error.";
    }
}
