// archive_bench: the archive library's packing and extraction side by side with zlib's gzip file
// functions on the same bytes, ozftool.exe packing many files and adding to a large archive, the
// time to read a catalogue of 10,000 members, and the process's peak memory before and after a
// 64 MiB member.
//
//   archive_bench [--rounds N] [--work FOLDER] [--keep] [--tool OZFTOOL] [--only SET]
//
// Every figure is the fastest of N rounds (default 3). The data is generated into a new folder
// below FOLDER (default: the temporary folder) and removed at the end unless --keep is given.
// OZFTOOL defaults to tools\ozftool\ozftool.exe of the build this program belongs to; without it
// the ozftool figures are left out. --only bitmap, mixed or files measures that data set alone
// (files with the ozftool figures), for a closer look at one row. benchmarks/run-peers times a
// zip tool on the same data.
#include "BoundedText.h"
#include "ChildProcess.h"
#include "OrvZipFile.h"
#include "OzfFormat.h"
#include "TestFiles.h"
#include "Win32Owners.h"

#include <windows.h>

#include <psapi.h>
#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

namespace {

constexpr DWORD kBlock = 65536; // the block size the library reads and writes in as well
constexpr size_t kMiB = 1024 * 1024;

// ---- small owners and helpers ----------------------------------------------------------------

class GzFile {
public:
    explicit GzFile(gzFile f) : m_f(f) {}
    ~GzFile() { Close(); }
    GzFile(const GzFile&) = delete;
    GzFile& operator=(const GzFile&) = delete;
    gzFile Get() const { return m_f; }
    // The result of closing: Z_OK when everything written or read was sound.
    int Close() {
        int status = m_f ? gzclose(m_f) : Z_OK;
        m_f = nullptr;
        return status;
    }

private:
    gzFile m_f;
};

[[noreturn]] void Die(const std::string& what, const char* reason) {
    std::fprintf(stderr, "archive_bench: %s: %s\n", what.c_str(), reason);
    std::fflush(stdout);
    std::exit(1);
}

class Clock {
public:
    Clock() {
        QueryPerformanceFrequency(&m_frequency);
        QueryPerformanceCounter(&m_start);
    }
    double Seconds() const {
        LARGE_INTEGER now;
        QueryPerformanceCounter(&now);
        return double(now.QuadPart - m_start.QuadPart) / double(m_frequency.QuadPart);
    }

private:
    LARGE_INTEGER m_frequency, m_start;
};

void MakeFolder(const std::string& path) {
    if (!CreateDirectoryA(path.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS)
        Die(path, "the folder cannot be made");
}

// ---- generated data ------------------------------------------------------------------------

// Deterministic pseudo-random numbers (xorshift).
class Random {
public:
    explicit Random(uint32_t seed) : m_x(seed ? seed : 1) {}
    uint32_t Next() {
        m_x ^= m_x << 13;
        m_x ^= m_x >> 17;
        m_x ^= m_x << 5;
        return m_x;
    }
    uint32_t Below(uint32_t n) { return Next() % n; }

private:
    uint32_t m_x;
};

// Fills buf with data like that of real files: blocks of words, of repeated records and of noise.
void FillMixed(Random& random, unsigned char* buf, size_t size) {
    static const char* const kWords[] = {"skin ", "Tarvek ", "vehicle ", "setup ", "logo ", "face ",
                                         "red ",  "wheel ",  "0.25 ",    "= ",     "\r\n"};
    size_t at = 0;
    while (at < size) {
        size_t block = 512 + random.Below(4096);
        if (block > size - at)
            block = size - at;
        uint32_t kind = random.Below(10);
        if (kind < 5) { // text
            for (size_t i = 0; i < block;) {
                const char* w = kWords[random.Below(sizeof kWords / sizeof kWords[0])];
                for (; *w && i < block; ++w, ++i)
                    buf[at + i] = static_cast<unsigned char>(*w);
            }
        } else if (kind < 7) { // records with a counter
            for (size_t i = 0; i < block; ++i)
                buf[at + i] = static_cast<unsigned char>(i % 16 == 0 ? (at + i) >> 4 : i % 16);
        } else { // noise
            for (size_t i = 0; i < block; ++i)
                buf[at + i] = static_cast<unsigned char>(random.Next() >> 24);
        }
        at += block;
    }
}

void WriteWhole(const std::string& path, const unsigned char* data, size_t size) {
    FileHandle file(CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                FILE_ATTRIBUTE_NORMAL, nullptr));
    DWORD written = 0;
    if (!file.IsValid() ||
        (size > 0 && (!WriteFile(file.Get(), data, static_cast<DWORD>(size), &written, nullptr) ||
                      written != size)))
        Die(path, "the file cannot be written");
}

// A file of size bytes written chunk by chunk, so that making it costs no memory of its size.
template <typename Fill> void WriteGenerated(const std::string& path, size_t size, Fill fill) {
    std::unique_ptr<unsigned char[]> chunk(new (std::nothrow) unsigned char[kMiB]);
    if (!chunk)
        Die(path, "out of memory");
    FileHandle file(CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.IsValid())
        Die(path, "the file cannot be made");
    for (size_t done = 0; done < size;) {
        size_t n = size - done < kMiB ? size - done : kMiB;
        fill(chunk.get(), done, n);
        DWORD written = 0;
        if (!WriteFile(file.Get(), chunk.get(), static_cast<DWORD>(n), &written, nullptr) ||
            written != n)
            Die(path, "the file cannot be written");
        done += n;
    }
}

// A 24-bit bitmap: the file header, then rows of smooth colour with a little noise.
void WriteBitmap(const std::string& path, size_t size) {
    constexpr uint32_t kWidth = 1024, kHeaderSize = 54;
    const uint32_t height = static_cast<uint32_t>((size - kHeaderSize) / (kWidth * 3));
    Random random(77);
    WriteGenerated(path, size, [&](unsigned char* out, size_t offset, size_t n) {
        for (size_t i = 0; i < n; ++i) {
            size_t at = offset + i;
            if (at < kHeaderSize) {
                unsigned char header[kHeaderSize] = {'B', 'M'};
                PutU32(header + 2, static_cast<uint32_t>(size));
                header[10] = kHeaderSize;
                header[14] = 40;
                PutU32(header + 18, kWidth);
                PutU32(header + 22, height);
                header[26] = 1;
                header[28] = 24;
                out[i] = header[at];
                continue;
            }
            size_t pixel = (at - kHeaderSize) / 3;
            uint32_t x = static_cast<uint32_t>(pixel % kWidth),
                     y = static_cast<uint32_t>(pixel / kWidth);
            uint32_t channel = static_cast<uint32_t>((at - kHeaderSize) % 3);
            uint32_t value = channel == 0 ? x / 4 : channel == 1 ? y / 12 : (x + y) / 8;
            if (((x / 64) + (y / 64)) % 5 == 0)
                value += random.Below(8); // a few grainy patches
            out[i] = static_cast<unsigned char>(value);
        }
    });
}

struct DataSet {
    const char* label;
    std::string folder;             // the sources, below the work folder
    std::vector<std::string> files; // full paths
    std::vector<std::string> names; // file names, for the gzip copies
    unsigned long long bytes = 0;
};

// ---- the two ways of packing and unpacking ------------------------------------------------------

char* Buffer() {
    char* buffer = new (std::nothrow) char[kBlock];
    if (buffer == nullptr)
        Die("buffer", "out of memory");
    return buffer;
}

struct PackTimes {
    double addFile = 0;
    double save = 0;
    double Total() const { return addFile + save; }
};

// The archive library as the uploader uses it: a new archive, AddFile for each file, Save. With
// useBackupFile off the changes go straight into the archive, without the work copy.
PackTimes PackWithArchive(const DataSet& set, const std::string& archive, bool useBackupFile) {
    DeleteFileA(archive.c_str());
    PackTimes t;
    Clock clock;
    OrvZipFile zip;
    zip.SetUseBackupFile(useBackupFile);
    if (!zip.Open(archive.c_str(), OZF_MODE_READWRITE))
        Die(archive, OzfErrorText(zip.GetLastError()));
    for (const std::string& file : set.files) {
        if (!zip.AddFile(file.c_str(), nullptr))
            Die(file, OzfErrorText(zip.GetLastError()));
    }
    t.addFile = clock.Seconds();
    if (!zip.Save())
        Die(archive, OzfErrorText(zip.GetLastError()));
    zip.Close();
    t.save = clock.Seconds() - t.addFile;
    return t;
}

// The same bytes through gzopen("wb")/gzwrite/gzclose, one gzip file each, read as the library
// reads its sources.
double PackWithZlib(const DataSet& set, const std::string& gzFolder) {
    std::unique_ptr<char[]> buffer(Buffer());
    Clock clock;
    for (size_t i = 0; i < set.files.size(); ++i) {
        std::FILE* in = std::fopen(set.files[i].c_str(), "rb");
        if (in == nullptr)
            Die(set.files[i], "cannot be opened");
        std::string target = gzFolder + "\\" + set.names[i] + ".gz";
        GzFile out(gzopen(target.c_str(), "wb"));
        if (out.Get() == nullptr)
            Die(target, "gzopen failed");
        size_t got;
        while ((got = std::fread(buffer.get(), 1, kBlock, in)) > 0) {
            if (gzwrite(out.Get(), buffer.get(), static_cast<unsigned>(got)) < 1)
                Die(target, "gzwrite failed");
        }
        std::fclose(in);
        if (out.Close() != Z_OK)
            Die(target, "gzclose failed");
    }
    return clock.Seconds();
}

double ExtractWithArchive(const std::string& archive, const std::string& outFolder) {
    Clock clock;
    OrvZipFile zip(archive.c_str(), OZF_MODE_READ);
    if (!zip.IsOpen() || zip.GetLastError() != OZF_ERROR_NONE)
        Die(archive, OzfErrorText(zip.GetLastError()));
    if (!zip.ExtractFilesToDir(outFolder.c_str(), 0, nullptr))
        Die(archive, OzfErrorText(zip.GetLastError()));
    return clock.Seconds();
}

// gzopen("rb")/gzread of each gzip file into a new file, as the library writes its destinations.
double ExtractWithZlib(const DataSet& set, const std::string& gzFolder,
                       const std::string& outFolder) {
    std::unique_ptr<char[]> buffer(Buffer());
    Clock clock;
    for (const std::string& name : set.names) {
        std::string source = gzFolder + "\\" + name + ".gz";
        GzFile in(gzopen(source.c_str(), "rb"));
        if (in.Get() == nullptr)
            Die(source, "gzopen failed");
        std::string target = outFolder + "\\" + name;
        FileHandle out(CreateFileA(target.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                   FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
        if (!out.IsValid())
            Die(target, "cannot be made");
        int got;
        while ((got = gzread(in.Get(), buffer.get(), kBlock)) > 0) {
            DWORD written = 0;
            if (!WriteFile(out.Get(), buffer.get(), static_cast<DWORD>(got), &written, nullptr) ||
                written != static_cast<DWORD>(got))
                Die(target, "cannot be written");
        }
        if (got < 0 || in.Close() != Z_OK)
            Die(source, "gzread failed");
    }
    return clock.Seconds();
}

// ---- reporting ---------------------------------------------------------------------------------

struct Memory {
    double peakWorkingSet = 0; // MiB
    double peakPrivate = 0;    // MiB
};

Memory MemoryNow() {
    PROCESS_MEMORY_COUNTERS counters{};
    counters.cb = sizeof counters;
    Memory m;
    if (GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters)) {
        m.peakWorkingSet = double(counters.PeakWorkingSetSize) / kMiB;
        m.peakPrivate = double(counters.PeakPagefileUsage) / kMiB;
    }
    return m;
}

void PrintRow(const char* what, const char* label, double archive, double zlib, double target) {
    char name[64];
    std::snprintf(name, sizeof name, "%s %s", what, label);
    double ratio = archive / zlib;
    std::printf("  %-40s %9.3f s %9.3f s %7.2f   <= %.2f %s\n", name, archive, zlib, ratio, target,
                ratio <= target ? "met" : "MISSED");
}

struct Options {
    int rounds = 3;
    std::string work;
    bool keep = false;
    std::string tool; // ozftool.exe
    std::string only; // one data set, or empty for all of them
    bool Wants(const char* set) const { return only.empty() || only == set; }
};

// tools\ozftool\ozftool.exe beside the benchmarks folder of this program.
std::string DefaultToolPath() {
    char path[MAX_PATH];
    DWORD n = GetModuleFileNameA(nullptr, path, sizeof path);
    if (n == 0 || n >= sizeof path)
        return std::string();
    std::string p(path, n);
    for (int up = 0; up < 2; ++up) {
        size_t slash = p.find_last_of('\\');
        if (slash == std::string::npos)
            return std::string();
        p.erase(slash);
    }
    return p + "\\tools\\ozftool\\ozftool.exe";
}

Options ParseOptions(int argc, char** argv) {
    Options o;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--rounds" && i + 1 < argc) {
            o.rounds = std::atoi(argv[++i]);
        } else if (a == "--work" && i + 1 < argc) {
            o.work = argv[++i];
        } else if (a == "--keep") {
            o.keep = true;
        } else if (a == "--tool" && i + 1 < argc) {
            o.tool = argv[++i];
        } else if (a == "--only" && i + 1 < argc &&
                   (std::strcmp(argv[i + 1], "bitmap") == 0 ||
                    std::strcmp(argv[i + 1], "mixed") == 0 ||
                    std::strcmp(argv[i + 1], "files") == 0)) {
            o.only = argv[++i];
        } else {
            std::fprintf(stderr, "usage: archive_bench [--rounds N] [--work FOLDER] [--keep] "
                                 "[--tool OZFTOOL] [--only bitmap|mixed|files]\n");
            std::exit(2);
        }
    }
    if (o.rounds < 1)
        o.rounds = 1;
    if (o.tool.empty())
        o.tool = DefaultToolPath();
    if (o.work.empty()) {
        char temp[MAX_PATH];
        DWORD n = GetTempPathA(sizeof temp, temp);
        if (n == 0 || n >= sizeof temp)
            Die("temporary folder", "cannot be found");
        o.work = temp;
    }
    if (!o.work.empty() && o.work.back() == '\\')
        o.work.pop_back();
    return o;
}

