/*
 * Turns text into a JSON value under limits stricter than the parser's own, reads whole numbers
 * out of such a value, and writes a value back as text. The functions share no state.
 */
#include "Json.h"

#include <exception>
#include <utility>

namespace orvfftp {

bool ParseJson(std::string_view text, size_t maxSize, nlohmann::json& out) {
    // nlohmann-json would pass over a byte order mark, which RFC 8259 does not allow.
    if (text.size() > maxSize || text.substr(0, 3) == "\xEF\xBB\xBF")
        return false;
    try {
        using Event = nlohmann::json::parse_event_t;
        bool refused = false;
        // Once the text is refused, nothing more of it is kept.
        auto bound = [&refused](int depth, Event event, nlohmann::json& parsed) {
            if (event == Event::object_start || event == Event::array_start) {
                // The outermost array or object arrives with depth 0, so the 32nd nested one has
                // depth 31 and passes, and the 33rd has depth 32 and is refused.
                refused = refused || depth >= static_cast<int>(kMaxJsonDepth);
            } else if (event == Event::key || event == Event::value) {
                const std::string* string = parsed.get_ptr<const nlohmann::json::string_t*>();
                refused = refused || (string != nullptr && string->find('\0') != std::string::npos);
            }
            return !refused;
        };
        nlohmann::json value =
            nlohmann::json::parse(text.begin(), text.end(), bound, /*allow_exceptions=*/false);
        // A callback that returns false only drops elements, and what is left can still be a
        // usable value, so refused is checked beside the parser's own sign of a syntax error.
        if (refused || value.is_discarded())
            return false;
        out = std::move(value);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

bool JsonCount(const nlohmann::json& value, uint64_t& count) {
    constexpr uint64_t kLargestExact = uint64_t(1) << 53;
    // The parser keeps 5 as unsigned but -5 as signed and 5.0 as floating point, so the last two
    // give null here.
    const uint64_t* number = value.get_ptr<const nlohmann::json::number_unsigned_t*>();
    if (number == nullptr || *number > kLargestExact)
        return false;
    count = *number;
    return true;
}

std::string JsonText(const nlohmann::json& value) {
    return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

} // namespace orvfftp
