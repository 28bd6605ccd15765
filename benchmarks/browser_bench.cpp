// browser_bench: the downloader's browser and the transfer library against an exchange service on
// loopback (benchmarks/browser-bench fills it and runs this under Wine with the "Exchange"
// setting pointing at it). Prints figures; asserts nothing.
//
//   browser_bench list FOLDER CACHE [ROUNDS]
//                                        OrvDL.exe (in FOLDER with its Orvfftp.dll) from its start
//                                        to the first screen of its browser dialog with the rows'
//                                        thumbnails shown, fetched (the thumbnail cache CACHE
//                                        emptied first) and from that cache, against the start of
//                                        the program to a message box, and their ratios; and in
//                                        this process the first page of FO_Search and every page
//   browser_bench fetch FOLDER NAME URL [ROUNDS]
//                                        FO_GetFile of NAME into a temporary file, and for
//                                        comparison the same archive from URL (the service's
//                                        address, http:// or https://, which the "Exchange"
//                                        setting names too) through bare WinHTTP calls into
//                                        memory, and the ratio of the two
//
// Every figure is the median of ROUNDS runs (default 5), with the fastest and the slowest.
#include "ListViewDriver.h"
#include "OrvfftpApi.h"
#include "ServiceConnection.h"
#include "TemporaryFile.h"
#include "WindowDriver.h"
#include "Thumbnails.h"
#include "Win32Owners.h"

#include <windows.h>

#include <commctrl.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

constexpr char kBrowserCaption[] = "Trazzle Exchange";
constexpr DWORD kWaitMs = 60000;

double Seconds(const LARGE_INTEGER& from, const LARGE_INTEGER& to) {
    LARGE_INTEGER frequency;
    QueryPerformanceFrequency(&frequency);
    return static_cast<double>(to.QuadPart - from.QuadPart) /
           static_cast<double>(frequency.QuadPart);
}

LARGE_INTEGER Now() {
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    return now;
}

// Prints the median of seconds with the fastest and the slowest, and gives the median (0 when
// no run completed).
double PrintFigure(const char* what, std::vector<double> seconds) {
    if (seconds.empty()) {
        std::printf("%-58s (no run completed)\n", what);
        return 0;
    }
    std::sort(seconds.begin(), seconds.end());
    double median = seconds[seconds.size() / 2];
    std::printf("%-58s %8.1f ms  (fastest %.1f, slowest %.1f, %zu runs)\n", what, median * 1000,
                seconds.front() * 1000, seconds.back() * 1000, seconds.size());
    return median;
}

// The entry points this program calls, from the library in folder.
struct Library {
    explicit Library(const std::string& folder)
        : module(LoadLibraryA((folder + "\\Orvfftp.dll").c_str())) {
        Find("FO_CreateFftpObject", create);
        Find("FO_DeleteFftpObject", destroy);
        Find("FO_Search", search);
        Find("FO_GetFile", getFile);
        Find("FFTP_NewMetaData", newRecord);
        Find("FFTP_SetMetaDataValue", setValue);
        Find("FFTP_GetMetaDataValue", getValue);
        Find("FFTP_ReleaseMetaData", releaseRecord);
        Find("FFTP_GetNumMetaInList", count);
        Find("FFTP_ReleaseMetaList", releaseList);
    }
    template <class F> void Find(const char* name, F& entry) {
        entry = module.IsValid() ? reinterpret_cast<F>(reinterpret_cast<void (*)()>(
                                       GetProcAddress(module.Get(), name)))
                                 : nullptr;
    }
    bool Complete() const {
        return create && destroy && search && getFile && newRecord && setValue && getValue &&
               releaseRecord && count && releaseList;
    }
    void Set(FFTP_META record, const char* key, const std::string& value) const {
        setValue(record, key, value.c_str(), static_cast<uint32_t>(value.size() + 1));
    }