// The work folder and everything in it, removed at the end unless kept.
class WorkFolder {
public:
    WorkFolder(const std::string& parent, bool keep) : m_keep(keep) {
        m_path = parent + "\\ozfbench-" + std::to_string(GetCurrentProcessId());
        RemoveTree(m_path);
        MakeFolder(m_path);
    }
    ~WorkFolder() {
        if (!m_keep)
            RemoveTree(m_path);
    }
    WorkFolder(const WorkFolder&) = delete;
    WorkFolder& operator=(const WorkFolder&) = delete;
    const std::string& Path() const { return m_path; }
    std::string operator/(const std::string& name) const { return m_path + "\\" + name; }

private:
    std::string m_path;
    bool m_keep;
};

DataSet SingleFile(const WorkFolder& work, const char* label, const char* folder, const char* name,
                   size_t size) {
    DataSet set{label, work / folder, {}, {}, size};
    MakeFolder(set.folder);
    set.files.push_back(set.folder + "\\" + name);
    set.names.push_back(name);
    return set;
}

// count files of 4 to 64 KiB named <prefix>NNNN.dat in the folder of that name below work.
DataSet ManyFiles(const WorkFolder& work, const char* label, const char* folder,
                  const char* prefix, int count, uint32_t seed) {
    DataSet set{label, work / folder, {}, {}, 0};
    MakeFolder(set.folder);
    Random random(seed);
    std::vector<unsigned char> bytes(64 * 1024);
    for (int i = 0; i < count; ++i) {
        size_t size = 4096 + random.Below(60 * 1024 + 1);
        FillMixed(random, bytes.data(), size);
        char name[32];
        std::snprintf(name, sizeof name, "%s%04d.dat", prefix, i);
        set.files.push_back(set.folder + "\\" + name);
        set.names.push_back(name);
        WriteWhole(set.files.back(), bytes.data(), size);
        set.bytes += size;
    }
    return set;
}

