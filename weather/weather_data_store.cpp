#include "weather/weather_data_store.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <limits>

#include "settings/settings_catalogue.h"

namespace {

// The keys as searched, in the order of CWeatherDataStore::Field. "\xB0" is the degree sign of Windows-1252.
constexpr std::string_view kFieldKeys[] = {
    "art=@",
    "t\xB0"
    "C=@",
    "t\xB0"
    "F=@",
    "land=@",
    "ort=@",
    "vd=@",
    "ortID=@",
    "artID=@",
};

constexpr std::string_view kRecordStart = "<";
constexpr std::string_view kRecordEnd = "Dedaro>";
constexpr std::string_view kDeletedMark = "</";

constexpr std::uint32_t kNone = std::numeric_limits<std::uint32_t>::max();
// Offsets are 32-bit (half the index memory); kNone and one past the end must stay representable.
constexpr std::size_t kMaxTextSize = kNone - 1;

// Every "</" removed, left to right without overlap; a "</" that only the removal brings together stays.
std::string DeleteClosingMarks(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    std::size_t from = 0;
    while (from < text.size()) {
        const std::size_t at = text.find(kDeletedMark, from);
        if (at == std::string_view::npos) break;
        out.append(text.substr(from, at - from));
        from = at + kDeletedMark.size();
    }
    out.append(text.substr(std::min(from, text.size())));
    return out;
}

// The text the records are read from: at most kMaxTextSize bytes of the given one, its "</" removed.
std::string LoadableText(std::string_view dataText) {
    return DeleteClosingMarks(dataText.substr(0, std::min(dataText.size(), kMaxTextSize)));
}

bool IsCSpace(char c) {
    return c == ' ' || (c >= '\t' && c <= '\r');
}

// atol as a 32-bit long reads it: white space, an optional sign, the digits up to the first other byte;
// 0 without digits. Out-of-range values clamp to the limits, as strtol does, instead of overflowing.
int ReadLong(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && IsCSpace(text[i])) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    constexpr std::int64_t kLimit = std::int64_t{std::numeric_limits<std::int32_t>::max()} + 1;
    std::int64_t value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        value = std::min(value * 10 + (text[i] - '0'), kLimit);
    }
    if (negative) return static_cast<int>(-value);
    return static_cast<int>(std::min(value, kLimit - 1));
}

// The bytes the field keys are made of: a conversion that touches none of them leaves every key and "@"
// where it was, and the index stays valid. (Records are cut before the conversion and stay as cut.)
constexpr std::array<bool, 256> MarkBytes() {
    std::array<bool, 256> marks{};
    for (std::string_view key : kFieldKeys) {
        for (char c : key) marks[static_cast<unsigned char>(c)] = true;
    }
    return marks;
}

// For each byte, the (at most two) keys that have it just before their "=@", so that a data text full of
// "@" costs one table look-up per "@".
constexpr std::array<std::array<signed char, 2>, 256> KeysByLetter() {
    std::array<std::array<signed char, 2>, 256> table{};
    for (auto& entry : table) entry = {-1, -1};
    for (int field = 0; field < static_cast<int>(std::size(kFieldKeys)); ++field) {
        const std::string_view key = kFieldKeys[field];
        auto& entry = table[static_cast<unsigned char>(key[key.size() - 3])];
        entry[entry[0] < 0 ? 0 : 1] = static_cast<signed char>(field);
    }
    return table;
}

// Each key as the last bytes of a little-endian 64-bit word loaded from the seven bytes before its "@" and
// the "@" itself, with the mask of those bytes: one comparison tests a key.
struct KeyWord {
    std::uint64_t bytes = 0, mask = 0;
};
constexpr std::array<KeyWord, std::size(kFieldKeys)> KeyWords() {
    std::array<KeyWord, std::size(kFieldKeys)> words{};
    for (std::size_t field = 0; field < words.size(); ++field) {
        const std::string_view key = kFieldKeys[field];
        for (std::size_t j = 0; j < key.size(); ++j) {
            const std::size_t shift = 8 * (8 - key.size() + j);
            words[field].bytes |= std::uint64_t{static_cast<unsigned char>(key[j])} << shift;
            words[field].mask |= std::uint64_t{0xFF} << shift;
        }
    }
    return words;
}

constexpr bool kLittleEndian = std::endian::native == std::endian::little;

