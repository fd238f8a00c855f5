// SPDX-License-Identifier: GPL-3.0-or-later
#include "foundation/translation.h"

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QLocale>
#include <QTranslator>

#include <gtest/gtest.h>

#include "foundation/hfile.h"
#include "foundation/settings.h"
#include "foundation/systemfolders.h"
#include "foundation/version.h"
#include "tests/support/test_util.h"

namespace {

// The translator is loaded once per process and never reloaded, so its
// files and the interface language are put in place before any test runs:
// "Language" names a language without a file (Klingon), and English.qm lies
// in the user's Localizations folder, so every lookup in this process goes
// through the fallback to English.
class TranslationFiles : public ::testing::Environment {
public:
    // This runs once before any test. The Klingon setting and English.qm must be in place before
    // the first lookup creates the process-wide translator.
    void SetUp() override
    {
        // If a translator already exists at this point, the files below arrive too late, and every
        // Translation test skips.
        loadedEarly = MainTranslator != nullptr;
        // The global root must be set before TSettings writes, or the Language value would go
        // elsewhere.
        TSettings::setGlobalRoot(Version::Organization, Version::ShortProgramName, Version::DomainName);
        // A language with no file of its own forces every lookup through the English fallback.
        TSettings().writeString("Language", "Klingon");
        const hfilename folder = SystemFolders::getSpecificSettingsFolder("Localizations");
        hfile::makePath(folder);
        // The test data's English.qm is copied into the user's Localizations folder, where the
        // fallback finds it.
        const std::vector<char> qm = ruvo::test::readFile(ruvo::test::dataPath("translation/English.qm"));
        ruvo::test::writeFile(hfilename::fromDirAndName(folder, "English.qm").str(),
                              std::string(qm.begin(), qm.end()));
    }
    // loadedEarly is shared between the environment and the fixture, so a late setup turns into
    // skips rather than failures.
    static bool loadedEarly;
};
bool TranslationFiles::loadedEarly = false;

// Registering at static initialisation puts the environment in place before any test runs, and
// gtest takes ownership of it.
[[maybe_unused]] ::testing::Environment* const gTranslationFiles =
    ::testing::AddGlobalTestEnvironment(new TranslationFiles);

class Translation : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (TranslationFiles::loadedEarly)
            GTEST_SKIP() << "a lookup ran before the test files were in place";
        // The root is set again for each test, so the settings written and read below use the same
        // store.
        TSettings::setGlobalRoot(Version::Organization, Version::ShortProgramName, Version::DomainName);
    }
};

}  // namespace

TEST_F(Translation, FallsBackToEnglishAndUsesTheIdAsDisambiguation)
{
    // The translation comes from English.qm, looked up by the source text with the identifier as
    // the disambiguation.
    const char* t = LLL("Source text", 90001);
    EXPECT_STREQ(t, "Translated text");
    EXPECT_EQ(LLL("Source text", 90001), t) << "the second lookup returns the cached storage";
    EXPECT_EQ(QLL("Source text", 90001), QString("Translated text"));

    // Identifiers below 10000 are printed with five digits: 943 -> "00943".
    EXPECT_STREQ(LLL("Short id", 943), "Short id translated");
    // The UTF-8 bytes are returned unchanged, and QLL decodes the same entry as UTF-8.
    EXPECT_STREQ(LLL("Umlaut", 90004), "M\xC3\xBCller \xE2\x99\xAA");
    EXPECT_EQ(QLL("Umlaut", 90004), QString::fromUtf8("M\xC3\xBCller \xE2\x99\xAA"));

    // The same source text under another identifier is another entry.
    EXPECT_STREQ(LLL("Source text", 90002), "Second translated text");
}

