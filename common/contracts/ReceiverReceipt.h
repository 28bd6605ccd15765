// What the receiver leaves for the downloader that handed it a file: its exit code is 0 whatever
// became of the file, so the outcome of an install goes into a small file beside the information
// file, "<info path>.result", holding the install's result code in decimal and a CR LF (42
// installed, 100 the player kept the file there, anything else nothing installed). The
// downloader reads it once the receiver has ended and removes it; without one it goes by the
// receiver's exit code. Free of windows.h.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

namespace receipt {

constexpr char kSuffix[] = ".result";
// A receipt is a few digits: anything longer is none.
constexpr size_t kMaxBytes = 16;

// The receipt's path for an information file's path.
std::string PathFor(const char* infoPath);
// The receipt's bytes for a result code.
std::string Format(int result);
// The result code in a receipt's bytes; nullopt when they are not one.
std::optional<unsigned long> Parse(const char* bytes, size_t size);

} // namespace receipt
