/*
 * Loads libcurl at run time and hands out a table of its functions. The first call of Curl runs
 * Open, which opens the library, fills the table through Resolve and then initialises curl
 * globally. The outcome is kept in a static for the rest of the process, so a failure is
 * remembered too and not tried again.
 */
#include "platform/curl_library.h"

#include <dlfcn.h>

namespace platform {
namespace {

struct Loaded {
    CurlLibrary library;
    bool ok = false;
    std::string error;
};

template <typename Function>
bool Resolve(void* handle, const char* name, Function& function, std::string& error) {
    // The type is deduced from the table's member, so the cast gives the signature that curl's own
    // header declares.
    function = reinterpret_cast<Function>(::dlsym(handle, name));
    if (!function) error = std::string("libcurl.so.4 has no ") + name;
    return function != nullptr;
}

Loaded Open() {
    Loaded loaded;
    // Never closed: sessions and handles may live until the process ends.
    void* handle = ::dlopen("libcurl.so.4", RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        const char* reason = ::dlerror();
        loaded.error = reason ? reason : "cannot open libcurl.so.4";
        return loaded;
    }
    CurlLibrary& curl = loaded.library;
    // The chain stops at the first missing name, so the error tells which one that was.
    loaded.ok = Resolve(handle, "curl_global_init", curl.globalInit, loaded.error) &&
                Resolve(handle, "curl_easy_init", curl.easyInit, loaded.error) &&
                Resolve(handle, "curl_easy_setopt", curl.easySetopt, loaded.error) &&
                Resolve(handle, "curl_easy_perform", curl.easyPerform, loaded.error) &&
                Resolve(handle, "curl_easy_getinfo", curl.easyGetinfo, loaded.error) &&
                Resolve(handle, "curl_easy_cleanup", curl.easyCleanup, loaded.error) &&
                Resolve(handle, "curl_slist_append", curl.slistAppend, loaded.error) &&
                Resolve(handle, "curl_slist_free_all", curl.slistFreeAll, loaded.error);
    // Runs only once every name is resolved, and before a caller can get the table, because global
    // initialisation must precede the other curl calls.
    if (loaded.ok && curl.globalInit(CURL_GLOBAL_DEFAULT) != CURLE_OK) {
        loaded.ok = false;
        loaded.error = "libcurl could not be initialised";
    }
    return loaded;
}

}  // namespace

const CurlLibrary* Curl(std::string* error) {
    static const Loaded loaded = Open();  // thread-safe initialisation
    if (!loaded.ok && error) *error = loaded.error;
    return loaded.ok ? &loaded.library : nullptr;
}

}  // namespace platform
