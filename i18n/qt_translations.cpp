/*
 * Swaps the application's Qt translator for a new language: the language id becomes a file name
 * suffix, that file is loaded from Qt's translations folder and the result is installed. A guarded
 * file-level pointer remembers the installed translator between calls. The old one goes before the
 * new one is loaded, so a failed load leaves none installed.
 */
#include "i18n/qt_translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QPointer>
#include <QTranslator>

#include "i18n/translator.h"

namespace {
// Owned by the application object (its child), so it goes with the application; the pointer clears then.
QPointer<QTranslator> g_installed;
}  // namespace

QString QtTranslationLanguage(int languageId) {
    switch (languageId) {
        case kEnglish:
            return QStringLiteral("en");
        case kFrench:
            return QStringLiteral("fr");
        case kItalian:
            return QStringLiteral("it");
        case kCzech:
            return QStringLiteral("cs");
        case kSpanish:
            return QStringLiteral("es");
        case kPolish:
            return QStringLiteral("pl");
        case kHungarian:
            return QStringLiteral("hu");
        case kDutch:
            return QStringLiteral("nl");
        case kDanish:
            return QStringLiteral("da");
        default:
            return QStringLiteral("de");
    }
}

void InstallQtTranslations(int languageId) {
    QCoreApplication* application = QCoreApplication::instance();
    if (!application) return;
    if (g_installed) {
        QCoreApplication::removeTranslator(g_installed);
        // Deleting also clears the guarded pointer, so it stays null if the load below fails.
        delete g_installed.data();
    }
    auto* translator = new QTranslator(application);
    if (translator->load(QStringLiteral("qtbase_") + QtTranslationLanguage(languageId),
                         QLibraryInfo::path(QLibraryInfo::TranslationsPath)) &&
        QCoreApplication::installTranslator(translator)) {
        g_installed = translator;
    } else {
        // The application is already its parent, so without this delete a translator that failed
        // would linger until exit.
        delete translator;
    }
}