// The field whose key ends with the "=@" at `at` - 1 and `at`, or -1.
int KeyEndingAt(const char* base, std::size_t at) {
    static constexpr auto kKeysByLetter = KeysByLetter();
    static constexpr auto kKeyWords = KeyWords();
    for (const signed char field : kKeysByLetter[static_cast<unsigned char>(base[at - 2])]) {
        if (field < 0) break;
        if (kLittleEndian && at >= 7) {
            std::uint64_t word;
            std::memcpy(&word, base + at - 7, sizeof word);
            if (((word ^ kKeyWords[field].bytes) & kKeyWords[field].mask) == 0) return field;
            continue;
        }
        const std::string_view key = kFieldKeys[field];
        if (at + 1 >= key.size() && std::memcmp(base + at + 1 - key.size(), key.data(), key.size()) == 0)
            return field;
    }
    return -1;
}

// Calls visit(position) for every "@" of the text, in order. "@" comes every few bytes in a data text, so
// a memchr call per "@" would cost more than the search: eight bytes are tested at a time instead.
template <typename Visit>
void ForEachAtSign(std::string_view text, Visit visit) {
    const char* const p = text.data();
    const std::size_t n = text.size();
    std::size_t i = 0;
    if constexpr (kLittleEndian) {
        constexpr std::uint64_t kLow7 = 0x7F7F7F7F7F7F7F7Fu;
        constexpr std::uint64_t kAtSigns = 0x0101010101010101u * '@';
        for (; i + 8 <= n; i += 8) {
            std::uint64_t word;
            std::memcpy(&word, p + i, sizeof word);
            const std::uint64_t v = word ^ kAtSigns;                     // 0 where the byte is "@"
            std::uint64_t hits = ~(((v & kLow7) + kLow7) | v) & ~kLow7;  // exactly those bytes' high bits
            while (hits) {
                visit(i + static_cast<std::size_t>(std::countr_zero(hits)) / 8);
                hits &= hits - 1;
            }
        }
    }
    for (; i < n; ++i) {
        if (p[i] == '@') visit(i);
    }
}

}  // namespace

void CWeatherDataStore::Load(std::string_view dataText) {
    dataText_ = LoadableText(dataText);
    recordBytes_ = dataText_;
    records_.clear();

    // Record k runs from just after the k-th start mark up to the first end mark behind it, where the k-th
    // start mark is the first "<" at or after the previous one plus the END mark's length. Start marks only
    // move forward, and so does the end mark they run to: an end mark found for one record serves every
    // further record that starts before it. So both searches pass over the text once.
    const std::string_view text = dataText_;
    std::size_t search = 0;
    std::size_t end = 0;
    bool haveEnd = false;
    for (;;) {
        const std::size_t start = text.find(kRecordStart, search);
        if (start == std::string_view::npos) break;
        const std::size_t begin = start + kRecordStart.size();
        if (!haveEnd || end < begin) {
            end = text.find(kRecordEnd, begin);
            if (end == std::string_view::npos) break;
            haveEnd = true;
        }
        if (end == begin) break;  // an empty record ends the list
        records_.push_back({static_cast<std::uint32_t>(begin), static_cast<std::uint32_t>(end)});
        search = start + kRecordEnd.size();
    }
    IndexFields();
}

bool CWeatherDataStore::HasRecords(std::string_view dataText) {
    // The first step of Load's loop: the first start mark, and a non-empty record up to the end mark.
    const std::string text = LoadableText(dataText);
    const std::size_t start = text.find(kRecordStart);
    if (start == std::string::npos) return false;
    const std::size_t begin = start + kRecordStart.size();
    const std::size_t end = text.find(kRecordEnd, begin);
    return end != std::string::npos && end != begin;
}

void CWeatherDataStore::IndexFields() {
    for (KeyIndex& index : fields_) {
        index.valueBegin.clear();
        index.valueEnd.clear();
    }
    // Every key ends in "=@", and a value runs to the next "@": one walk from "@" to "@" finds both. "@"
    // stands only at the end of a key and no key ends another, so each "@" ends at most one key occurrence
    // and occurrences never overlap.
    const char* const base = recordBytes_.data();
    KeyIndex* pending = nullptr;  // the key whose value the next "@" closes
    ForEachAtSign(recordBytes_, [&](std::size_t at) {
        const auto position = static_cast<std::uint32_t>(at);
        if (pending) {
            pending->valueEnd.push_back(position);
            pending = nullptr;
        }
        if (at < 3 || base[at - 1] != '=') return;
        const int field = KeyEndingAt(base, at);
        if (field < 0) return;
        fields_[field].valueBegin.push_back(position + 1);
        pending = &fields_[field];
    });
    if (pending) pending->valueEnd.push_back(kNone);
}

