// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/support/test_env.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <sys/stat.h>

namespace ruvo::test {
namespace {

// Built on first use: the folder is made before the program's static
// initialisers run, when a namespace-scope string might not be constructed yet.
std::string& processDirStorage()
{
    static std::string* dir = new std::string;
    return *dir;
}

std::string replaceAll(std::string s, const std::string& from, const std::string& to)
{
    for (size_t pos = s.find(from); pos != std::string::npos; pos = s.find(from, pos + to.size()))
        s.replace(pos, from.size(), to);
    return s;
}

void loadHeadlessEnv()
{
    std::ifstream in(RUVO_HEADLESS_ENV);
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#')
            continue;
        const size_t eq = line.find('=');
        if (eq == std::string::npos)
            continue;
        std::string value = line.substr(eq + 1);
        value = replaceAll(value, "@SOURCE_DIR@", RUVO_SOURCE_DIR);
        value = replaceAll(value, "@BINARY_DIR@", RUVO_BINARY_DIR);
        ::setenv(line.substr(0, eq).c_str(), value.c_str(), 0);
    }
}

void removeProcessDir()
{
    if (!processDirStorage().empty() && !std::getenv("RUVO_KEEP_TEST_DIR")) {
        std::error_code ec;
        std::filesystem::remove_all(processDirStorage(), ec);
    }
}

std::string makeSubDir(const char* name)
{
    const std::string path = processDirStorage() + name;
    ::mkdir(path.c_str(), 0700);
    return path;
}

}  // namespace

void prepareEnvironment()
{
    if (!processDirStorage().empty())
        return;
    loadHeadlessEnv();

    const char* root = std::getenv("RUVO_TEST_TMP_ROOT");
    if (!root || !*root)
        root = "/tmp";
    std::string templ = std::string(root) + "/ruvo-test-XXXXXX";
    if (!::mkdtemp(templ.data()))
        throw std::runtime_error("cannot create the test folder below " + std::string(root));
    processDirStorage() = templ + "/";
    std::atexit(removeProcessDir);

    ::setenv("XDG_CONFIG_HOME", makeSubDir("config").c_str(), 1);
    ::setenv("XDG_DATA_HOME", makeSubDir("data").c_str(), 1);
    ::setenv("XDG_CACHE_HOME", makeSubDir("cache").c_str(), 1);
    ::setenv("XDG_RUNTIME_DIR", makeSubDir("runtime").c_str(), 1);
    ::setenv("HOME", makeSubDir("home").c_str(), 1);
    ::setenv("TMPDIR", makeSubDir("tmp").c_str(), 1);
    ::setenv("RUVO_OPEN_LOG", (processDirStorage() + "open.log").c_str(), 1);
}

const std::string& processDir()
{
    return processDirStorage();
}

namespace {
// Runs before the program's own static initialisers (lists of names and
// filters are built before main, and they may look up texts, which reads the
// settings store): the store's location must already be the private one.
__attribute__((constructor(101))) void prepareBeforeStaticInitialisers()
{
    prepareEnvironment();
}
}  // namespace

}  // namespace ruvo::test
