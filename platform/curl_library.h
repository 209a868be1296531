// libcurl, opened on first use instead of being linked: the frog goes to the network a few times a day, and
// libcurl brings some twenty libraries (TLS, Kerberos, LDAP, SSH, IDN) that would otherwise be mapped and
// relocated at every start and stay resident all day. Only the functions the HTTP client calls are looked up.
#pragma once

#include <curl/curl.h>

#include <string>

namespace platform {

struct CurlLibrary {
    decltype(&::curl_global_init) globalInit = nullptr;
    decltype(&::curl_easy_init) easyInit = nullptr;
    decltype(&::curl_easy_setopt) easySetopt = nullptr;
    decltype(&::curl_easy_perform) easyPerform = nullptr;
    decltype(&::curl_easy_getinfo) easyGetinfo = nullptr;
    decltype(&::curl_easy_cleanup) easyCleanup = nullptr;
    decltype(&::curl_slist_append) slistAppend = nullptr;
    decltype(&::curl_slist_free_all) slistFreeAll = nullptr;
};

/// The system's libcurl (soname libcurl.so.4), opened and globally initialised once per process; null when it
/// cannot be opened or lacks a function. `error` (optional) then says why, for a message. Thread-safe.
const CurlLibrary* Curl(std::string* error = nullptr);

}  // namespace platform
