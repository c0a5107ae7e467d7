#pragma once

#include <vector>

/** Whether the process runs (a zombie, ended but not yet reaped, counts as ended). */
bool processIsRunning (int pid);

/** The processes whose parent is pid. */
std::vector<int> childProcessesOf (int pid);
