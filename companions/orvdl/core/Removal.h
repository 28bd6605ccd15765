// Remove of an installed file, free of windows.h: the question asked first and the texts of what
// came of it. What the receiver wrote for a file is every member of the archive that was handed
// to it, in the game folder of the file's kind; only those of them still as the archive holds
// them are deleted.
#pragma once

#include <string>
#include <vector>

namespace orvdl {

// The question before the files go: shown is the file's name as the list shows it, folder the
// kind's folder, count the files there as its install wrote them, changed those there that were
// changed since and are kept.
std::string RemovalQuestion(const std::string& shown, const std::string& folder, size_t count,
                            const std::vector<std::string>& changed);

// The status line once the file is removed, changed as for RemovalQuestion.
std::string RemovedText(const std::string& shown, const std::vector<std::string>& changed);

} // namespace orvdl
