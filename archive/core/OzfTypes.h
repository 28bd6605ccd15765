// Enumerations of the archive library. Free of windows.h so that the record code that uses them
// builds natively as well.
#pragma once

enum OZF_MODE {
    OZF_MODE_READ = 0,
    OZF_MODE_READWRITE = 1,
};

enum OZF_EXTRACT_READONLY_OVERWRITE {
    OZF_READONLY_NEVER = 0,
    OZF_READONLY_PROMPT = 1,
    OZF_READONLY_ALWAYS = 2,
};

enum OZF_ERROR {
    OZF_ERROR_NONE = 0,
    OZF_ERROR_NO_FILE_NAME = 1,
    OZF_ERROR_OUT_OF_MEMORY = 2,
    OZF_ERROR_BAD_INDEX = 3,
    OZF_ERROR_OPEN_FILE = 4,
    OZF_ERROR_OPEN_TEMP_FILE = 5,
    OZF_ERROR_READ_TEMP_FILE = 6,
    OZF_ERROR_WRITE_TEMP_FILE = 7,
    OZF_ERROR_NOT_OPEN = 8,
    OZF_ERROR_READ = 9,
    OZF_ERROR_WRITE = 10,
    OZF_ERROR_BACKUP = 11,
    OZF_ERROR_COMMIT = 12,
    OZF_ERROR_BAD_FORMAT = 13,
    OZF_ERROR_READ_ONLY = 14,
    OZF_ERROR_COMPRESS = 15,
    OZF_ERROR_DECOMPRESS = 16,
    OZF_ERROR_BAD_BACKUP_STEP = 17,
};

// A short English description of an error code ("bad archive format"), for tools and logs.
const char* OzfErrorText(OZF_ERROR error);
