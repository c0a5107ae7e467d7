#pragma once

#include <cstdint>

/** How the status line is shown. The numbers are stable: the state document names them. */
enum class StatusLevel : std::int32_t
{
    idle = 0,
    busy = 1,
    warning = 2,
    error = 3
};
