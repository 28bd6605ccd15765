/*
 * Turns the raw bytes of an install log into section, key and value entries. ParseInstallLog finds
 * the line ends and hands each line to one LogReader, which remembers the current section between
 * calls, so lines must arrive in file order. Nothing here reports failure: unusable lines are
 * counted in the result, and an entry that is too long is kept, cut and marked.
 */
#include "InstallLog.h"

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::string Trimmed(const char* begin, const char* end) {
    while (begin < end && IsBlank(*begin))
        ++begin;
    while (end > begin && IsBlank(end[-1]))
        --end;
    return std::string(begin, end);
}

// Cuts text to cap characters; true when it had to.
bool CutTo(std::string& text, size_t cap) {
    if (text.size() <= cap)
        return false;
    text.resize(cap);
    return true;
}

class LogReader {
public:
    explicit LogReader(InstallLog& log) : m_log(log) {}

    void Line(const char* begin, const char* end, size_t number) {
        bool overlong = false;
        if (static_cast<size_t>(end - begin) > kMaxLogLine) {
            end = begin + kMaxLogLine;
            overlong = true;
        }
        for (const char* p = begin; p < end; ++p) {
            if (*p == '\0') {
                ++m_log.garbageLines;
                return;
            }
        }
        while (begin < end && IsBlank(*begin))
            ++begin;
        if (begin == end || *begin == ';')
            return;
        if (*begin == '[')
            Section(begin + 1, end, overlong);
        else
            Entry(begin, end, overlong, number);
    }

private:
    void Section(const char* begin, const char* end, bool overlong) {
        const char* close = begin;
        while (close < end && *close != ']')
            ++close;
        if (close == end || overlong) {
            // An unreadable section name: what follows belongs to no section.
            m_inSection = false;
            ++m_log.garbageLines;
            return;
        }
        m_section = Trimmed(begin, close);
        m_inSection = true;
    }

    void Entry(const char* begin, const char* end, bool overlong, size_t number) {
        if (!m_inSection) {
            ++m_log.garbageLines;
            return;
        }
        // Only the first '=' splits the line: "a = b = c" gives the key "a" and the value "b = c".
        const char* equals = begin;
        while (equals < end && *equals != '=')
            ++equals;
        LogEntry entry;
        entry.section = m_section;
        entry.key = Trimmed(begin, equals);
        entry.value = equals < end ? Trimmed(equals + 1, end) : std::string();
        if (entry.key.empty()) {
            ++m_log.garbageLines;
            return;
        }
        entry.overlong = overlong;
        // The |= runs CutTo even when the entry is overlong already; with || the value could stay
        // above its limit.
        entry.overlong |= CutTo(entry.key, kMaxLogKey);
        entry.overlong |= CutTo(entry.value, kMaxLogValue);
        entry.line = number;
        if (m_log.entries.size() >= kMaxLogEntries) {
            ++m_log.droppedEntries;
            return;
        }
        m_log.entries.push_back(std::move(entry));
    }

    InstallLog& m_log;
    std::string m_section;
    bool m_inSection = false;
};

} // namespace

InstallLog ParseInstallLog(const char* data, size_t size) {
    InstallLog log;
    if (data == nullptr)
        return log;
    if (size > kMaxLogBytes)
        size = kMaxLogBytes;
    const char* p = data;
    const char* end = data + size;
    // A UTF-8 byte order mark left in place would make a first line "[name]" an entry outside any
    // section, and the entries below it would be garbage too.
    if (size >= 3 && static_cast<unsigned char>(p[0]) == 0xEF &&
        static_cast<unsigned char>(p[1]) == 0xBB && static_cast<unsigned char>(p[2]) == 0xBF)
        p += 3;
    LogReader reader(log);
    size_t number = 0;
    while (p < end) {
        const char* lineEnd = p;
        while (lineEnd < end && *lineEnd != '\r' && *lineEnd != '\n')
            ++lineEnd;
        reader.Line(p, lineEnd, ++number);
        p = lineEnd;
        // For "\r\n" the first test takes both bytes. For a lone '\r' its ++p has already stepped
        // over it, and the second branch then finds no '\n'.
        if (p < end && *p == '\r' && ++p < end && *p == '\n')
            ++p;
        else if (p < end && *p == '\n')
            ++p;
    }
    return log;
}
