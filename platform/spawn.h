// Starting another program: posix_spawn with an argument list, never through a shell, so that no argument
// is split or read as a command. The child's standard input, output and error are /dev/null: the programs
// started here say nothing, and the caller's terminal stays quiet. Any thread.
#pragma once

#include <string>
#include <vector>

namespace platform {

/// Starts `program` (a path; no search of PATH) with `arguments` as its argv[1...] and the caller's
/// environment, and returns its process id at once; -1 when it could not start (no such file, not
/// executable), with `error` (optional) saying why. The child must be reaped (child_process.h).
int SpawnProgram(const std::string& program, const std::vector<std::string>& arguments,
                 std::string* error = nullptr);

}  // namespace platform
