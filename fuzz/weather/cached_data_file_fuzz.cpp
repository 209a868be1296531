// Fuzz target: any bytes as the cached file of a language. Writes them as the file, reads it back through
// CCachedDataFile, loads the text into the store and reads every record; then stores the text again and
// checks it reads back unchanged. Runs in a private cache folder below the temporary folder; message boxes
// are answered silently.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "platform/message_box.h"
#include "weather/cached_data_file.h"
#include "weather/weather_data_store.h"

namespace {

void Require(bool condition) {
    if (!condition) std::abort();
}

class SilentMessageBoxes final : public platform::MessageBoxService {
public:
    platform::MessageAnswer Show(QWidget*, const platform::MessageRequest&) override {
        ++shown;
        return platform::MessageAnswer::Ok;
    }
    int shown = 0;
};

// The cache folder and the silent boxes for the whole run.
struct Environment {
    Environment() {
        std::string pattern = (std::filesystem::temp_directory_path() / "plimbo-fuzz-XXXXXX").string();
        if (!::mkdtemp(pattern.data())) std::abort();
        folder = pattern;
        ::setenv("XDG_CACHE_HOME", folder.c_str(), 1);
        platform::SetMessageBoxService(&boxes);
    }
    ~Environment() {
        platform::SetMessageBoxService(nullptr);
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }
    std::string folder;
    SilentMessageBoxes boxes;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static Environment environment;
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);

    CCachedDataFile file;
    file.SetLanguage(1);
    {
        std::ofstream out(file.GetFileName(1), std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }
    Require(file.Exists());
    const int shownBefore = environment.boxes.shown;
    const std::string text = file.ReadText();
    Require(environment.boxes.shown == shownBefore);
    std::string scrambled = text;
    CCachedDataFile::Scramble(scrambled);
    Require(scrambled == bytes);

    CMacRomanWeatherStore store;
    store.Load(text);
    store.ConvertCharacters();
    for (int i = 0; i < store.GetCount(); ++i) {
        (void)store.GetWeatherText(i);
        (void)store.GetLocation(i);
        (void)store.GetCountry(i);
        (void)store.GetWeatherTypeId(i);
    }
    (void)store.FindLocationId(182);
    (void)store.GetDate();

    Require(file.WriteText(text, 2));
    file.SetLanguage(2);
    Require(file.ReadText() == text);
    return 0;
}
