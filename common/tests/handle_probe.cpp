// Started by the tests of StartWithOnlyHandles: "handle_probe HANDLE..." ends with a code whose
// bit i is set when the i-th handle value names no handle of this process, and bit 30 when this
// process has a standard output or error handle.
#include <windows.h>

#include <cstdlib>
#include <initializer_list>

int main(int argc, char** argv) {
    int code = 0;
    for (int i = 1; i < argc && i < 30; ++i) {
        HANDLE handle = reinterpret_cast<HANDLE>(std::strtoul(argv[i], nullptr, 10));
        DWORD flags = 0;
        if (!GetHandleInformation(handle, &flags))
            code |= 1 << (i - 1);
    }
    for (DWORD which : {STD_OUTPUT_HANDLE, STD_ERROR_HANDLE}) {
        HANDLE standard = GetStdHandle(which);
        if (standard != nullptr && standard != INVALID_HANDLE_VALUE)
            code |= 1 << 30;
    }
    return code;
}
