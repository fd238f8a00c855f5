// SPDX-License-Identifier: GPL-3.0-or-later
// Interface texts: every user-visible text set from code passes through LLL
// or QLL with a numeric identifier that belongs to exactly one source text
// (identifier 0 makes the text itself the key).
//
// Lookups may run on any thread; the returned C strings stay valid until
// the program exits. A lookup loads the translator, which reads the
// settings store: a global keeps a TDeferredText, never a looked-up text.
#pragma once

#include <atomic>
#include <cstring>
#include <map>
#include <string>

#include <QLocale>
#include <QString>

class QTranslator;

// Set once by the application shell after its event loop has ended; from
// then on LLL returns its argument unchanged.
extern std::atomic<bool> GlobalShutdown;

// The process-wide translator, null until loadTranslator() creates it.
extern QTranslator* MainTranslator;

// The translated UTF-8 text, or `text` itself.
const char* LLL(const char* text, int id);
// QString::fromUtf8(LLL(text, id)).
QString QLL(const char* text, int id);

// A translated text held by a global: looked up when it is used (LLL caches
// it), never by the global's initialiser, so that nothing reads the
// settings store (the interface language) before main has named and
// checked it. The lookup is written where the global is defined:
//   const TDeferredText szCantOpenFile([] { return LLL("Cannot open file", 10185); });
class TDeferredText
{
public:
    constexpr explicit TDeferredText(const char* (*lookup)()) : mLookup(lookup) {}

    const char* c_str() const { return mLookup(); }
    operator const char*() const { return mLookup(); }

    friend bool operator==(const TDeferredText& a, const char* b) { return std::strcmp(a.c_str(), b) == 0; }
    friend bool operator==(const char* a, const TDeferredText& b) { return b == a; }
    friend bool operator==(const TDeferredText& a, const std::string& b) { return b == a.c_str(); }
    friend bool operator==(const std::string& a, const TDeferredText& b) { return a == b.c_str(); }

private:
    const char* (*mLookup)();
};

// The chosen interface language name; empty until start-up sets it from
// getInterfaceLanguage() (the languages dialog changes it). GUI thread.
extern std::string InterfaceLanguage;
// Set when the person picked InterfaceLanguage in the languages dialog in
// this run, which stores the pick under "Language" at once (and the orderly
// end again when it saves the options); a start without a stored pick
// follows the desktop's language. GUI thread.
extern bool InterfaceLanguagePicked;

// The interface language name: "Language" in the settings store (the one
// the person picked), else the desktop's language (the system locale's,
// e.g. "German"; "English" for a desktop without one, LANG=C). A stored "C"
// counts as none.
std::string getInterfaceLanguage();
// The locale of the language the interface is shown in (the one the loaded
// translation file is in; English without one), for texts written in it
// (dates with month names); numbers follow the desktop's locale (QLocale()).
QLocale interfaceLocale();
// That language's English name ("German").
std::string shownInterfaceLanguage();
// Loads "<language>.qm" into `translator`: the user's copy in the settings
// folder, else the shipped one; the shipped one first when it is newer than
// the user's copy (an update). False when neither loads.
bool loadLanguageFile(QTranslator& translator, const std::string& language);
// Creates and loads MainTranslator once.
void loadTranslator();
// loadTranslator(), then installs the translator in the application object.
void attachTranslatorToApplication();

class TTranslationCache
{
public:
    ~TTranslationCache();
    static void init();
    // The cached entry for `id` (not 0) or for `text` (id 0), created empty
    // when missing. The caller holds the cache lock (see translation.cpp).
    static std::string& getTranslation(const char* text, int id);
    static std::string& putTranslation(const char* text, const char* translation, int id);

    static std::map<int, std::string>* mNumCache;
    static std::map<std::string, std::string>* mStringCache;
};

// The folder of the translation files ("Localizations"), below the settings
// folder (the user's own copies) and below the resource folder (those
// installed with the program).
extern const char* const cLanguageFilesSection;