// Packs and extracts one data set both ways, each the given number of rounds; prints the
// fastest of each and returns zlib's fastest packing.
double MeasureSet(const DataSet& set, int rounds, double extractTarget) {
    const std::string archive = set.folder + ".ozf";
    const std::string gzFolder = set.folder + "-gz";
    const std::string outArchive = set.folder + "-out-archive";
    const std::string outZlib = set.folder + "-out-zlib";
    PackTimes bestPack{1e30, 0}, bestDirect{1e30, 0};
    double bestPackZlib = 1e30, bestExtract = 1e30, bestExtractZlib = 1e30;
    for (int r = 0; r < rounds; ++r) {
        RemoveTree(gzFolder);
        RemoveTree(outArchive);
        RemoveTree(outZlib);
        MakeFolder(gzFolder);
        MakeFolder(outZlib);
        double zlibPack = PackWithZlib(set, gzFolder);
        PackTimes direct = PackWithArchive(set, archive, false);
        PackTimes pack = PackWithArchive(set, archive, true);
        double zlibExtract = ExtractWithZlib(set, gzFolder, outZlib);
        double extract = ExtractWithArchive(archive, outArchive);
        if (pack.Total() < bestPack.Total())
            bestPack = pack;
        if (direct.Total() < bestDirect.Total())
            bestDirect = direct;
        bestPackZlib = zlibPack < bestPackZlib ? zlibPack : bestPackZlib;
        bestExtract = extract < bestExtract ? extract : bestExtract;
        bestExtractZlib = zlibExtract < bestExtractZlib ? zlibExtract : bestExtractZlib;
    }
    WIN32_FILE_ATTRIBUTE_DATA packed{};
    GetFileAttributesExA(archive.c_str(), GetFileExInfoStandard, &packed);
    PrintRow("pack", set.label, bestPack.Total(), bestPackZlib, 1.15);
    std::printf("  %-40s %.1f MiB in, archive %.1f MiB\n", "", double(set.bytes) / kMiB,
                double(packed.nFileSizeLow) / kMiB);
    std::printf("  %-40s AddFile %.3f s + Save %.3f s; without the work copy %.3f s + %.3f s\n", "",
                bestPack.addFile, bestPack.save, bestDirect.addFile, bestDirect.save);
    PrintRow("extract", set.label, bestExtract, bestExtractZlib, extractTarget);
    RemoveTree(gzFolder);
    RemoveTree(outArchive);
    RemoveTree(outZlib);
    DeleteFileA(archive.c_str());
    return bestPackZlib;
}

