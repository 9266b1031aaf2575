#pragma once
// Starting programs from tests, without a shell. A child started here is killed by the kernel
// when the test process ends, also when a test crashes or ctest kills it at a timeout, so no
// server or display a test started outlives it.
#include <sys/types.h>

#include <string>
#include <utility>
#include <vector>

// The process environment with `extraEnv` ("NAME=value") entries replacing or adding names.
std::vector<std::string> MergedEnvironment(const std::vector<std::string>& extraEnv);

// Starts argv[0] (searched on PATH). `redirects` are {open descriptor, descriptor number in the
// child} pairs. Returns the pid, or -1 when the program could not be started.
pid_t SpawnTestChild(const std::vector<std::string>& argv, const std::vector<std::string>& extraEnv,
                     const std::vector<std::pair<int, int>>& redirects = {});
