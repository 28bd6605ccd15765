// The downloader's registry of data types (DownloaderRegistryLayout.h), as OrvDL reads it to
// find the program for a received file. Every value read is bounded.
#pragma once

#include "DownloaderRegistryLayout.h"

struct DataTypeRegistration {
    char program[orvfftp::kMaxRegisteredTextLength + 1] = {};
    char command[orvfftp::kMaxRegisteredTextLength + 1] = {};
};

// The registration of dataType for installable files. False, out unchanged, when the name is not
// a valid data type name, nobody registered it, its Program is missing, too long or not a full
// path, or it is not registered as installable (the upload launcher's own registration is not a
// program for received files). A missing Command is an empty one.
bool FindRegistration(const char* dataType, DataTypeRegistration& out);

// The upload wizard as it registered itself for the upload launcher's data type (whatever its
// Installable). False, out unchanged, when nobody registered it or its Program is missing, too
// long or not a full path.
bool FindUploadLauncher(DataTypeRegistration& out);