// ---- ozftool, the way people pack many files ----------------------------------------------------

// Runs the tool with args in folder, its output thrown away; returns the seconds from start to
// end. Dies when it cannot start or fails.
double RunTool(const std::string& tool, const std::string& args, const std::string& folder) {
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    FileHandle nul(CreateFileA("NUL", GENERIC_READ | GENERIC_WRITE,
                               FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit, OPEN_EXISTING, 0,
                               nullptr));
    HANDLE error = nullptr;
    DuplicateHandle(GetCurrentProcess(), GetStdHandle(STD_ERROR_HANDLE), GetCurrentProcess(),
                    &error, 0, TRUE, DUPLICATE_SAME_ACCESS);
    FileHandle errorCopy(error);
    std::string commandLine = "\"" + tool + "\" " + args;
    StandardHandles standard;
    standard.input = nul.Get();
    standard.output = nul.Get();
    standard.error = errorCopy.Get();
    StartedProcess started;
    Clock clock;
    if (!StartWithOnlyHandles(nullptr, commandLine.data(), nullptr, 0, 0, &started, standard,
                              folder.c_str()))
        Die(tool, "cannot be started");
    const ProcessHandle& process = started.process;
    WaitForSingleObject(process.Get(), INFINITE);
    double seconds = clock.Seconds();
    DWORD code = 1;
    if (!GetExitCodeProcess(process.Get(), &code) || code != 0)
        Die(tool, "failed");
    return seconds;
}

