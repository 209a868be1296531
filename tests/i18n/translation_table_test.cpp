#include "i18n/translation_table.h"

#include <gtest/gtest.h>

#include <QSet>

namespace {

// Both texts are UTF-8 and go through QString::fromUtf8 before a comparison. In the list below,
// "english" is one text; the test of whole rows puts the joined row of all nine languages there.
struct KeyCase {
    const char* key;
    const char* english;
};

// Every key the program's templates and code use, with its English text.
constexpr KeyCase kKeys[] = {
    {"&OK", "&OK"},
    {"A&bbrechen", "&Cancel"},
    {"Ort", "Location"},
    {"Land", "Country"},
    {"Wetterzustand", "Weather conditions"},
    {"Temperatur", "Temperature"},
    {"Alle Städte von A bis Z", "All cities from A to Z"},
    {"Nur Städte aus", "Only cities located in"},
    {"Die wärmsten Städte", "Warmest cities"},
    {"Die kältesten Städte", "Coldest cities"},
    {"Städtewetter", "City weather"},
    {"Verbindung durch einen Proxyserver", "Connection via a proxy server"},
    {"HTTP Proxy Server", "HTTP proxy server"},
    {"Port", "Port"},
    {"Proxyserver benötigt Paßwort", "Proxy server requires password"},
    {"Benutzername / Passwort für den Proxyserver", "User name / Password for proxy server"},
    {"Proxyeinstellungen", "Proxy settings"},
    {"&Englisch", "English"},
    {"&Deutsch", "German"},
    {"&Französisch", "French"},
    {"&Italienisch", "Italien"},
    {"&Tschechisch", "Czech"},
    {"Sprachauswahl", "Select a language"},
    {"Ländereinstellungen", "Country-specific settings"},
    {"F&ahrenheit", "F&ahrenheit"},
    {"Grad &Celsius", "Degrees &centigrade"},
    {"Abbrechen", "Cancel"},
    {"Ü&bernehmen", "&Apply"},
    {"Beenden", "Exit"},
    {"Neue Daten holen", "Get new data"},
    {"Städtewetter...", "City Weather..."},
    {"Optionen...", "Options..."},
    {"Plimbo im Internet", "Plimbo on the web"},
    {" als Standardstadt", " as default city"},
    {"&Schließen", "&Close"},
    {"Optionen", "Options"},
    {"Frage", "Question"},
    {"Es sind keine aktuellen Wetterdaten vorhanden.\n\nSoll Plimbo neue Wetterdaten aus dem Internet holen?",
     "No up-to-date weather data available!\n\nShall Plimbo get new weather data via the Internet?"},
    {"Plimbo holt gerade Daten...", "Plimbo is retrieving new data..."},
    {"Information", "Information"},
    {"Erweitert", "Extended"},
    {"Automatischer Start der Anwendung", "Automatic start of the application"},
    {"Wetterdaten nicht automatisch aktualisieren", "No automatic update of weather data"},
    {"Unterdrücke Datenfenster bei Mouseover", "Hide data window in case of mouse over"},
    {"Sortiere Wetterdaten", "Sorting weather data"},
    {"Plimbo Version 1.0", "Plimbo version 1.0"},
    {"Über Plimbo...", "About Plimbo..."},
    {"&Ungarisch", "Hungarian"},
    {"&Niederländisch", "Dutch"},
    {"&Polnisch", "Polish"},
    {"&Spanisch", "Spanish"},
    {"D&änisch", "Danish"},
    {"Datum:", "Date:"},
    {"Immer im Vordergrund", "Always in the foreground"},
    {"Ort &suchen...", "&Find a place..."},
    {"Ort suchen", "Find a place"},
    {"&Name des Ortes:", "&Name of the place:"},
    {"&Hinzufügen", "&Add"},
    {"Suche läuft...", "Searching..."},
    {"Kein Ort dieses Namens gefunden.", "No place of that name was found."},
    {"Der Datenserver ist nicht erreichbar, daher kann kein Ort gesucht werden.",
     "The data server cannot be reached, so no place can be searched for."},
    {"Dieser Datenserver kann keine Orte suchen.", "This data server cannot search for places."},
    {"Die Ortssuche ist gerade nicht verfügbar. Bitte später erneut versuchen.",
     "The place search is not available just now. Please try again later."},
    {"Der Ort konnte nicht hinzugefügt werden.", "The place could not be added."},
};

// Characters Windows-1252 holds: ASCII, Latin-1's letters and signs, and the 27 it puts at 0x80 ... 0x9F.
bool IsWindows1252(QChar c) {
    // The code points 0x80 to 0x9F are refused, because Windows-1252 uses those byte values for
    // characters that have other numbers in Unicode. The euro sign, for example, is byte 0x80 but
    // U+20AC. So "š" (U+0161) passes through the set, while "ě" (U+011B) does not, and a Czech
    // field may only hold the plain "e".
    const char16_t u = c.unicode();
    if (u < 0x80 || (u >= 0xA0 && u <= 0xFF)) return true;
    static const QSet<char16_t> kHigh = {0x20AC, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                         0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x017D, 0x2018,
                                         0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, 0x02DC,
                                         0x2122, 0x0161, 0x203A, 0x0153, 0x017E, 0x0178};
    return kHigh.contains(u);
}

// The first character a text holds that is no Windows-1252 text character (line breaks are), or null.
QChar FirstForeignCharacter(const QString& text) {
    // IsWindows1252 lets all of ASCII through, so control characters are sorted out here: a tab or
    // U+007F is reported, a line feed is accepted.
    for (QChar c : text) {
        if (!IsWindows1252(c) || (c.unicode() < 0x20 && c != QLatin1Char('\n')) || c.unicode() == 0x7F)
            return c;
    }
    return QChar();
}

// A text that is no key comes back as it was given. For rows such as "Port" or "&OK", whose
// English text equals the key, the lookup would thus succeed even without the row, and the
// comparison of the counts has to notice the gap. The count also catches a key added to the table
// but not to this list.
TEST(TranslationTable, HoldsExactlyTheProgramsKeysWithTheirEnglishTexts) {
    const CTranslationTable table;
    EXPECT_EQ(table.Keys().size(), qsizetype(std::size(kKeys)));
    for (const KeyCase& c : kKeys) {
        EXPECT_EQ(table.Translate(QString::fromUtf8(c.key), kEnglish), QString::fromUtf8(c.english)) << c.key;
    }
}

TEST(TranslationTable, RowsGivenInAllLanguagesAreKeptExactly) {
    // Here the second text is the complete row as TranslationText returns it, with its "@" signs.
    // Blanks count too: the fields of " als Standardstadt" each begin with one, and the message
    // rows keep their line breaks.
    const KeyCase rows[] = {
        {"&OK", "&OK@&OK@&OK@&OK@&OK@&Zatwierdam@&OK@&OK@&OK"},
        {"&Englisch", "English@Engelsk@Anglais@Angol@Engels@Angielski@Inglés@Inglese@Anglicky"},
        {"Grad &Celsius",
         "Degrees &centigrade@&Celsius@Degrés &centigrades@&Celsius fok@Graden &Celsius@Stopnie &Celsjusza@"
         "Grados &centígrados@Gradi &centigradi@Stupne &Celsius"},
        {" als Standardstadt",
         " as default city@ som standard-by@ ville par défaut@ alapértelmezett város@ als standaardstad@"
         " jako miasto standardowe@ como ciudad estándar@ come città di default@ jako standardní mesto"},
        {"Städtewetter...",
         "City Weather...@By-vejr...@Climat météo de la ville...@Városok hömérséklete@Het weer in de steden "
         "...@"
         "Pogoda w miescie@Condiciones metereológicas en las ciudades ...@Tempo in città ...@Pocasí ve "
         "mestech ..."},
        {"Plimbo holt gerade Daten...",
         "Plimbo is retrieving new data...@Plimbo er i gang med at hente nye data...@"
         "Plimbo récupère actuellement des données...@A Plimbo letölti az adatokat ...@"
         "Plimbo is bezig met het ophalen van gegevens ...@Plimbo wprowadza dane ...@Plimbo está obteniendo "
         "datos@"
         "Plimbo sta caricando nuovi dati ...@Plimbo vyvolává data ..."},
        {"Es sind keine aktuellen Wetterdaten vorhanden.\n\nSoll Plimbo neue Wetterdaten aus dem Internet "
         "holen?",
         "No up-to-date weather data available!\n\nShall Plimbo get new weather data via the Internet?@"
         "Aktuelle vejr-data foreligger ikke.\n\nSkal Plimbo hente nye vejr-data fra Internettet?@"
         "Aucune donnée météo n'est disponible actuelle-ment.\n\nPlimbo doit-il chercher de nouvelles "
         "don-nées "
         "météo sur Internet?@"
         "Nincs aktuális idöjárás adat.\n\nTöltse le a Plimbo az új idöjárási adatot az internetröl?@"
         "Er zijn geen actuele weersgegevens beschikbaar.\n\nWilt u dat Plimbo actuele weersgegevens van "
         "internet "
         "ophaalt?@"
         "Nie posiada aktualnych danych pogody;\n\nczy Plimbo ma wprowadzic nowe dane z internetu?@"
         "No hay datos metereológicos disponibles.\n\n¿Debe Plimbi obtener nuevos datos metereológicos de "
         "Internet?@"
         "Non sono presenti dati aggiornati sul tempo.\n\nPlimbo deve scaricare nuovi dati da Internet?@"
         "Aktuální údaje o pocasí nejsou k dispozici!\n\nMá Plimbo vyvolat nové údaje z internetu?"},
    };
    const CTranslationTable table;
    for (const KeyCase& row : rows) {
        // TranslationText gives the stored row uncut, so a change in any language or in the order
        // of the fields shows up here, where a lookup would see one column only.
        EXPECT_EQ(table.TranslationText(QString::fromUtf8(row.key)), QString::fromUtf8(row.english))
            << row.key;
    }
}

// The rows are taken from the table itself, so a new row is checked without a change here. The
// trace names the key, and further down the column, in which a check failed.
TEST(TranslationTable, EveryRowHasNineWindows1252FieldsWithTheKeysConventions) {
    const CTranslationTable table;
    for (const QString& key : table.Keys()) {
        SCOPED_TRACE(key.toStdString());
        EXPECT_TRUE(FirstForeignCharacter(key).isNull());
        // Nine fields mean exactly eight "@" signs in a row, so no translation can contain that
        // character. An empty field would still be counted by split, which is why blank fields get
        // a check of their own below.
        const QStringList fields = table.TranslationText(key).split(QLatin1Char('@'));
        ASSERT_EQ(fields.size(), 9);
        const bool keyHasMarker = key.contains(QLatin1Char('&'));
        const bool englishHasMarker = fields[0].contains(QLatin1Char('&'));
        // English may drop the key's marker but not add one: "&Englisch" becomes "English",
        // whereas a key without "&" must have an English text without it.
        EXPECT_TRUE(keyHasMarker || !englishHasMarker);
        for (int column = 0; column < fields.size(); ++column) {
            const QString& field = fields[column];
            SCOPED_TRACE("column " + std::to_string(column) + ": " + field.toStdString());
            EXPECT_FALSE(field.trimmed().isEmpty());
            const QChar foreign = FirstForeignCharacter(field);
            EXPECT_TRUE(foreign.isNull()) << "U+" << std::hex << int(foreign.unicode());
            // A marker wherever the English text has one, exactly one, and in front of a letter.
            if (englishHasMarker) {
                // These two checks stop the test instead of just recording a failure, since the
                // lines after them rely on the result: the marker must exist for indexOf to give a
                // position, and a character must follow it for the access to field[at + 1] to stay
                // inside the text.
                ASSERT_EQ(field.count(QLatin1Char('&')), 1);
                const qsizetype at = field.indexOf(QLatin1Char('&'));
                ASSERT_LT(at + 1, field.size());
                EXPECT_TRUE(field[at + 1].isLetter());
            } else {
                EXPECT_FALSE(field.contains(QLatin1Char('&')));
            }
            // A key that is the second half of a composed text keeps its leading blank.
            EXPECT_EQ(field.startsWith(QLatin1Char(' ')), key.startsWith(QLatin1Char(' ')));
            // The question about missing weather data has two line breaks between its sentences,
            // so each of its nine translations needs two as well.
            EXPECT_EQ(field.count(QLatin1Char('\n')), key.count(QLatin1Char('\n')));
        }
    }
}

}  // namespace
