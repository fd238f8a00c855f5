// SPDX-License-Identifier: GPL-3.0-or-later
#include "foundation/translation.h"

#include <cstdio>
#include <initializer_list>
#include <mutex>

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QLocale>
#include <QThread>
#include <QTranslator>

#include "foundation/settings.h"
#include "foundation/systemfolders.h"
#include "foundation/version.h"

// Zero-initialised before any constructor runs, so lookups made by other
// static initialisers find consistent (empty) state.
QTranslator* MainTranslator = nullptr;
std::map<int, std::string>* TTranslationCache::mNumCache = nullptr;
std::map<std::string, std::string>* TTranslationCache::mStringCache = nullptr;

namespace {

// Held across a lookup's search, its question to the translator and its
// store: lookups run on the GUI thread and on worker threads at once.
// Function-local so that it exists for lookups made during static
// initialisation.
std::mutex& cacheMutex()
{
    static std::mutex m;
    return m;
}

// Guards the creation of MainTranslator (taken after cacheMutex when both
// are needed, never the other way round).
std::mutex& loadMutex()
{
    static std::mutex m;
    return m;
}

TTranslationCache gTranslationCache;

void ensureTables()
{
    if (!TTranslationCache::mNumCache)
        TTranslationCache::mNumCache = new std::map<int, std::string>;
    if (!TTranslationCache::mStringCache)
        TTranslationCache::mStringCache = new std::map<std::string, std::string>;
}

QTranslator* currentTranslator()
{
    std::lock_guard<std::mutex> lock(loadMutex());
    return MainTranslator;
}

// The toolkit's own texts in the shown language; made once.
QTranslator* gToolkitTranslator = nullptr;

}  // namespace

bool loadLanguageFile(QTranslator& translator, const std::string& language)
{
    const QString file = QString::fromUtf8(language.c_str()) + QStringLiteral(".qm");
    const QFileInfo user(QDir(SystemFolders::getSpecificSettingsFolder(cLanguageFilesSection).toQString()), file);
    const QFileInfo shipped(
        QDir(SystemFolders::getSpecificResourceSettingsFolder(cLanguageFilesSection).toQString()), file);
    // The user's copy was made from an earlier shipped file: after an update
    // the shipped file is newer and wins, as the help collection does.
    const bool shippedFirst = shipped.exists() && user.exists() && shipped.lastModified() > user.lastModified();
    const QFileInfo& first = shippedFirst ? shipped : user;
    const QFileInfo& second = shippedFirst ? user : shipped;
    for (const QFileInfo* candidate : {&first, &second})
        if (candidate->exists() && translator.load(candidate->filePath()))
            return true;
    return false;
}

// The tables stay until the process ends: C strings handed out by LLL are
// kept by callers (static tables of texts among them) for the whole run,
// including the destructors of other globals that run after this one.
TTranslationCache::~TTranslationCache() = default;

void TTranslationCache::init()
{
    std::lock_guard<std::mutex> lock(cacheMutex());
    ensureTables();
}

std::string& TTranslationCache::getTranslation(const char* text, int id)
{
    ensureTables();
    if (id != 0)
        return (*mNumCache)[id];
    return (*mStringCache)[text];
}

std::string& TTranslationCache::putTranslation(const char* text, const char* translation, int id)
{
    std::string& entry = getTranslation(text, id);
    entry = translation;
    return entry;
}

const char* LLL(const char* text, int id)
{
    if (GlobalShutdown.load())
        return text;
    if (!text)
        text = "";

    std::lock_guard<std::mutex> lock(cacheMutex());
    std::string& cached = TTranslationCache::getTranslation(text, id);
    if (!cached.empty())
        return cached.c_str();

    QTranslator* translator = currentTranslator();
    if (!translator) {
        loadTranslator();
        translator = currentTranslator();
    }

    char disambiguation[16] = {0};
    if (id != 0)
        std::snprintf(disambiguation, sizeof disambiguation, "%05d", id);

    const QString answer = translator->translate("QObject", text, disambiguation, -1);
    if (!answer.isEmpty())
        return TTranslationCache::putTranslation(text, answer.toUtf8().constData(), id).c_str();
    // Cached as itself, so the translator is asked once per text.
    return TTranslationCache::putTranslation(text, text, id).c_str();
}

QString QLL(const char* text, int id)
{
    return QString::fromUtf8(LLL(text, id));
}

std::string InterfaceLanguage;
bool InterfaceLanguagePicked = false;

std::string getInterfaceLanguage()
{
    std::string language;
    TSettings settings;
    // "C" is the name of no language: earlier versions stored it at the
    // first start on a desktop without a language (LANG unset). It is no
    // choice, and the desktop's language is followed instead.
    if (settings.readString("Language", language) && !language.empty() && language != "C")
        return language;
    // A desktop without a language (LANG=C or unset) gets the interface in
    // English, and so it is named (the web links carry it).
    if (QLocale().language() == QLocale::C)
        return "English";
    return QLocale::languageToString(QLocale().language()).toUtf8().toStdString();
}

QLocale interfaceLocale()
{
    // The language the loaded translation file says it is in.
    const QTranslator* translator = currentTranslator();
    const QString code = translator ? translator->language() : QString();
    const QLocale locale(code);
    return code.isEmpty() || locale.language() == QLocale::C ? QLocale(QLocale::English) : locale;
}

std::string shownInterfaceLanguage()
{
    return QLocale::languageToString(interfaceLocale().language()).toStdString();
}

void loadTranslator()
{
    std::lock_guard<std::mutex> lock(loadMutex());
    if (MainTranslator)
        return;

    // Built fully before it is published: a lookup on another thread never
    // sees a half-loaded translator.
    auto* translator = new QTranslator;
    TSettings::setGlobalRoot(Version::Organization, Version::ShortProgramName, Version::DomainName);

    std::string dir;
    if (TSettings().readString("Dir", dir) && !dir.empty())
        SystemFolders::setInstallationLocation(dir);

    const std::string language = getInterfaceLanguage();
    if (language.empty() || !loadLanguageFile(*translator, language))
        loadLanguageFile(*translator, "English");

    // Loaded on a worker thread before the application object existed or
    // from inside one: hand the object to the application's thread, where
    // the application object will use it.
    if (QCoreApplication* app = QCoreApplication::instance())
        if (translator->thread() != app->thread() && translator->thread() == QThread::currentThread())
            translator->moveToThread(app->thread());

    MainTranslator = translator;
}

void attachTranslatorToApplication()
{
    loadTranslator();
    // The toolkit's own texts (key names in shortcuts such as "Strg+O", the
    // file dialogs, the menus of text fields) in the same language, from
    // the toolkit's translations (Debian: qttranslations5-l10n); without
    // them they stay English. Installed first, so that where both translate
    // a text the program's own file, asked first, wins.
    const QLocale shown = interfaceLocale();
    if (!gToolkitTranslator && shown.language() != QLocale::English) {
        auto* toolkit = new QTranslator;
        if (toolkit->load(shown, QStringLiteral("qtbase"), QStringLiteral("_"),
                          QLibraryInfo::location(QLibraryInfo::TranslationsPath)))
            gToolkitTranslator = toolkit;
        else
            delete toolkit;
    }
    if (gToolkitTranslator)
        QCoreApplication::installTranslator(gToolkitTranslator);
    QCoreApplication::installTranslator(currentTranslator());
}

const char* const cLanguageFilesSection = "Localizations";