// The file names of a set, each one quoted, for a command line run in the set's folder.
std::string QuotedNames(const DataSet& set) {
    std::string names;
    for (const std::string& name : set.names)
        names += " \"" + name + "\"";
    return names;
}

double CopyWholeFile(const std::string& from, const std::string& to) {
    Clock clock;
    if (!CopyFileA(from.c_str(), to.c_str(), FALSE))
        Die(from, "cannot be copied");
    return clock.Seconds();
}

// The library adding files one by one to an archive that has members, with its work copy on:
// what ozftool add paid per file before it kept one safety copy for the whole command.
double AddWithWorkCopies(const DataSet& set, const std::string& archive) {
    Clock clock;
    OrvZipFile zip(archive.c_str(), OZF_MODE_READWRITE);
    if (!zip.IsOpen() || zip.GetLastError() != OZF_ERROR_NONE)
        Die(archive, OzfErrorText(zip.GetLastError()));
    for (const std::string& file : set.files) {
        if (!zip.AddFile(file.c_str(), nullptr))
            Die(file, OzfErrorText(zip.GetLastError()));
    }
    return clock.Seconds();
}

// ozftool create of the many files beside zlib's writer on the same files, and ozftool add of
// the extra files to that archive beside zlib on the extra files plus one copy of the archive
// and the start of the program.
void MeasureTool(const std::string& tool, const DataSet& many, const DataSet& extra,
                 double manyZlib, int rounds) {
    if (tool.empty() || GetFileAttributesA(tool.c_str()) == INVALID_FILE_ATTRIBUTES) {
        std::printf("  (ozftool figures left out: %s not found; see --tool)\n", tool.c_str());
        return;
    }
    const std::string archive = many.folder + "-tool.ozf";
    const std::string grown = many.folder + "-grown.ozf";
    const std::string gzFolder = extra.folder + "-gz";
    const std::string createArgs = "create \"" + archive + "\"" + QuotedNames(many);
    const std::string addArgs = "add \"" + grown + "\"" + QuotedNames(extra);
    double bestCreate = 1e30, bestAdd = 1e30, bestCopy = 1e30, bestExtraZlib = 1e30;
    double bestWorkCopies = 1e30, bestStart = 1e30;
    for (int r = 0; r < rounds; ++r) {
        double start = RunTool(tool, "--help", many.folder);
        bestStart = start < bestStart ? start : bestStart;
        DeleteFileA(archive.c_str());
        double create = RunTool(tool, createArgs, many.folder);
        double copy = CopyWholeFile(archive, grown);
        double add = RunTool(tool, addArgs, extra.folder);
        RemoveTree(gzFolder);
        MakeFolder(gzFolder);
        double extraZlib = PackWithZlib(extra, gzFolder);
        if (r == 0) { // slow, and only there to compare with: one round is enough
            CopyWholeFile(archive, grown);
            bestWorkCopies = AddWithWorkCopies(extra, grown);
        }
        bestCreate = create < bestCreate ? create : bestCreate;
        bestAdd = add < bestAdd ? add : bestAdd;
        bestCopy = copy < bestCopy ? copy : bestCopy;
        bestExtraZlib = extraZlib < bestExtraZlib ? extraZlib : bestExtraZlib;
    }
    PrintRow("ozftool create", many.label, bestCreate, manyZlib, 1.30);
    // A short command: what it is held against includes starting the program.
    PrintRow("ozftool add", extra.label, bestAdd, bestExtraZlib + bestCopy + bestStart, 1.30);
    std::printf("  %-40s zlib %.3f s + one archive copy %.3f s + ozftool --help %.3f s\n", "",
                bestExtraZlib, bestCopy, bestStart);
    std::printf("  %-40s one AddFile each with the work copy instead: %.3f s\n", "",
                bestWorkCopies);
    RemoveTree(gzFolder);
    DeleteFileA(archive.c_str());
    DeleteFileA(grown.c_str());
}

