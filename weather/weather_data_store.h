// The weather data store: the records of the last loaded data text, addressed by index, each kept as its raw
// text; a field is cut out of its record whenever it is asked for (Load notes where every key stands, so
// that costs no search through the record). The main window owns one
// CMacRomanWeatherStore; the popup and the city weather dialog borrow it. Data texts are bytes
// (Windows-1252 after the character conversion), kept as std::string. User-interface thread.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class CWeatherDataStore {
public:
    CWeatherDataStore() = default;
    virtual ~CWeatherDataStore() = default;
    CWeatherDataStore(const CWeatherDataStore&) = delete;
    CWeatherDataStore& operator=(const CWeatherDataStore&) = delete;

    /// Replaces the whole content: deletes every "</" from the text, keeps the result, and cuts it into the
    /// records between "<" and the next "Dedaro>". Callers run ConvertCharacters right after. Linear in the
    /// text's length whatever its bytes. Only the first 4 GiB - 2 bytes of a text count (no source of the
    /// program delivers more than 64 MiB).
    void Load(std::string_view dataText);

    /// Whether Load would find at least one record in `dataText`: the check a download's reply must pass,
    /// made without cutting or indexing the records (one copy of the text, two searches).
    static bool HasRecords(std::string_view dataText);

    /// Converts the characters of every record (the subclass says how).
    virtual void ConvertCharacters() = 0;

    /// Number of records.
    int GetCount() const;
    /// The "art" field of record i (the weather condition), or "" when i is out of range.
    std::string GetCondition(int i) const;
    /// The "t°C" field when CQuendrikDlg/bCelsius is on (read at every call), else the "t°F" field.
    std::string GetTemperature(int i) const;
    /// The "land" field (country).
    std::string GetCountry(int i) const;
    /// The "ort" field (location).
    std::string GetLocation(int i) const;
    /// The "vd" field of record 0 (date of the data); "" when there is no record.
    std::string GetDate() const;
    /// The "ortID" field as an integer (atol rules); -1 when i is out of range.
    int GetLocationId(int i) const;
    /// The "artID" field as an integer; -1 when i is out of range.
    int GetWeatherTypeId(int i) const;
    /// The smallest index whose location id is `id`, or -1.
    int FindLocationId(int id) const;
    /// Condition, blank, temperature, blank, and "°C" or "°F" by bCelsius (Windows-1252 bytes).
    std::string GetWeatherText(int i) const;

    /// The text of record i as it was cut (and converted); "" when i is out of range. Views the store: valid
    /// until the next Load.
    std::string_view RecordText(int i) const;

    /// The data text of the last Load, after the deletion of "</".
    const std::string& DataText() const { return dataText_; }

protected:
    /// Replaces every byte b of every record text by table[b] (the data text stays as loaded). How a subclass
    /// converts its characters.
    void MapRecordBytes(const std::array<unsigned char, 256>& table);

private:
    // The fields, in the order of kFieldKeys in the source.
    enum Field : int {
        kCondition,
        kCelsius,
        kFahrenheit,
        kCountry,
        kLocation,
        kDate,
        kLocationId,
        kWeatherTypeId,
        kFieldCount
    };
    // A record: the bytes [begin, end) of recordBytes_. Records may overlap (a "<" inside a body starts a
    // further record running to the same "Dedaro>"), so they are kept as ranges, never as copies.
    struct Span {
        std::uint32_t begin, end;
    };
    // Every occurrence of one key in recordBytes_, in text order: where its value starts (just after the
    // key's "=@") and where the next "@" after that stands (kNone when there is none).
    struct KeyIndex {
        std::vector<std::uint32_t> valueBegin;
        std::vector<std::uint32_t> valueEnd;
    };

    void IndexFields();
    std::string_view FieldOf(int i, Field field) const;
    int IntegerFieldOf(int i, Field field) const;
    std::string TemperatureOf(int i, bool celsius) const;

    std::string dataText_;
    std::string recordBytes_;  // dataText_ with the subclass's conversion applied; the records point into it
    std::vector<Span> records_;
    std::array<KeyIndex, kFieldCount> fields_;
};

/// The store the program uses: converts the German letters of the Mac OS Roman code page into Windows-1252
/// (0x80->0xC4, 0x8A->0xE4, 0x85->0xD6, 0x9A->0xF6, 0x86->0xDC, 0x9F->0xFC, 0xA7->0xDF) in every record.
class CMacRomanWeatherStore final : public CWeatherDataStore {
public:
    void ConvertCharacters() override;
};