TEST_F(Translation, UntranslatedTextIsCachedAsItself)
{
    // A static array gives a fixed address, so the inequality below shows the result is a copy
    // held in the cache.
    static const char error[] = "Error";
    const char* first = LLL(error, 10315);
    EXPECT_STREQ(first, "Error");
    EXPECT_NE(first, error) << "the answer lives in the cache, not in the caller's text";
    // A repeated lookup returns the same cached pointer, not a new copy.
    EXPECT_EQ(LLL(error, 10315), first);
}

TEST_F(Translation, IdentifierKeysTheCache)
{
    const char* first = LLL("Source text", 90001);
    // The cache is keyed by identifier alone, so another source text with id 90001 gets the entry
    // stored first.
    EXPECT_EQ(LLL("A different source text", 90001), first);
    EXPECT_STREQ(LLL("Cached first", 90010), "Cached first");
    // The first text stored under 90010 keeps answering for that identifier.
    EXPECT_STREQ(LLL("Cached second", 90010), "Cached first");
}

TEST_F(Translation, IdentifierZeroKeysByText)
{
    // With identifier 0, the text itself is the key, so each text gets its own entry and texts
    // missing from the file come back unchanged.
    EXPECT_STREQ(LLL("Plain key", 0), "Plain key translated");
    EXPECT_STREQ(LLL("Not in the file", 0), "Not in the file");
    const char* a = LLL("Zero one", 0);
    const char* b = LLL("Zero two", 0);
    EXPECT_STREQ(a, "Zero one");
    EXPECT_STREQ(b, "Zero two");
    EXPECT_EQ(LLL("Zero one", 0), a);
}

TEST_F(Translation, EmptyTextStaysEmpty)
{
    EXPECT_STREQ(LLL("", 90020), "");
    EXPECT_STREQ(LLL("", 90020), "");
    // An empty text stays empty whether it has a nonzero identifier or 0.
    EXPECT_STREQ(LLL("", 0), "");
}

TEST_F(Translation, ShutdownReturnsTheArgument)
{
    LLL("Source text", 90001);
    // While GlobalShutdown is set, LLL returns its argument untouched, even for an identifier that
    // is already cached.
    GlobalShutdown = true;
    static const char source[] = "Source text";
    const char* result = LLL(source, 90001);
    const char* unseen = LLL("Never looked up", 90030);
    GlobalShutdown = false;
    EXPECT_EQ(result, source);
    EXPECT_STREQ(unseen, "Never looked up");
    // Nothing reached the cache during shutdown: a later lookup with the
    // same identifier still takes its own text.
    EXPECT_STREQ(LLL("Looked up later", 90030), "Looked up later");
}

TEST_F(Translation, FormsSeeTheSameTranslator)
{
    // The translator is installed into the application, where only the context "QObject" finds the
    // entry. Another context falls back to the source text.
    attachTranslatorToApplication();
    EXPECT_EQ(QCoreApplication::translate("QObject", "Source text", "90001"), QString("Translated text"));
    EXPECT_EQ(QCoreApplication::translate("SomeForm", "Source text", "90001"), QString("Source text"));
}