void CWeatherDataStore::MapRecordBytes(const std::array<unsigned char, 256>& table) {
    static constexpr std::array<bool, 256> kMarks = MarkBytes();
    bool movesMarks = false, movesAscii = false;
    for (int b = 0; b < 256; ++b) {
        if (table[b] == b) continue;
        movesMarks = movesMarks || kMarks[b] || kMarks[table[b]];
        movesAscii = movesAscii || b < 0x80;
    }
    char* p = recordBytes_.data();
    char* const end = p + recordBytes_.size();
    // Data texts are mostly ASCII: when the table keeps ASCII, eight bytes without a high bit pass at once.
    if (!movesAscii) {
        constexpr std::uint64_t kHighBits = 0x8080808080808080u;
        for (; end - p >= 8; p += 8) {
            std::uint64_t word;
            std::memcpy(&word, p, sizeof word);
            if ((word & kHighBits) == 0) continue;
            for (int i = 0; i < 8; ++i) p[i] = static_cast<char>(table[static_cast<unsigned char>(p[i])]);
        }
    }
    for (; p < end; ++p) *p = static_cast<char>(table[static_cast<unsigned char>(*p)]);
    if (movesMarks) IndexFields();
}

int CWeatherDataStore::GetCount() const {
    return static_cast<int>(records_.size());
}

std::string_view CWeatherDataStore::RecordText(int i) const {
    if (i < 0 || i >= GetCount()) return {};
    const Span record = records_[static_cast<std::size_t>(i)];
    return std::string_view(recordBytes_).substr(record.begin, record.end - record.begin);
}

std::string_view CWeatherDataStore::FieldOf(int i, Field field) const {
    if (i < 0 || i >= GetCount()) return {};
    const Span record = records_[static_cast<std::size_t>(i)];
    const KeyIndex& index = fields_[field];
    const std::size_t keySize = kFieldKeys[field].size();
    // The record's field is the first occurrence of the key that starts inside the record; the key and the
    // closing "@" must both lie inside it.
    const auto found = std::lower_bound(index.valueBegin.begin(), index.valueBegin.end(),
                                        std::size_t{record.begin} + keySize);
    if (found == index.valueBegin.end() || *found > record.end) return {};
    const std::uint32_t valueEnd = index.valueEnd[static_cast<std::size_t>(found - index.valueBegin.begin())];
    if (valueEnd == kNone || valueEnd >= record.end) return {};
    return std::string_view(recordBytes_).substr(*found, valueEnd - *found);
}

int CWeatherDataStore::IntegerFieldOf(int i, Field field) const {
    if (i < 0 || i >= GetCount()) return -1;
    return ReadLong(FieldOf(i, field));
}

std::string CWeatherDataStore::GetCondition(int i) const {
    return std::string(FieldOf(i, kCondition));
}

std::string CWeatherDataStore::TemperatureOf(int i, bool celsius) const {
    return std::string(FieldOf(i, celsius ? kCelsius : kFahrenheit));
}

std::string CWeatherDataStore::GetTemperature(int i) const {
    return TemperatureOf(i, settings::ReadFlag(settings::kCelsius));
}

std::string CWeatherDataStore::GetCountry(int i) const {
    return std::string(FieldOf(i, kCountry));
}

std::string CWeatherDataStore::GetLocation(int i) const {
    return std::string(FieldOf(i, kLocation));
}

std::string CWeatherDataStore::GetDate() const {
    return std::string(FieldOf(0, kDate));
}

int CWeatherDataStore::GetLocationId(int i) const {
    return IntegerFieldOf(i, kLocationId);
}

int CWeatherDataStore::GetWeatherTypeId(int i) const {
    return IntegerFieldOf(i, kWeatherTypeId);
}

int CWeatherDataStore::FindLocationId(int id) const {
    for (int i = 0; i < GetCount(); ++i) {
        if (GetLocationId(i) == id) return i;
    }
    return -1;
}

std::string CWeatherDataStore::GetWeatherText(int i) const {
    // One read of the unit for both the number and its sign, so they always agree.
    const bool celsius = settings::ReadFlag(settings::kCelsius);
    std::string text = GetCondition(i);
    text += ' ';
    text += TemperatureOf(i, celsius);
    text += celsius ? " \xB0"
                      "C"
                    : " \xB0"
                      "F";
    return text;
}

void CMacRomanWeatherStore::ConvertCharacters() {
    static constexpr std::array<unsigned char, 256> kTable = [] {
        std::array<unsigned char, 256> table{};
        for (int b = 0; b < 256; ++b) table[b] = static_cast<unsigned char>(b);
        constexpr unsigned char kPairs[][2] = {
            {0x80, 0xC4},  // Ä
            {0x8A, 0xE4},  // ä
            {0x85, 0xD6},  // Ö
            {0x9A, 0xF6},  // ö
            {0x86, 0xDC},  // Ü
            {0x9F, 0xFC},  // ü
            {0xA7, 0xDF},  // ß
        };
        for (const auto& pair : kPairs) table[pair[0]] = pair[1];
        return table;
    }();
    MapRecordBytes(kTable);
}
