/*
 * Builds the data server's front page as one HTML string and supplies the escaping that page
 * needs. ProductPageHtml appends fixed markup from top to bottom, and the facts it is given change
 * only a few places: the address in the configuration example and the file links, the number of
 * cities, the paragraph on where the weather comes from and the remark about the account. The
 * address and the version go through EscapeHtml before they enter the markup, while the fixed text
 * is already written as HTML. Both functions build their result from their arguments and keep
 * nothing between calls.
 */
#include "dataserver/product_page.h"

#include "build_config.h"
#include "dataserver/data_files.h"

namespace dataserver {
namespace {

// Goes into the page's style element exactly as it stands, line breaks included, without passing
// through EscapeHtml. The raw string ends at the first closing parenthesis followed by a double
// quote, so a rule such as one with a quoted url() would need a custom delimiter here.
constexpr const char* kStyle = R"(
body { font-family: "DejaVu Sans", Verdana, sans-serif; max-width: 46em; margin: 2em auto; padding: 0 1em;
       color: #1d2b1f; background: #f4f8ef; line-height: 1.5; }
h1 { color: #2e6b2a; margin-bottom: 0.2em; }
h2 { color: #2e6b2a; border-bottom: 1px solid #c5d8bb; padding-bottom: 0.2em; margin-top: 1.6em; }
.lead { font-size: 1.15em; margin-top: 0; }
pre { background: #ffffff; border: 1px solid #c5d8bb; padding: 0.7em 1em; overflow-x: auto; }
code { font-family: "DejaVu Sans Mono", monospace; font-size: 0.95em; }
.source { font-weight: bold; }
.note { background: #fff8dc; border-left: 4px solid #d8b64a; padding: 0.5em 1em; }
footer { margin-top: 2.5em; font-size: 0.85em; color: #5d6f5f; }
)";

}  // namespace

// Works in a single pass over the input, so the "&" of a reference it has just written is not
// escaped again: "a<b&c" becomes "a&lt;b&amp;c". Text that is already escaped would be escaped a
// second time, so call it once per value. The five characters are ASCII, so the bytes of
// multi-byte UTF-8 characters fall through to the default case unchanged.
std::string EscapeHtml(const std::string& text) {
    std::string out;
    // Enough when nothing needs escaping; each reference is longer than its character, so the
    // string may still grow.
    out.reserve(text.size());
    for (const char c : text) {
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&quot;";
                break;
            case '\'':
                out += "&#39;";
                break;
            default:
                out += c;
        }
    }
    return out;
}

std::string ProductPageHtml(const ProductPageFacts& facts) {
    // Escaped once for both uses below, as text in the configuration example and inside a
    // double-quoted href. The quote characters matter for the second use, because an unescaped one
    // would end the attribute.
    const std::string baseUrl = EscapeHtml(facts.baseUrl);
    const std::string cities = std::to_string(facts.cityCount);
    std::string html;
    html += "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n";
    html += "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n";
    // The three escapes are the UTF-8 bytes of an em dash. A hex escape takes in as many hex
    // digits as follow it, so the blank after the last one also keeps it from running into the
    // next word.
    html += "<title>Plimbo \xE2\x80\x94 the weather frog</title>\n<style>";
    html += kStyle;
    html += "</style>\n</head>\n<body>\n";

    html += "<h1>Plimbo</h1>\n";
    html += "<p class=\"lead\">A tree frog in a glass jar on your desktop acts out the weather.</p>\n";

    html += "<h2>What Plimbo is</h2>\n";
    html +=
        "<p>Plimbo is a small desktop companion for Linux. A green tree frog lives in a glass jar in a "
        "shaped window on your desktop and acts out the weather of your city: sun, clouds, fog, rain, "
        "snow and thunderstorms. A thermometer shows the temperature, hovering over the frog shows the "
        "city's weather, and the city weather list lets you choose the frog's city.</p>\n";
    html +=
        "<p>Plimbo speaks German, English, French, Italian, Czech, Spanish, Polish, Hungarian, Dutch and "
        "Danish, shows degrees Celsius or Fahrenheit, works through an HTTP proxy and keeps the last "
        "weather it fetched for the next start.</p>\n";

    html += "<h2>Setting it up</h2>\n";
    html +=
        "<p>On Debian 12, from the folder of Plimbo's sources, one command installs what is needed, "
        "builds Plimbo and starts the frog:</p>\n";
    html += "<pre><code>scripts/run</code></pre>\n";
    html +=
        "<p>The frog fetches its weather from this data server. Start it (it listens on 127.0.0.1 "
        "only) with</p>\n";
    html += "<pre><code>build/dataserver/plimbo-dataserver</code></pre>\n";
    html +=
        "<p>It serves a bundled sample of the weather. For the current weather of every city, fetched "
        "from Open-Meteo.com about once an hour and kept in a folder of your choice:</p>\n";
    html +=
        "<pre><code>build/dataserver/plimbo-dataserver --source open-meteo "
        "--data-dir ~/.local/state/plimbo-dataserver</code></pre>\n";
    html +=
        "<p>To require an account, put it into a file that only the server's user can read, and name "
        "the file:</p>\n";
    // Escaped twice over: the doubled backslash leaves \n for the shell's printf to interpret, and
    // "&gt;" shows as the redirection sign. The umask makes the new file mode 0600, which
    // ReadAccountFile accepts; with a common umask of 022 it would be 0644 and be refused.
    html +=
        "<pre><code>(umask 077; printf '%s\\n' 'frog:secret' &gt; ~/.plimbo-dataserver-account)\n"
        "build/dataserver/plimbo-dataserver --account-file ~/.plimbo-dataserver-account</code></pre>\n";
    html +=
        "<p>Then tell the frog where its data is and which account to use, for every user of the "
        "machine, in <code>/etc/xdg/Norvant/plimbo.ini</code>:</p>\n";
    // The user name and password repeat the account "frog:secret" written by the command above, so
    // the two examples work together; change them together.
    html += "<pre><code>[DataServer]\nBaseURL=" + baseUrl + "\nUserName=frog\nPassword=secret</code></pre>\n";
    html +=
        "<p>Leave out <code>UserName</code> and <code>Password</code> when the server runs without an "
        "account. That file is readable by every user of the machine; a personal account goes into "
        "the user's own <code>~/.config/Norvant/plimbo.ini</code> instead.</p>\n";
    html +=
        "<p class=\"note\">Basic authentication over plain http shows the password to anyone on the "
        "network: use https for a data server that is not on the same machine.</p>\n";

    html += "<h2>Where the weather comes from</h2>\n";
    // The live source is asked first because bundledSample is true by default: facts with both
    // flags set describe Open-Meteo, and the sample paragraph needs liveSource to be false. With
    // neither set, the page describes a data folder.
    if (facts.liveSource) {
        html +=
            "<p class=\"source\"><a href=\"https://open-meteo.com/\">Weather data by Open-Meteo.com</a>, "
            "licensed under <a href=\"https://creativecommons.org/licenses/by/4.0/\">CC BY 4.0</a>.</p>\n";
        html += "<p>This server fetches the current temperature and weather of its " + cities +
                " cities from the Open-Meteo forecast API about once an hour; every record carries the "
                "local date of its reading. When the source cannot be reached it keeps serving the last "
                "complete set of files.</p>\n";
    } else if (facts.bundledSample) {
        html += "<p>This server serves the bundled sample data set: " + cities +
                " cities of Europe and the world with their weather conditions and temperatures. The "
                "sample carries its own date, 1 June 2026, marked as a sample in every language: it is "
                "not today's weather. A live weather source will fill the same files later.</p>\n";
    } else {
        html +=
            "<p>This server serves the data files of its data folder, which its administrator or a "
            "weather source keeps up to date; files missing there were filled from the bundled sample "
            "of " +
            cities + " cities, dated 1 June 2026.</p>\n";
    }
    html += "<p>The data files, one per language";
    html += facts.accountRequired ? " (this server asks for the account):" : ":";
    html += "</p>\n<ul>\n";
    for (const DataFileLanguage& language : DataFileLanguages()) {
        const std::string name(language.fileName);
        html += "<li><a href=\"" + baseUrl + name + "\"><code>" + name + "</code></a> \xE2\x80\x94 " +
                std::string(language.englishName) + "</li>\n";
    }
    html += "</ul>\n";

    html += "<footer>plimbo-dataserver " + EscapeHtml(build_config::kVersion) + "</footer>\n";
    html += "</body>\n</html>\n";
    return html;
}

}  // namespace dataserver