// The shipped file of a language wins over the user's copy only when it is
// newer (an update); else the user's copy is loaded.
TEST_F(Translation, NewerShippedFileWinsOverTheUsersCopy)
{
    // The process id keeps the files of test processes that run at once apart.
    const std::string language = "Testish" + std::to_string(QCoreApplication::applicationPid());
    const hfilename userFile = hfilename::fromDirAndName(
        SystemFolders::getSpecificSettingsFolder(cLanguageFilesSection), language + ".qm");
    const hfilename shippedFolder = SystemFolders::getSpecificResourceSettingsFolder(cLanguageFilesSection);
    hfile::makePath(shippedFolder);
    const hfilename shippedFile = hfilename::fromDirAndName(shippedFolder, language + ".qm");
    // put copies a test file into place and backdates its modification time by ageSeconds, so the
    // relative ages decide which copy loads.
    const auto put = [](const hfilename& file, const char* data, int ageSeconds) {
        const std::vector<char> qm = ruvo::test::readFile(ruvo::test::dataPath(data));
        ruvo::test::writeFile(file.str(), std::string(qm.begin(), qm.end()));
        QFile f(file.toQString());
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.setFileTime(QDateTime::currentDateTime().addSecs(-ageSeconds), QFileDevice::FileModificationTime));
    };
    const auto loaded = [&] {
        QTranslator translator;
        EXPECT_TRUE(loadLanguageFile(translator, language));
        return translator.translate("QObject", "Source text", "90001").toStdString();
    };
    // The user's copy is 100 s old and the shipped file 10 s old, so the shipped file is newer and
    // wins.
    put(userFile, "translation/English.qm", 100);
    put(shippedFile, "translation/Updated.qm", 10);
    EXPECT_EQ(loaded(), "Updated text") << "an update reaches the user";
    // Rewritten 1 s ago, the user's copy is now newer than the 10 s-old shipped file and stays.
    put(userFile, "translation/English.qm", 1);
    EXPECT_EQ(loaded(), "Translated text") << "a copy newer than the shipped file stays";
    // With only the shipped file left, it is loaded.
    hfile::remove(userFile);
    EXPECT_EQ(loaded(), "Updated text");
    // With only the user's copy left, it is loaded.
    hfile::remove(shippedFile);
    put(userFile, "translation/English.qm", 100);
    EXPECT_EQ(loaded(), "Translated text");
    hfile::remove(userFile);
    QTranslator none;
    // When neither file exists, loading fails.
    EXPECT_FALSE(loadLanguageFile(none, language));
}

TEST_F(Translation, InterfaceLanguage)
{
    // This is the value the environment stored before any test ran.
    EXPECT_EQ(getInterfaceLanguage(), "Klingon");

    // An empty setting falls back to the language of the default QLocale.
    TSettings().writeString("Language", "");
    const QLocale previous;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    EXPECT_EQ(getInterfaceLanguage(), "German");
    // A removed setting falls back to the locale the same way an empty one does.
    TSettings().remove("Language");
    QLocale::setDefault(QLocale(QLocale::French, QLocale::France));
    EXPECT_EQ(getInterfaceLanguage(), "French");

    // The default locale and the Klingon setting are restored so later tests see the environment's
    // state.
    QLocale::setDefault(previous);
    TSettings().writeString("Language", "Klingon");
}

TEST_F(Translation, ConcurrentLookupsAgree)
{
    // Worker threads look texts up while others store new ones; each thread
    // must get its own texts and stable storage.
    constexpr int kThreads = 8;
    constexpr int kIds = 400;
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        // Each thread starts at its own offset into the 400 identifiers, so threads store and read
        // the same entries in different orders. For example, thread 1 begins at 91037.
        threads.emplace_back([&wrong, t] {
            std::vector<const char*> seen(kIds);
            for (int round = 0; round < 3; ++round) {
                for (int i = 0; i < kIds; ++i) {
                    const int id = 91000 + (i + t * 37) % kIds;
                    const std::string text = "text " + std::to_string(id);
                    const char* r = LLL(text.c_str(), id);
                    // The comparison checks content: each thread must get back the text it passed
                    // in.
                    if (text != r)
                        ++wrong;
                    const int slot = id - 91000;
                    // In rounds after the first, the pointer for an identifier must be the one
                    // seen before, so stored entries never move.
                    if (round > 0 && seen[size_t(slot)] != r)
                        ++wrong;
                    seen[size_t(slot)] = r;
                }
                // Each thread and round uses its own identifier-0 text (t × 1000 + round), so no
                // two threads store the same text.
                const std::string zero = "zero " + std::to_string(t * 1000 + round);
                if (zero != LLL(zero.c_str(), 0))
                    ++wrong;
                // A fixed file entry must read the same in every thread while others are adding
                // entries.
                if (std::string("Translated text") != LLL("Source text", 90001))
                    ++wrong;
            }
        });
    }
    for (std::thread& th : threads)
        th.join();
    EXPECT_EQ(wrong.load(), 0);
}
