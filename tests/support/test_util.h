// Small helpers shared by the tests.
#pragma once

#include <string>
#include <vector>

namespace ruvo::test {

// A fresh, empty folder below the process's private folder, ending in '/'.
std::string scratchDir(const std::string& name);

// Path of a file kept in tests/data.
std::string dataPath(const std::string& name);

// Whole-file helpers; readFile gives an empty vector when the file is missing.
void writeFile(const std::string& path, const std::string& bytes);
std::vector<char> readFile(const std::string& path);

}  // namespace ruvo::test
