// Stands in for the web browser in the wizard's tests: the shell starts it with the address to
// show, and it appends that address as one line to the file named by TRAZZLE_URL_LOG.
#include <windows.h>

#include <cstdio>

int main(int argc, char** argv) {
    char log[MAX_PATH] = {};
    DWORD length = GetEnvironmentVariableA("TRAZZLE_URL_LOG", log, sizeof log);
    if (argc < 2 || length == 0 || length >= sizeof log)
        return 1;
    FILE* file = std::fopen(log, "ab");
    if (file == nullptr)
        return 1;
    std::fprintf(file, "%s\n", argv[1]);
    std::fclose(file);
    return 0;
}
