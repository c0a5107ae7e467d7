#pragma once

#include <cstdio>
#include <cstdlib>

/** Stops the fuzz run with a report when a property every input must keep is broken. */
inline void fuzzRequire (bool condition, const char* what)
{
    if (! condition)
    {
        std::fprintf (stderr, "property broken: %s\n", what);
        std::abort();
    }
}
