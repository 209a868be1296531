// Fuzz target: any bytes as a data text. Loads them, holds small texts against the defining record loop,
// then reads every field of every record and shows it as display text. Aborts on any disagreement.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "tests/weather/reference_records.h"
#include "weather/display_text.h"
#include "weather/weather_data_store.h"

namespace {

void Require(bool condition) {
    if (!condition) std::abort();
}

// The defining loop is quadratic; it checks the texts it can afford.
constexpr std::size_t kReferenceLimit = 512;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    CMacRomanWeatherStore store;
    store.Load(text);
    std::vector<std::string> expected;
    if (size <= kReferenceLimit) {
        expected = reference::Records(text);
        Require(store.GetCount() == static_cast<int>(expected.size()));
        for (int i = 0; i < store.GetCount(); ++i)
            Require(store.RecordText(i) == expected[static_cast<std::size_t>(i)]);
    }
    store.ConvertCharacters();
    // Every record starts at least seven bytes after the one before.
    Require(static_cast<std::size_t>(store.GetCount()) <= size / 7 + 1);
    for (int i = 0; i < store.GetCount(); ++i) {
        const std::string_view record = store.RecordText(i);
        Require(!record.empty());
        if (!expected.empty()) {
            const std::string converted =
                reference::MacRomanToWindows1252(expected[static_cast<std::size_t>(i)]);
            Require(record == converted);
            Require(store.GetCondition(i) == reference::Field(converted, "art=@"));
            Require(store.GetCountry(i) == reference::Field(converted, "land=@"));
            Require(store.GetLocation(i) == reference::Field(converted, "ort=@"));
            Require(store.GetTemperature(i) == reference::Field(converted,
                                                                "t\xB0"
                                                                "C=@"));
            Require(store.GetLocationId(i) == reference::Integer(reference::Field(converted, "ortID=@")));
            Require(store.GetWeatherTypeId(i) == reference::Integer(reference::Field(converted, "artID=@")));
        }
        const std::string weather = store.GetWeatherText(i);
        Require(weather == store.GetCondition(i) + " " + store.GetTemperature(i) +
                               " \xB0"
                               "C");
        Require(QStringToDataText(DataTextToQString(weather)) == weather);
        Require(DataTextToQString(store.GetLocation(i)).size() ==
                static_cast<qsizetype>(store.GetLocation(i).size()));
        (void)store.GetCountry(i);
        Require(store.FindLocationId(store.GetLocationId(i)) <= i);
        (void)store.GetWeatherTypeId(i);
    }
    (void)store.GetDate();
    Require(store.GetLocationId(store.GetCount()) == -1);
    return 0;
}
