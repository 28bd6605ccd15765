// The dispatcher's result codes and the fixed message shown for each, and the texts of the
// transfer library's load errors. Free of windows.h.
#pragma once

#include <cstdint>

enum ResultCode : int {
    RESULT_UNKNOWN_KIND = 0,      // the data type names none of the installable kinds
    RESULT_REGISTRATION_DONE = 1, // "-REGISTER" or "-UNREGISTER" carried out
    RESULT_NO_FILE = 35,          // the "-F" file does not exist (or none was given)
    RESULT_NO_INFO_FILE = 36,     // the "-I" file does not exist (or none was given)
    RESULT_INSTALLED = 42,        // the received file was installed
    RESULT_BAD_REGISTRATION = 71, // a "-R" or "-U" switch that is neither registration switch
    RESULT_DECLINED = 100,        // the user declined to replace an installed file
    RESULT_NOT_WRITTEN = 101,     // the received archive could not be written
    RESULT_REFUSED = 102,         // the received archive holds what it may not: its own box said
                                  // what, and nothing was written
};

struct ResultMessage {
    const char* text;
    const char* caption;
};

// The message box for a result code; null for the codes that show nothing (1, 100, 102). Codes
// outside the table share the message of code 0.
const ResultMessage* ResultMessageFor(int code);

// Outcome of the last first-time load of the transfer library.
enum TransferLoadStatus : int32_t {
    TRANSFER_LOAD_OK = 0,
    TRANSFER_LOAD_NOT_FOUND = 1,     // the library was not found or cannot be loaded
    TRANSFER_LOAD_MISSING_ENTRY = 2, // the library lacks an entry point
};

constexpr const char* kTransferErrorCaption = "Trazzle Error";

// The load-error text for the downloader's language setting and the load status: only language
// 0 has texts of its own.
const char* TransferLoadErrorText(uint32_t language, int32_t status);
