// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/fuzz/harnesses.h"

#include <cstdio>
#include <cstdlib>

namespace ruvo::fuzz {

void require(bool condition, const char* what)
{
    if (condition)
        return;
    // Names the broken rule on stderr first; the abort alone would not say which rule failed.
    std::fprintf(stderr, "fuzz rule broken: %s\n", what);
    std::abort();
}

}  // namespace ruvo::fuzz
