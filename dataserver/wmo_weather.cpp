#include "dataserver/wmo_weather.h"

#include <algorithm>

#include "dataserver/sample_data.h"

namespace dataserver {
namespace {

// The condition texts, one line per kind of weather, the columns in the order deu, eng, fr, it, cz, es, pl,
// ug, nl, dn. Where the sample has a text for the same weather it is the same text, so a city reads alike in
// the sample and in live data.
// clang-format off
constexpr ConditionTexts kSunny = {"sonnig", "sunny", "ensoleillé", "soleggiato", "slunečno", "soleado", "słonecznie", "napos", "zonnig", "solrigt"};
constexpr ConditionTexts kClear = {"klar", "clear", "ciel dégagé", "sereno", "jasno", "despejado", "bezchmurnie", "derült", "helder", "klart"};
constexpr ConditionTexts kMostlySunny = {"heiter", "mostly sunny", "peu nuageux", "poco nuvoloso", "skoro jasno", "poco nuboso", "małe zachmurzenie", "gyengén felhős", "licht bewolkt", "let skyet"};
constexpr ConditionTexts kMostlyClear = {"überwiegend klar", "mostly clear", "peu nuageux", "poco nuvoloso", "skoro jasno", "poco nuboso", "małe zachmurzenie", "gyengén felhős", "licht bewolkt", "let skyet"};
constexpr ConditionTexts kPartlyCloudy = {"wolkig", "partly cloudy", "partiellement nuageux", "parzialmente nuvoloso", "polojasno", "parcialmente nuboso", "częściowe zachmurzenie", "közepesen felhős", "half bewolkt", "delvis skyet"};
constexpr ConditionTexts kOvercast = {"bedeckt", "overcast", "couvert", "coperto", "zataženo", "cubierto", "pochmurno", "borult", "zwaar bewolkt", "overskyet"};
constexpr ConditionTexts kFog = {"Nebel", "fog", "brouillard", "nebbia", "mlha", "niebla", "mgła", "köd", "mist", "tåge"};
constexpr ConditionTexts kRimeFog = {"gefrierender Nebel", "freezing fog", "brouillard givrant", "nebbia gelata", "mrznoucí mlha", "niebla helada", "marznąca mgła", "zúzmarás köd", "aanvriezende mist", "frysende tåge"};
constexpr ConditionTexts kLightDrizzle = {"leichter Nieselregen", "light drizzle", "faible bruine", "pioviggine debole", "slabé mrholení", "llovizna débil", "słaba mżawka", "gyenge szitálás", "lichte motregen", "let støvregn"};
constexpr ConditionTexts kDrizzle = {"Nieselregen", "drizzle", "bruine", "pioviggine", "mrholení", "llovizna", "mżawka", "szitálás", "motregen", "støvregn"};
constexpr ConditionTexts kDenseDrizzle = {"starker Nieselregen", "heavy drizzle", "forte bruine", "pioviggine intensa", "silné mrholení", "llovizna intensa", "silna mżawka", "erős szitálás", "zware motregen", "kraftig støvregn"};
constexpr ConditionTexts kFreezingDrizzle = {"gefrierender Niesel", "freezing drizzle", "bruine verglaçante", "pioviggine gelata", "mrznoucí mrholení", "llovizna helada", "marznąca mżawka", "ónos szitálás", "ijzel", "frysende støvregn"};
constexpr ConditionTexts kLightRain = {"leichter Regen", "light rain", "pluie faible", "pioggia debole", "slabý déšť", "lluvia débil", "słaby deszcz", "gyenge eső", "lichte regen", "let regn"};
constexpr ConditionTexts kRain = {"Regen", "rain", "pluie", "pioggia", "déšť", "lluvia", "deszcz", "eső", "regen", "regn"};
constexpr ConditionTexts kHeavyRain = {"starker Regen", "heavy rain", "forte pluie", "pioggia forte", "silný déšť", "lluvia fuerte", "silny deszcz", "erős eső", "zware regen", "kraftig regn"};
constexpr ConditionTexts kFreezingRain = {"gefrierender Regen", "freezing rain", "pluie verglaçante", "pioggia gelata", "mrznoucí déšť", "lluvia helada", "marznący deszcz", "ónos eső", "ijzel", "isslag"};
constexpr ConditionTexts kLightSnow = {"leichter Schneefall", "light snow", "faibles chutes de neige", "neve debole", "slabé sněžení", "nieve débil", "słaby śnieg", "gyenge havazás", "lichte sneeuwval", "let sne"};
constexpr ConditionTexts kSnow = {"Schneefall", "snow", "neige", "neve", "sněžení", "nieve", "śnieg", "havazás", "sneeuw", "sne"};
constexpr ConditionTexts kHeavySnow = {"starker Schneefall", "heavy snow", "fortes chutes de neige", "forte nevicata", "silné sněžení", "nevada intensa", "silny śnieg", "erős havazás", "zware sneeuwval", "kraftigt snefald"};
constexpr ConditionTexts kSnowGrains = {"Schneegriesel", "snow grains", "neige en grains", "neve granulosa", "sněhová zrna", "granos de nieve", "śnieg ziarnisty", "szemcsés hó", "motsneeuw", "kornsne"};
constexpr ConditionTexts kLightShowers = {"leichte Regenschauer", "light showers", "faibles averses", "deboli rovesci", "slabé přeháňky", "chubascos débiles", "słaby przelotny deszcz", "gyenge zápor", "lichte regenbuien", "lette byger"};
constexpr ConditionTexts kShowers = {"Regenschauer", "showers", "averses", "rovesci", "přeháňky", "chubascos", "przelotny deszcz", "zápor", "regenbuien", "byger"};
constexpr ConditionTexts kHeavyShowers = {"heftige Regenschauer", "heavy showers", "fortes averses", "forti rovesci", "silné přeháňky", "chubascos fuertes", "ulewny deszcz", "erős zápor", "zware regenbuien", "kraftige byger"};
constexpr ConditionTexts kSnowShowers = {"Schneeschauer", "snow showers", "averses de neige", "rovesci di neve", "sněhové přeháňky", "chubascos de nieve", "przelotny śnieg", "hózápor", "sneeuwbuien", "snebyger"};
constexpr ConditionTexts kHeavySnowShowers = {"starke Schneeschauer", "heavy snow showers", "fortes averses de neige", "forti rovesci di neve", "silné sněhové přeháňky", "fuertes nevadas", "silny przelotny śnieg", "erős hózápor", "zware sneeuwbuien", "kraftige snebyger"};
constexpr ConditionTexts kThunderstorm = {"Gewitter", "thunderstorm", "orage", "temporale", "bouřka", "tormenta", "burza", "zivatar", "onweer", "tordenvejr"};
constexpr ConditionTexts kThunderstormWithHail = {"Gewitter mit Hagel", "thunderstorm with hail", "orage avec grêle", "temporale con grandine", "bouřka s kroupami", "tormenta con granizo", "burza z gradem", "zivatar jégesővel", "onweer met hagel", "tordenvejr med hagl"};
constexpr ConditionTexts kNotReported = {"keine Angabe", "not reported", "non communiqué", "non disponibile", "neuvedeno", "sin datos", "brak danych", "nincs adat", "onbekend", "ukendt"};

// The weather types: 1 sun, 2 sun with small clouds, 3 cloud in front of the sun, 4 fog, 5 snow, 6 rain and
// snow, 7 clouds, 8 sun with snow, 9 rain, 10 sun with rain, 11 thunderstorm (12, rain and snow, shows the
// scene of 6; no code needs it).
//
// At night the scenes still have only a sun and no moon. The frog's place on the ladder is what a weather
// frog tells (high up: fair weather), so a clear night keeps the fair scene with the least sun, 2 (the frog
// at the top of the ladder), and the text says "clear"; a sky that is partly cloudy by night shows clouds (7),
// and showers by night show their sunless scene (rain 9, snow 5). Heavy showers show no sun by day either.
// Freezing drizzle and freezing rain only fall around 0 °C, so they show the wintry scene of rain and snow.
constexpr WmoWeather kTable[] = {
    {0,  "clear sky",                        1,  2,  &kSunny,                &kClear},
    {1,  "mainly clear",                     2,  2,  &kMostlySunny,          &kMostlyClear},
    {2,  "partly cloudy",                    3,  7,  &kPartlyCloudy,         &kPartlyCloudy},
    {3,  "overcast",                         7,  7,  &kOvercast,             &kOvercast},
    {45, "fog",                              4,  4,  &kFog,                  &kFog},
    {48, "depositing rime fog",              4,  4,  &kRimeFog,              &kRimeFog},
    {51, "light drizzle",                    9,  9,  &kLightDrizzle,         &kLightDrizzle},
    {53, "moderate drizzle",                 9,  9,  &kDrizzle,              &kDrizzle},
    {55, "dense drizzle",                    9,  9,  &kDenseDrizzle,         &kDenseDrizzle},
    {56, "light freezing drizzle",           6,  6,  &kFreezingDrizzle,      &kFreezingDrizzle},
    {57, "dense freezing drizzle",           6,  6,  &kFreezingDrizzle,      &kFreezingDrizzle},
    {61, "slight rain",                      9,  9,  &kLightRain,            &kLightRain},
    {63, "moderate rain",                    9,  9,  &kRain,                 &kRain},
    {65, "heavy rain",                       9,  9,  &kHeavyRain,            &kHeavyRain},
    {66, "light freezing rain",              6,  6,  &kFreezingRain,         &kFreezingRain},
    {67, "heavy freezing rain",              6,  6,  &kFreezingRain,         &kFreezingRain},
    {71, "slight snow fall",                 5,  5,  &kLightSnow,            &kLightSnow},
    {73, "moderate snow fall",               5,  5,  &kSnow,                 &kSnow},
    {75, "heavy snow fall",                  5,  5,  &kHeavySnow,            &kHeavySnow},
    {77, "snow grains",                      5,  5,  &kSnowGrains,           &kSnowGrains},
    {80, "slight rain showers",              10, 9,  &kLightShowers,         &kLightShowers},
    {81, "moderate rain showers",            10, 9,  &kShowers,              &kShowers},
    {82, "violent rain showers",             9,  9,  &kHeavyShowers,         &kHeavyShowers},
    {85, "slight snow showers",              8,  5,  &kSnowShowers,          &kSnowShowers},
    {86, "heavy snow showers",               5,  5,  &kHeavySnowShowers,     &kHeavySnowShowers},
    {95, "thunderstorm",                     11, 11, &kThunderstorm,         &kThunderstorm},
    {96, "thunderstorm with slight hail",    11, 11, &kThunderstormWithHail, &kThunderstormWithHail},
    {99, "thunderstorm with heavy hail",     11, 11, &kThunderstormWithHail, &kThunderstormWithHail},
};
// A code Open-Meteo does not document says nothing we could show: the neutral clouds, and a text that
// admits it.
constexpr WmoWeather kUnknown = {-1, "not documented", 7, 7, &kNotReported, &kNotReported};
// clang-format on

static_assert(std::size(kLanguageColumns) == std::tuple_size_v<ConditionTexts>);

}  // namespace

std::span<const WmoWeather> WmoWeatherTable() {
    return kTable;
}

const WmoWeather& WmoWeatherOf(int code) {
    const auto entry =
        std::lower_bound(std::begin(kTable), std::end(kTable), code,
                         [](const WmoWeather& weather, int wanted) { return weather.code < wanted; });
    return entry != std::end(kTable) && entry->code == code ? *entry : kUnknown;
}

int WeatherTypeOf(const WmoWeather& weather, bool isDay) {
    return isDay ? weather.dayType : weather.nightType;
}

std::string_view ConditionTextOf(const WmoWeather& weather, bool isDay, std::string_view languageColumn) {
    const ConditionTexts& texts = isDay ? *weather.dayText : *weather.nightText;
    for (std::size_t k = 0; k < std::size(kLanguageColumns); ++k) {
        if (kLanguageColumns[k] == languageColumn) return texts[k];
    }
    return {};
}

}  // namespace dataserver
