/*
 * Finds the n-th marked stretch by repeating the search from the front, without copying text.
 */
#include "weather/text_between.h"

std::string_view TextBetween(std::string_view source, std::string_view startMark, std::string_view endMark,
                             int n) {
    if (n < 0) n = 0;
    std::size_t search = 0;
    for (int pass = 0;; ++pass) {
        const std::size_t start = source.find(startMark, search);
        if (start == std::string_view::npos) return {};
        const std::size_t from = start + startMark.size();
        const std::size_t end = source.find(endMark, from);
        if (end == std::string_view::npos) return {};
        if (pass == n) return source.substr(from, end - from);
        // With "<" at 0 and "Dedaro>" as end mark, the next search starts at 7, skipping a "<" at
        // 3.
        search = start + endMark.size();
    }
}
