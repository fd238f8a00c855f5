#include "tests/support/test_env.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <sys/stat.h>

namespace ruvo::test {
namespace {

std::string gProcessDir;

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
    if (!gProcessDir.empty() && !std::getenv("RUVO_KEEP_TEST_DIR")) {
        std::error_code ec;
        std::filesystem::remove_all(gProcessDir, ec);
    }
}

std::string makeSubDir(const char* name)
{
    const std::string path = gProcessDir + name;
    ::mkdir(path.c_str(), 0700);
    return path;
}

}  // namespace

void prepareEnvironment()
{
    loadHeadlessEnv();

    const char* root = std::getenv("RUVO_TEST_TMP_ROOT");
    if (!root || !*root)
        root = "/tmp";
    std::string templ = std::string(root) + "/ruvo-test-XXXXXX";
    if (!::mkdtemp(templ.data()))
        throw std::runtime_error("cannot create the test folder below " + std::string(root));
    gProcessDir = templ + "/";
    std::atexit(removeProcessDir);

    ::setenv("XDG_CONFIG_HOME", makeSubDir("config").c_str(), 1);
    ::setenv("XDG_DATA_HOME", makeSubDir("data").c_str(), 1);
    ::setenv("XDG_CACHE_HOME", makeSubDir("cache").c_str(), 1);
    ::setenv("XDG_RUNTIME_DIR", makeSubDir("runtime").c_str(), 1);
    ::setenv("HOME", makeSubDir("home").c_str(), 1);
    ::setenv("TMPDIR", makeSubDir("tmp").c_str(), 1);
    ::setenv("RUVO_OPEN_LOG", (gProcessDir + "open.log").c_str(), 1);
}

const std::string& processDir()
{
    return gProcessDir;
}

}  // namespace ruvo::test
