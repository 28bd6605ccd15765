// The totals of lists' first pages, kept a second by their filters, as long as nginx keeps a
// list page: a list that many ask for (the whole catalogue, a common word) is not counted again
// for each of them. Safe to use from several threads; holds at most its capacity (all are
// dropped when it is full). Free of sockets.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>

namespace exchange {

struct ListTotal {
    int64_t count = 0;
    bool estimate = false; // past the exact count's bound
};

class ListTotals {
public:
    using Clock = std::chrono::steady_clock;

    ListTotals(std::chrono::milliseconds keptFor, size_t capacity)
        : m_keptFor(keptFor), m_capacity(capacity < 1 ? 1 : capacity) {}

    // The total kept for the filters, unless it is older than keptFor at now.
    std::optional<ListTotal> Find(const std::string& kind, const std::string& text,
                                  Clock::time_point now);
    void Remember(const std::string& kind, const std::string& text, const ListTotal& total,
                  Clock::time_point now);
    size_t Size() const;

private:
    struct Entry {
        ListTotal total;
        Clock::time_point made;
    };
    static std::string Key(const std::string& kind, const std::string& text);

    const std::chrono::milliseconds m_keptFor;
    const size_t m_capacity;
    mutable std::mutex m_mutex;
    std::unordered_map<std::string, Entry> m_totals;
};

} // namespace exchange