// An archive of count members written record by record (each a small gzip member), then opened
// rounds times; prints the fastest catalogue read.
void MeasureCatalogue(const WorkFolder& work, unsigned count, int rounds) {
    const std::string path = work / "catalogue.ozf";
    static const unsigned char kTinyGzip[] = {0x1f, 0x8b, 8, 0, 0, 0, 0, 0, 0, 0x0b,
                                              3,    0,    0, 0, 0, 0, 0, 0, 0, 0};
    std::vector<unsigned char> bytes(ozf::kHeaderSize);
    ozf::EncodeHeader(bytes.data());
    for (unsigned i = 0; i < count; ++i) {
        char name[40];
        int nameLength = std::snprintf(name, sizeof name, "skins\\member%05u.bmp", i);
        ozf::MemberRecord m;
        m.compressedSize = sizeof kTinyGzip;
        m.timeLow = 0xD53E8000u;
        m.timeHigh = 0x019DB1DEu;
        m.attributes = 0x20;
        unsigned char head[ozf::kMemberFixedSize];
        ozf::EncodeMemberHead(head, m, static_cast<uint32_t>(nameLength));
        bytes.insert(bytes.end(), head, head + sizeof head);
        bytes.insert(bytes.end(), name, name + nameLength + 1);
        bytes.insert(bytes.end(), kTinyGzip, kTinyGzip + sizeof kTinyGzip);
    }
    size_t trailerAt = bytes.size();
    bytes.resize(trailerAt + ozf::kTrailerSize);
    ozf::EncodeTrailer(bytes.data() + trailerAt, count, 0,
                       static_cast<uint32_t>(trailerAt + ozf::kTrailerSize));
    WriteWhole(path, bytes.data(), bytes.size());

    double best = 1e30;
    for (int r = 0; r < rounds; ++r) {
        Clock clock;
        OrvZipFile zip(path.c_str(), OZF_MODE_READ);
        double t = clock.Seconds();
        if (!zip.IsOpen() || zip.GetLastError() != OZF_ERROR_NONE || zip.GetNumFiles() != count)
            Die(path, OzfErrorText(zip.GetLastError()));
        best = t < best ? t : best;
    }
    std::printf("  %-40s %9.3f s   (target: well under 1 s)\n",
                "open a catalogue of 10,000 members", best);
    DeleteFileA(path.c_str());
}

} // namespace

