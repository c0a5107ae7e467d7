#pragma once

#include <cstdint>

/** The job the controller is running. The numbers are stable: the state document names them. */
enum class JobKind : std::int32_t
{
    none = 0,
    import = 1,
    analyze = 2,
    preview = 3,     // in-memory preview processing
    exportFiles = 4  // "export" is a C++ keyword
};
