// The data files of a live weather source: one reading per city of the city list (its temperature, WMO
// weather code, day or night and the local date of the reading) turned into the ten language files, with
// the weather types and condition texts of the WMO table. Pure functions; any thread.
#pragma once

#include <span>

#include "dataserver/city_list.h"
#include "dataserver/data_files.h"

namespace dataserver {

struct WeatherReading {
    double celsius = 0;   // air temperature 2 m above ground
    int weatherCode = 0;  // WMO code (wmo_weather.h)
    bool isDay = true;    // the sun is up at the place
    int year = 0;         // the local date at the place when the reading was taken
    int month = 0;
    int day = 0;
};

/// The ten files; `readings` holds one reading per city of `cities`, in the same order. Each record's
/// temperature is the reading rounded to a whole degree (Fahrenheit follows from it, record_writer.h) and
/// its date is the reading's own local date, so that a city east of the date line is not dated yesterday.
DataFiles BuildLiveDataFiles(const CityList& cities, std::span<const WeatherReading> readings);

}  // namespace dataserver
