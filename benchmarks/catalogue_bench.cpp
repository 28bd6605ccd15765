// The cost per member of opening an archive and of extracting all of it, for archives of many
// empty members: it stays flat as the count grows. Prints figures; asserts nothing.
//   wine catalogue_bench.exe [LARGEST_OPEN [LARGEST_EXTRACT [SMALLEST]]]
// (defaults 640000, 100000 and 10000; the count doubles from SMALLEST)
#include "OrvZipFile.h"
#include "OzfFormat.h"
#include "Win32Owners.h"

#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

double Seconds() {
    LARGE_INTEGER now, frequency;
    QueryPerformanceCounter(&now);
    QueryPerformanceFrequency(&frequency);
    return static_cast<double>(now.QuadPart) / static_cast<double>(frequency.QuadPart);
}

// An archive of count empty members named d<index / 500>\m<index>.txt, written straight to path.
// Under Wine every new file name costs a look through its whole folder, so the members are spread
// over folders of 500: what grows with the count is then the library's own work alone.
bool WriteArchiveOfEmptyMembers(const std::string& path, unsigned long count) {
    std::vector<uint8_t> bytes(ozf::kHeaderSize);
    ozf::EncodeHeader(bytes.data());
    for (unsigned long i = 0; i < count; ++i) {
        char name[32];
        int length = std::snprintf(name, sizeof name, "d%lu\\m%lu.txt", i / 500, i);
        uint8_t head[ozf::kMemberFixedSize];
        ozf::EncodeMemberHead(head, ozf::MemberRecord(), static_cast<uint32_t>(length));
        bytes.insert(bytes.end(), head, head + sizeof head);
        bytes.insert(bytes.end(), name, name + length + 1);
    }
    uint8_t trailer[ozf::kTrailerSize];
    ozf::EncodeTrailer(trailer, count, 0, static_cast<uint32_t>(bytes.size() + ozf::kTrailerSize));
    bytes.insert(bytes.end(), trailer, trailer + sizeof trailer);
    FileHandle file(CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.IsValid())
        return false;
    DWORD written = 0;
    BOOL ok =
        WriteFile(file.Get(), bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
    return ok && written == bytes.size();
}

void RemoveFolder(const std::string& folder) {
    WIN32_FIND_DATAA data;
    FindHandle find(FindFirstFileA((folder + "\\*").c_str(), &data));
    if (find.IsValid()) {
        do {
            std::string name = data.cFileName;
            if (name == "." || name == "..")
                continue;
            if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
                RemoveFolder(folder + "\\" + name);
            else
                DeleteFileA((folder + "\\" + name).c_str());
        } while (FindNextFileA(find.Get(), &data));
    }
    find.Close(); // the search ends before its folder goes
    RemoveDirectoryA(folder.c_str());
}

} // namespace

int main(int argc, char** argv) {
    unsigned long largestOpen = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 640000;
    unsigned long largestExtract = argc > 2 ? std::strtoul(argv[2], nullptr, 10) : 100000;
    unsigned long smallest = argc > 3 ? std::strtoul(argv[3], nullptr, 10) : 10000;
    if (smallest == 0)
        smallest = 10000;
    char temp[MAX_PATH];
    if (GetTempPathA(sizeof temp, temp) == 0)
        return 1;
    std::string work =
        std::string(temp) + "catalogue_bench_" + std::to_string(GetCurrentProcessId());
    CreateDirectoryA(work.c_str(), nullptr);
    std::string path = work + "\\many.ozf";
    std::printf("%10s %12s %14s %14s %16s\n", "members", "open (s)", "open/member", "extract (s)",
                "extract/member");
    for (unsigned long count = smallest; count <= largestOpen; count *= 2) {
        if (!WriteArchiveOfEmptyMembers(path, count)) {
            std::printf("cannot write %s\n", path.c_str());
            return 1;
        }
        double start = Seconds();
        OrvZipFile zip(path.c_str(), OZF_MODE_READ);
        double open = Seconds() - start;
        if (zip.GetLastError() != OZF_ERROR_NONE || zip.GetNumFiles() != count) {
            std::printf("%lu members: the archive did not open whole\n", count);
            return 1;
        }
        std::printf("%10lu %12.3f %11.2f us", count, open, open * 1e6 / count);
        if (count <= largestExtract) {
            std::string out = work + "\\out";
            start = Seconds();
            bool ok = zip.ExtractFilesToDir(out.c_str(), 0, nullptr);
            double extract = Seconds() - start;
            std::printf(" %14.3f %13.1f us%s", extract, extract * 1e6 / count,
                        ok ? "" : " (failed)");
            zip.Close();
            RemoveFolder(out);
        }
        std::printf("\n");
        std::fflush(stdout);
    }
    DeleteFileA(path.c_str());
    RemoveDirectoryA(work.c_str());
    return 0;
}
