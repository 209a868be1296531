// The text between two marks, the helper the weather records are defined by: fields are the text between
// their key and the next "@", records the text between "<" and "Dedaro>". Pure; any thread.
#pragma once

#include <string_view>

/// The text after the (n + 1)-th start mark up to the first end mark behind it; "" when a pass finds no
/// start mark or no end mark. Between passes the search moves on by the length of the END mark from where
/// the start mark was found (not past the match): the record cutting relies on exactly that step. A
/// negative n counts as 0. The result views `source`.
std::string_view TextBetween(std::string_view source, std::string_view startMark, std::string_view endMark,
                             int n = 0);