int main(int argc, char** argv) {
    Options options = ParseOptions(argc, argv);
    WorkFolder work(options.work, options.keep);
    std::printf("archive_bench: fastest of %d round%s; work folder %s\n", options.rounds,
                options.rounds == 1 ? "" : "s", work.Path().c_str());

    std::printf("\n  %-40s %11s %11s %7s   %s\n", "", "OrvZipFile", "zlib direct", "ratio",
                "target");
    if (options.Wants("bitmap")) {
        DataSet bitmap =
            SingleFile(work, "10 MiB bitmap-like file", "bitmap", "bitmap.bmp", 10 * kMiB);
        WriteBitmap(bitmap.files[0], bitmap.bytes);
        MeasureSet(bitmap, options.rounds, 1.0);
    }
    if (options.Wants("mixed")) {
        DataSet mixed = SingleFile(work, "64 MiB mixed file", "mixed", "mixed.bin", 64 * kMiB);
        Random random(2024);
        WriteGenerated(mixed.files[0], mixed.bytes,
                       [&](unsigned char* out, size_t, size_t n) { FillMixed(random, out, n); });
        Memory before = MemoryNow();
        MeasureSet(mixed, options.rounds, 1.25);
        Memory after = MemoryNow();
        std::printf("  %-40s peak working set %.1f MiB before it, %.1f MiB after it;\n", "",
                    before.peakWorkingSet, after.peakWorkingSet);
        std::printf("  %-40s peak private bytes %.1f MiB before it, %.1f MiB after it\n", "",
                    before.peakPrivate, after.peakPrivate);
    }
    if (options.Wants("files")) {
        DataSet many = ManyFiles(work, "1,000 files of 4 to 64 KiB", "files", "f", 1000, 4242);
        DataSet extra = ManyFiles(work, "100 files to 1,000 members", "extra", "g", 100, 4343);
        double manyZlib = MeasureSet(many, options.rounds, 1.0);
        MeasureTool(options.tool, many, extra, manyZlib, options.rounds);
    }
    if (options.only.empty()) {
        std::printf("\n");
        MeasureCatalogue(work, 10000, options.rounds < 5 ? 5 : options.rounds);
    }
    return 0;
}
