// Which scene follows which when the scene timer fires: the frog idles in a group's start scene, plays one
// of the group's little animations, and returns. Fixed data and the one function that reads it; any thread
// (Successor draws from the process's random generator).
#pragma once

#include <optional>

namespace successor_rule {

enum class Kind {
    kOne,     // always `first`
    kEither,  // random mod 2: 1 gives `first`, 0 gives `second`
    kRange,   // first + (random mod second)
};

struct Rule {
    int fromFirst, fromLast;  // the scenes this rule applies to, both included
    Kind kind;
    int first, second;
};

inline constexpr Rule kRules[] = {
    {1, 1, Kind::kEither, 2, 3},     {2, 3, Kind::kOne, 1, 0},        {4, 4, Kind::kEither, 5, 9},
    {5, 6, Kind::kEither, 4, 7},     {8, 9, Kind::kEither, 4, 7},     {7, 7, Kind::kEither, 8, 6},
    {10, 10, Kind::kEither, 11, 15}, {11, 12, Kind::kEither, 10, 13}, {14, 15, Kind::kEither, 10, 13},
    {13, 13, Kind::kEither, 14, 12}, {16, 16, Kind::kEither, 17, 18}, {17, 18, Kind::kOne, 16, 0},
    {19, 19, Kind::kEither, 20, 24}, {20, 21, Kind::kEither, 19, 22}, {23, 24, Kind::kEither, 19, 22},
    {22, 22, Kind::kEither, 23, 21}, {25, 25, Kind::kRange, 26, 4},   {26, 29, Kind::kOne, 25, 0},
    {30, 30, Kind::kRange, 31, 4},   {31, 34, Kind::kOne, 30, 0},     {37, 37, Kind::kRange, 38, 4},
    {38, 41, Kind::kOne, 37, 0},     {42, 42, Kind::kRange, 43, 3},   {43, 45, Kind::kOne, 42, 0},
    {46, 46, Kind::kRange, 47, 3},   {47, 49, Kind::kOne, 46, 0},     {50, 50, Kind::kEither, 51, 52},
    {51, 52, Kind::kOne, 50, 0},
};

/// The scene that follows `scene`, or nullopt when it stays (35, 36 and every unlisted id). Draws one
/// random number for kEither and kRange rules, none otherwise.
std::optional<int> Successor(int scene);

}  // namespace successor_rule