    ModuleHandle module;
    PFN_FO_CreateFftpObject create = nullptr;
    PFN_FO_DeleteFftpObject destroy = nullptr;
    PFN_FO_Search search = nullptr;
    PFN_FO_GetFile getFile = nullptr;
    PFN_FFTP_NewMetaData newRecord = nullptr;
    PFN_FFTP_SetMetaDataValue setValue = nullptr;
    PFN_FFTP_GetMetaDataValue getValue = nullptr;
    PFN_FFTP_ReleaseMetaData releaseRecord = nullptr;
    PFN_FFTP_GetNumMetaInList count = nullptr;
    PFN_FFTP_ReleaseMetaList releaseList = nullptr;
};

// Whether every row of list in view shows its thumbnail, or the placeholder, not the blank of one
// on its way (and there is a row).
bool ThumbnailsShown(HWND list) {
    const int count = ListViewItemCount(list);
    const int top = static_cast<int>(SendMessageA(list, LVM_GETTOPINDEX, 0, 0));
    const int shown = static_cast<int>(SendMessageA(list, LVM_GETCOUNTPERPAGE, 0, 0));
    if (count <= 0 || top < 0)
        return false;
    for (int row = top; row < count && row < top + shown; ++row) {
        int image = ListViewItemImage(list, row);
        if (image < 0 || image == orvdl::kLoadingImage)
            return false;
    }
    return true;
}

// One start of OrvDL.exe with arguments until a dialog with caption (null: any) shows, with its
// list of files holding rows, their thumbnails shown, when listed, and it waits for input again;
// the dialog is then closed (its OK pressed, for a message box). Negative when that does not
// happen.
double TimeToWindow(const std::string& orvdl, const char* arguments, const char* caption,
                    bool listed) {
    ProgramRun run;
    LARGE_INTEGER start = Now();
    if (!run.Start(orvdl, arguments))
        return -1;
    HWND window = run.WaitForWindow(kDialogClass, caption, kWaitMs);
    HWND files =
        window != nullptr ? FindWindowExA(window, nullptr, WC_LISTVIEWA, nullptr) : nullptr;
    DWORD processId = 0;
    GetWindowThreadProcessId(window, &processId);
    ProcessHandle process(OpenProcess(SYNCHRONIZE | PROCESS_QUERY_INFORMATION, FALSE, processId));
    bool shown =
        window != nullptr && process.IsValid() && WaitForInputIdle(process.Get(), kWaitMs) == 0;
    if (shown && listed) {
        // Polled closely: the figure is a few hundred milliseconds.
        const DWORD begun = GetTickCount();
        while (!(shown = files != nullptr && ThumbnailsShown(files)) &&
               GetTickCount() - begun < kWaitMs)
            Sleep(1);
    }
    LARGE_INTEGER end = Now();
    if (window != nullptr && listed)
        RequestClose(window);
    else if (window != nullptr)
        PressButton(window, IDOK);
    DWORD code = 0;
    run.WaitForExit(&code, kWaitMs);
    return shown ? Seconds(start, end) : -1;
}

// Pages of limit files until the last, or one page only; the files seen, 0 on a failure.
size_t SearchPages(const Library& library, FO_OBJECT object, size_t limit, bool firstOnly) {
    FFTP_META query = library.newRecord();
    library.Set(query, "SearchLimit", std::to_string(limit));
    size_t seen = 0;
    for (int page = 0; page < 1000; ++page) {
        FFTP_LIST list = 0;
        if (library.search(object, query, &list) != FO_OK) {
            seen = 0;
            break;
        }
        seen += library.count(list);
        library.releaseList(list);
        const char* next = library.getValue(query, "SearchNext", 0);
        if (firstOnly || next == nullptr || next[0] == '\0')
            break;
        std::string cursor = next;
        library.Set(query, "SearchAfter", cursor);
    }
    library.releaseRecord(query);
    return seen;
}

