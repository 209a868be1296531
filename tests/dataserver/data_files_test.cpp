#include "dataserver/data_files.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <set>

#include "dataserver/data_text_encoding.h"
#include "dataserver/record_writer.h"
#include "settings/settings_catalogue.h"
#include "weather/weather_data_store.h"

namespace dataserver {
namespace {

class DataServerFiles : public testing::Test {
protected:
    // Built once: every test reads the same ten files.
    static void SetUpTestSuite() {
        // The files are built from the parsed sample, so a parse error ends the setup here with
        // its message, and both pointers stay null.
        std::string error;
        std::optional<SampleData> sample = SampleData::Parse(BundledSampleTables(), error);
        ASSERT_TRUE(sample) << error;
        sample_ = std::make_unique<SampleData>(std::move(*sample));
        files_ = std::make_unique<DataFiles>(BuildDataFiles(*sample_));
    }
    static void TearDownTestSuite() {
        // Released in the reverse order of the setup. Without the resets both objects would live
        // until the static members are destroyed at program exit.
        files_.reset();
        sample_.reset();
    }

    static std::unique_ptr<SampleData> sample_;
    static std::unique_ptr<DataFiles> files_;
};
std::unique_ptr<SampleData> DataServerFiles::sample_;
std::unique_ptr<DataFiles> DataServerFiles::files_;

TEST(DataServerRecord, FahrenheitIsTheRoundedCelsiusValue) {
    // Most pairs need rounding to the nearest degree: 21 gives 69.8 and so 70, -3 gives 26.6 and
    // so 27, and -18 gives -0.4 and so 0. Cutting off the fraction would give 69 and 26. At -40, 0
    // and 100 the result is exact.
    const std::pair<int, int> cases[] = {{-40, -40}, {-18, 0}, {-3, 27}, {-1, 30},  {0, 32},
                                         {1, 34},    {21, 70}, {37, 99}, {41, 106}, {100, 212}};
    for (const auto& [celsius, fahrenheit] : cases)
        EXPECT_EQ(FahrenheitFromCelsius(celsius), fahrenheit) << celsius;
}

TEST(DataServerRecord, FormatIsTheProgramsRecordLine) {
    WeatherRecord record{182, "Berlin", "Deutschland", "sonnig", 1, 21, "01.06.2026 (Beispiel)"};
    // The record holds no Fahrenheit value; the 70 is worked out from its 21 degrees Celsius. The
    // literal is split after each \xB0 because a hex escape takes in all hex digits that follow,
    // and C and F are hex digits.
    EXPECT_EQ(FormatRecord(record),
              "<Dedaro ortID=@182@ ort=@Berlin@ land=@Deutschland@ art=@sonnig@ artID=@1@ t\xB0"
              "C=@21@ "
              "t\xB0"
              "F=@70@ vd=@01.06.2026 (Beispiel)@</Dedaro>\n");
}

TEST(DataServerRecord, FieldValuesThatWouldBreakTheFormatAreRefused) {
    // An "@" inside a value would end it early, an angle bracket would look like the edge of a
    // record, and a line break would split the line. An empty value is refused too.
    for (const char* text : {"", "a@b", "<x", "x>", "tab\there", "line\nbreak"}) {
        std::string out;
        std::string error;
        EXPECT_FALSE(EncodeFieldValue(text, out, error)) << text;
    }
}

TEST(DataServerRecord, LanguagesAndFileNamesAreTheProgramsTable) {
    const std::map<int, std::string> expected = {
        {1, "plimbo_deu.txt"}, {2, "plimbo_eng.txt"}, {3, "plimbo_fr.txt"}, {4, "plimbo_it.txt"},
        {5, "plimbo_cz.txt"},  {6, "plimbo_es.txt"},  {8, "plimbo_pl.txt"}, {9, "plimbo_ug.txt"},
        {10, "plimbo_nl.txt"}, {11, "plimbo_dn.txt"},
    };
    std::map<int, std::string> actual;
    // Collecting into a map by id makes the comparison independent of the order in which the
    // languages are listed. The ids have a gap at 7, so they can't serve as positions in a list.
    for (const DataFileLanguage& language : DataFileLanguages())
        actual[language.languageId] = language.fileName;
    EXPECT_EQ(actual, expected);
    ASSERT_NE(FindDataFileLanguage("plimbo_ug.txt"), nullptr);
    EXPECT_EQ(FindDataFileLanguage("plimbo_ug.txt")->languageId, 9);
    // The lookup is case-sensitive, and an unknown name gives null instead of some default
    // language.
    EXPECT_EQ(FindDataFileLanguage("PLIMBO_DEU.TXT"), nullptr);
    EXPECT_EQ(FindDataFileLanguage("plimbo_pt.txt"), nullptr);
}

TEST(DataServerRecord, DatesAreWrittenAsEachLanguageWritesThem) {
    const std::map<std::string, std::string> expected = {
        {"plimbo_deu.txt", "09.12.2027"}, {"plimbo_eng.txt", "9 December 2027"},
        {"plimbo_fr.txt", "09/12/2027"},  {"plimbo_it.txt", "09/12/2027"},
        {"plimbo_cz.txt", "9. 12. 2027"}, {"plimbo_es.txt", "09/12/2027"},
        {"plimbo_pl.txt", "09.12.2027"},  {"plimbo_ug.txt", "2027. 12. 09."},
        {"plimbo_nl.txt", "09-12-2027"},  {"plimbo_dn.txt", "09.12.2027"},
    };
    std::string error;
    const std::optional<SampleData> sample = SampleData::Parse(BundledSampleTables(), error);
    ASSERT_TRUE(sample) << error;
    for (const DataFileLanguage& language : DataFileLanguages()) {
        // With 9 December a swapped day and month would show, and the one-digit day shows which
        // languages pad it with a zero. The at() throws for a language that has no entry in the
        // table, which fails the test as well.
        EXPECT_EQ(FormatDataDate(language, 2027, 12, 9), expected.at(std::string(language.fileName)));
        // The sample's own date has the same form, with its mark as a sample after it.
        const std::string sampleDate = sample->DateText(language.column);
        // With a start position of 0, rfind can match at the very beginning only, so a result of 0
        // means "starts with". The German text "01.06.2026 (Beispiel)" has to start with
        // "01.06.2026 (".
        EXPECT_EQ(sampleDate.rfind(FormatDataDate(language, 2026, 6, 1) + " (", 0), 0u) << sampleDate;
    }
}

TEST_F(DataServerFiles, NoFileHoldsAByteTheProgramWouldConvert) {
    ASSERT_EQ(files_->size(), 10u);
    for (const auto& [name, bytes] : *files_) {
        for (std::size_t i = 0; i < bytes.size(); ++i) {
            // A char may be signed, so the byte is cast before the check and masked with 0xFF in
            // the message. The assertion stops at the first bad byte instead of reporting a whole
            // file of them.
            ASSERT_FALSE(IsProgramConvertedByte(static_cast<unsigned char>(bytes[i])))
                << name << " byte " << i << ": " << (static_cast<unsigned>(bytes[i]) & 0xFF);
        }
    }
}

TEST_F(DataServerFiles, EveryLineIsOneRecordEndingInLF) {
    for (const auto& [name, bytes] : *files_) {
        ASSERT_FALSE(bytes.empty());
        EXPECT_EQ(bytes.back(), '\n');
        EXPECT_EQ(bytes.find('\r'), std::string::npos) << name;
        std::size_t lines = 0;
        for (std::size_t pos = 0; pos < bytes.size();) {
            const std::size_t end = bytes.find('\n', pos);
            // The line is taken without its LF, so the closing tag must be the last thing in it.
            const std::string line = bytes.substr(pos, end - pos);
            EXPECT_TRUE(line.starts_with("<Dedaro ortID=@") && line.ends_with("@</Dedaro>"))
                << name << ": " << line;
            // One "<" opens the record and one closes it; a third would cut an extra record.
            EXPECT_EQ(std::count(line.begin(), line.end(), '<'), 2) << line;
            // Eight fields, each with its value between two "@", make 16. Another count means that
            // a field is missing or that a value holds the delimiter.
            EXPECT_EQ(std::count(line.begin(), line.end(), '@'), 16) << line;
            ++lines;
            pos = end + 1;
        }
        EXPECT_EQ(lines, sample_->Cities().size()) << name;
    }
}

// Each file read the way the program reads it: every record parses, with the sample's values.
TEST_F(DataServerFiles, TheProgramsStoreReadsEveryRecordOfEveryFile) {
    for (const DataFileLanguage& language : DataFileLanguages()) {
        SCOPED_TRACE(std::string(language.fileName));
        CMacRomanWeatherStore store;
        // The files hold no byte that ConvertCharacters would change, so the texts must come
        // through it as they were written.
        store.Load(files_->at(std::string(language.fileName)));
        store.ConvertCharacters();
        // Asserted, not just expected, because the loop uses the store's index to look up the
        // sample's city.
        ASSERT_EQ(store.GetCount(), static_cast<int>(sample_->Cities().size()));
        std::set<int> types;
        for (int i = 0; i < store.GetCount(); ++i) {
            const City& city = sample_->Cities()[static_cast<std::size_t>(i)];
            EXPECT_EQ(store.GetLocationId(i), city.id);
            EXPECT_EQ(store.GetWeatherTypeId(i), city.weatherType);
            EXPECT_FALSE(store.GetLocation(i).empty());
            EXPECT_FALSE(store.GetCountry(i).empty());
            EXPECT_FALSE(store.GetCondition(i).empty());
            types.insert(store.GetWeatherTypeId(i));
        }
        // The set drops repeated types, so this demands twelve different weather types in each
        // language's file.
        EXPECT_EQ(types.size(), 12u);
        // FindLocationId turns a location id into the index that the getters take; 182 is an id,
        // not a position.
        EXPECT_EQ(store.GetLocation(store.FindLocationId(182)), "Berlin");
        // The form of the date differs by language, but the year is written with four digits in
        // each of them.
        EXPECT_NE(store.GetDate().find("2026"), std::string::npos);
    }
}

TEST_F(DataServerFiles, CelsiusAndFahrenheitAgreeInEveryRecord) {
    CMacRomanWeatherStore store;
    store.Load(files_->at("plimbo_eng.txt"));
    store.ConvertCharacters();
    std::vector<std::string> celsius;
    // The store is loaded once and the flag alone switches the unit, so the Celsius texts are
    // collected before the flag changes.
    settings::WriteFlag(settings::kCelsius, true);
    for (int i = 0; i < store.GetCount(); ++i) celsius.push_back(store.GetTemperature(i));
    settings::WriteFlag(settings::kCelsius, false);
    for (int i = 0; i < store.GetCount(); ++i) {
        // stoi reads the leading number and ignores text after it, so a unit behind the number
        // does no harm.
        const int c = std::stoi(celsius[static_cast<std::size_t>(i)]);
        EXPECT_EQ(std::stoi(store.GetTemperature(i)), static_cast<int>(std::lround(c * 1.8 + 32))) << i;
        EXPECT_EQ(c, sample_->Cities()[static_cast<std::size_t>(i)].celsius);
    }
}

TEST_F(DataServerFiles, LocalisedFieldsArriveAsWindows1252) {
    struct Expected {
        const char* file;
        int id;
        const char* location;
        const char* country;
        const char* condition;
        const char* date;
    };
    const Expected cases[] = {
        {"plimbo_deu.txt", 182, "Berlin", "Deutschland", "sonnig", "01.06.2026 (Beispieldaten)"},
        {"plimbo_deu.txt", 181, "M\xFCnchen", "Deutschland", "wolkig", "01.06.2026 (Beispieldaten)"},
        {"plimbo_deu.txt", 233, "Wien", "\xD6sterreich", "sonnig", "01.06.2026 (Beispieldaten)"},
        {"plimbo_eng.txt", 181, "Munich", "Germany", "partly cloudy", "1 June 2026 (sample data)"},
        {"plimbo_fr.txt", 182, "Berlin", "Allemagne", "ensoleill\xE9",
         "01/06/2026 (donn\xE9"
         "es fictives)"},
        // Czech: š -> s, ř -> r, ě -> e; á, í, ý stay.
        {"plimbo_cz.txt", 240, "Curych",
         "Sv\xFD"
         "carsko",
         "preh\xE1nky", "1. 6. 2026 (uk\xE1zkov\xE1 data)"},
        {"plimbo_cz.txt", 580, "R\xEDm", "It\xE1lie",
         "slune"
         "cno",
         "1. 6. 2026 (uk\xE1zkov\xE1 data)"},
        // Polish: ł -> l, ó stays.
        {"plimbo_pl.txt", 442,
         "L\xF3"
         "dz",
         "Polska", "slonecznie", "01.06.2026 (dane fikcyjne)"},
        // Hungarian: ő -> ö.
        {"plimbo_ug.txt", 484, "Gy\xF6r", "Magyarorsz\xE1g", "napos", "2026. 06. 01. (mintaadatok)"},
        {"plimbo_dn.txt", 400,
         "K\xF8"
         "benhavn",
         "Danmark", "let skyet", "01.06.2026 (eksempeldata)"},
        {"plimbo_nl.txt", 270, "Brussel", "Belgi\xEB", "regen", "01-06-2026 (voorbeelddata)"},
    };
    for (const Expected& e : cases) {
        SCOPED_TRACE(std::string(e.file) + " " + std::to_string(e.id));
        CMacRomanWeatherStore store;
        store.Load(files_->at(e.file));
        store.ConvertCharacters();
        const int i = store.FindLocationId(e.id);
        ASSERT_GE(i, 0);
        EXPECT_EQ(store.GetLocation(i), e.location);
        EXPECT_EQ(store.GetCountry(i), e.country);
        EXPECT_EQ(store.GetCondition(i), e.condition);
        EXPECT_EQ(store.GetDate(), e.date);
    }
}

// The sample's date is where a user sees whether the weather is real (the popup's last line, the city
// dialog's date): in every language it says that these are sample data, in that language, and nothing else
// in the file is dated.
TEST_F(DataServerFiles, EverySampleRecordIsDatedAsSampleDataInItsLanguage) {
    const std::pair<const char*, const char*> dates[] = {
        {"plimbo_deu.txt", "01.06.2026 (Beispieldaten)"},
        {"plimbo_eng.txt", "1 June 2026 (sample data)"},
        {"plimbo_fr.txt",
         "01/06/2026 (donn\xE9"
         "es fictives)"},
        {"plimbo_it.txt", "01/06/2026 (dati di esempio)"},
        {"plimbo_cz.txt", "1. 6. 2026 (uk\xE1zkov\xE1 data)"},
        {"plimbo_es.txt", "01/06/2026 (datos ficticios)"},
        {"plimbo_pl.txt", "01.06.2026 (dane fikcyjne)"},
        {"plimbo_ug.txt", "2026. 06. 01. (mintaadatok)"},
        {"plimbo_nl.txt", "01-06-2026 (voorbeelddata)"},
        {"plimbo_dn.txt", "01.06.2026 (eksempeldata)"},
    };
    ASSERT_EQ(std::size(dates), DataFileLanguages().size());
    for (const auto& [file, date] : dates) {
        SCOPED_TRACE(file);
        const std::string& contents = files_->at(file);
        CMacRomanWeatherStore store;
        store.Load(contents);
        EXPECT_EQ(store.GetDate(), date);
        std::size_t records = 0;
        for (std::size_t at = contents.find("vd=@"); at != std::string::npos;
             at = contents.find("vd=@", at + 1)) {
            const std::size_t end = contents.find('@', at + 4);
            ASSERT_NE(end, std::string::npos);
            ASSERT_EQ(contents.substr(at + 4, end - at - 4), date) << "record " << records;
            ++records;
        }
        EXPECT_EQ(records, static_cast<std::size_t>(store.GetCount()));
    }
}

}  // namespace
}  // namespace dataserver
