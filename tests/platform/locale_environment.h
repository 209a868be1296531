// Test support: sets the locale variables the system language is read from (LC_ALL, LC_MESSAGES, LANG) for
// the life of the object and restores what the process had before. Test thread only.
#pragma once

#include <array>
#include <cstdlib>
#include <optional>
#include <string>

namespace plimbo_test {

class LocaleEnvironment {
public:
    /// nullptr unsets a variable.
    explicit LocaleEnvironment(const char* lang, const char* lcMessages = nullptr,
                               const char* lcAll = nullptr) {
        for (std::size_t i = 0; i < kNames.size(); ++i) {
            if (const char* value = std::getenv(kNames[i])) saved_[i] = value;
        }
        Set(lcAll, lcMessages, lang);
    }
    ~LocaleEnvironment() {
        for (std::size_t i = 0; i < kNames.size(); ++i)
            Put(kNames[i], saved_[i] ? saved_[i]->c_str() : nullptr);
    }
    LocaleEnvironment(const LocaleEnvironment&) = delete;
    LocaleEnvironment& operator=(const LocaleEnvironment&) = delete;

    void Set(const char* lcAll, const char* lcMessages, const char* lang) {
        Put("LC_ALL", lcAll);
        Put("LC_MESSAGES", lcMessages);
        Put("LANG", lang);
    }

private:
    static constexpr std::array<const char*, 3> kNames{"LC_ALL", "LC_MESSAGES", "LANG"};
    static void Put(const char* name, const char* value) {
        if (value) {
            ::setenv(name, value, 1);
        } else {
            ::unsetenv(name);
        }
    }
    std::array<std::optional<std::string>, 3> saved_;
};

}  // namespace plimbo_test
