// The product page the data server shows at "/": what Plimbo is, how to set it up and where its weather
// comes from. It is the build's default product web site, so the frog's links land here. Pure; any thread.
#pragma once

#include <string>

namespace dataserver {

struct ProductPageFacts {
    std::string baseUrl;        // where this server serves the data files, e.g. http://127.0.0.1:8417/plimbo/
    int cityCount = 0;          // cities in each data file
    bool bundledSample = true;  // false: files from --data-dir
    bool liveSource = false;    // the files are refreshed from Open-Meteo
    bool accountRequired = false;
};

/// The page as HTML, UTF-8.
std::string ProductPageHtml(const ProductPageFacts& facts);

/// The text with &, <, >, " and ' written as HTML character references.
std::string EscapeHtml(const std::string& text);

}  // namespace dataserver