// Deletes the files in folder (the thumbnail cache), so that the next start fetches them all.
void EmptyFolder(const std::string& folder) {
    WIN32_FIND_DATAA found;
    FindHandle search(FindFirstFileA((folder + "\\*").c_str(), &found));
    if (!search.IsValid())
        return;
    do {
        if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
            DeleteFileA((folder + "\\" + found.cFileName).c_str());
    } while (FindNextFileA(search.Get(), &found));
}

// Prints what over against the figure of the bare start, as a ratio.
void PrintRatio(const char* what, double figure, double bare) {
    if (figure > 0 && bare > 0)
        std::printf("%-58s %8.2f\n", what, figure / bare);
}

int List(const std::string& folder, const std::string& cache, int rounds) {
    Library library(folder);
    if (!library.Complete()) {
        std::fprintf(stderr, "browser_bench: no whole Orvfftp.dll in %s\n", folder.c_str());
        return 2;
    }
    std::vector<double> screens, cachedScreens, starts, firstPages, wholeWalks;
    size_t total = 0;
    FO_OBJECT object = library.create();
    for (int i = 0; i < rounds; ++i) {
        // The list's first screen with its thumbnails fetched, then read from the disk cache,
        // and for Wine's part of it the start of the program to the message box of a command
        // line it refuses, without asking the exchange.
        EmptyFolder(cache);
        double screen = TimeToWindow(folder + "\\OrvDL.exe", "", kBrowserCaption, true);
        if (screen >= 0)
            screens.push_back(screen);
        double cached = TimeToWindow(folder + "\\OrvDL.exe", "", kBrowserCaption, true);
        if (cached >= 0)
            cachedScreens.push_back(cached);
        double alone = TimeToWindow(folder + "\\OrvDL.exe", "--no-such-switch", nullptr, false);
        if (alone >= 0)
            starts.push_back(alone);
        LARGE_INTEGER start = Now();
        if (SearchPages(library, object, 100, true) > 0)
            firstPages.push_back(Seconds(start, Now()));
        start = Now();
        total = SearchPages(library, object, 200, false);
        if (total > 0)
            wholeWalks.push_back(Seconds(start, Now()));
    }
    library.destroy(object);
    double fetched = PrintFigure("OrvDL.exe to its first screen, thumbnails fetched", screens);
    double kept =
        PrintFigure("OrvDL.exe to its first screen, thumbnails from its cache", cachedScreens);
    double bare = PrintFigure("OrvDL.exe started to a message box (no exchange asked)", starts);
    PrintRatio("first screen, thumbnails fetched / message box", fetched, bare);
    PrintRatio("first screen, thumbnails from the cache / message box", kept, bare);
    PrintFigure("FO_Search: the first page of 100 files", firstPages);
    char walk[96];
    std::snprintf(walk, sizeof walk, "FO_Search: all %zu files in pages of 200", total);
    PrintFigure(walk, wholeWalks);
    return 0;
}

using orvfftp::InternetHandle;

// The service's address as the bench is given it: "http://127.0.0.1:PORT/" or
// "https://localhost:PORT/".
struct Address {
    bool secure = false;
    std::wstring host;
    INTERNET_PORT port = 0;
};

Address AddressOf(const std::string& url) {
    Address address;
    address.secure = url.rfind("https://", 0) == 0;
    size_t start = url.find("://");
    size_t colon = url.rfind(':');
    if (start == std::string::npos || colon == std::string::npos || colon <= start + 3)
        return address;
    address.host.assign(url.begin() + static_cast<std::ptrdiff_t>(start + 3),
                        url.begin() + static_cast<std::ptrdiff_t>(colon));
    address.port = static_cast<INTERNET_PORT>(std::atoi(url.c_str() + colon + 1));
    return address;
}

// One GET of path at address through WinHTTP, the body read into memory and dropped; the bytes
// read, 0 on a failure.
uint64_t BareGet(const Address& address, const std::wstring& path) {
    InternetHandle session(WinHttpOpen(L"browser_bench", WINHTTP_ACCESS_TYPE_NO_PROXY,
                                       WINHTTP_NO_PROXY_NAME, WINHTTP_NO_PROXY_BYPASS, 0));
    InternetHandle connection(session.IsValid() ? WinHttpConnect(session.Get(),
                                                                 address.host.c_str(),
                                                                 address.port, 0)
                                                : nullptr);
    InternetHandle request(connection.IsValid()
                               ? WinHttpOpenRequest(connection.Get(), L"GET", path.c_str(), nullptr,
                                                    WINHTTP_NO_REFERER,
                                                    WINHTTP_DEFAULT_ACCEPT_TYPES,
                                                    address.secure ? WINHTTP_FLAG_SECURE : 0)
                               : nullptr);
    if (!request.IsValid() ||
        !WinHttpSendRequest(request.Get(), WINHTTP_NO_ADDITIONAL_HEADERS, 0,
                            WINHTTP_NO_REQUEST_DATA, 0, 0, 0) ||
        !WinHttpReceiveResponse(request.Get(), nullptr))
        return 0;
    std::vector<char> buffer(256 * 1024);
    uint64_t total = 0;
    for (;;) {
        DWORD read = 0;
        if (!WinHttpReadData(request.Get(), buffer.data(), static_cast<DWORD>(buffer.size()),
                             &read))
            return 0;
        if (read == 0)
            return total;
        total += read;
    }
}

int Fetch(const std::string& folder, const std::string& name, const std::string& url, int rounds) {
    Library library(folder);
    if (!library.Complete()) {
        std::fprintf(stderr, "browser_bench: no whole Orvfftp.dll in %s\n", folder.c_str());
        return 2;
    }
    Address address = AddressOf(url);
    std::string path = "/v1/files/" + name + "/archive";
    // One of each in turn, so that both meet the same load of a shared machine.
    FO_OBJECT object = library.create();
    std::vector<double> fetches, bare;
    LARGE_INTEGER size = {};
    for (int i = 0; i < rounds; ++i) {
        TemporaryFile file;
        if (!file.CreateInTemporaryFolder("obb"))
            break;
        LARGE_INTEGER start = Now();
        FO_STATUS status = library.getFile(object, name.c_str(), file.Path(), nullptr, nullptr);
        LARGE_INTEGER end = Now();
        FileHandle fetched(CreateFileA(file.Path(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                       OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
        if (status == FO_OK && fetched.IsValid() && GetFileSizeEx(fetched.Get(), &size))
            fetches.push_back(Seconds(start, end));
        start = Now();
        if (address.port != 0 && BareGet(address, std::wstring(path.begin(), path.end())) > 0)
            bare.push_back(Seconds(start, Now()));
    }
    library.destroy(object);
    const char* over = address.secure ? "HTTPS" : "HTTP";
    char what[96];
    std::snprintf(what, sizeof what, "FO_GetFile over %s: %s, %lld bytes", over, name.c_str(),
                  static_cast<long long>(size.QuadPart));
    double ours = PrintFigure(what, fetches);

    std::snprintf(what, sizeof what, "bare WinHTTP over %s in the same Wine, into memory", over);
    double theirs = PrintFigure(what, bare);
    if (ours > 0 && theirs > 0) {
        std::snprintf(what, sizeof what, "FO_GetFile / bare WinHTTP over %s", over);
        std::printf("%-58s %8.2f\n", what, ours / theirs);
    }
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    InitCommonControls();
    std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "list" && argc >= 4)
        return List(argv[2], argv[3], argc > 4 ? std::max(1, std::atoi(argv[4])) : 5);
    if (mode == "fetch" && argc >= 5)
        return Fetch(argv[2], argv[3], argv[4], argc > 5 ? std::max(1, std::atoi(argv[5])) : 5);
    std::fprintf(
        stderr,
        "usage: browser_bench list FOLDER CACHE [ROUNDS] | fetch FOLDER NAME URL [ROUNDS]\n");
    return 2;
}
