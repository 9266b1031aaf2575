#pragma once
// Files we write under a temporary name and rename when complete stay behind when the
// process is killed in between. At start-up the ones whose writer is gone are removed.
#include <string>

// Removes, below each folder (recursively, links not followed), the regular files named as
// our own temporaries name them whose process id names no running process:
// ".NAME.tmp-PID-N" (archives and extracted entries), "NAME.partPID" (installed packs) and
// "NAME.newPID" (XML files). Each removal writes a log line.
void RemoveStaleTemporaries(const std::string& folder);

// Removes a work folder that only a running instance uses (a re-pack's extracted pack), left
// whole by a killed one. Writes a log line when there was one.
void RemoveStaleWorkFolder(const std::string& folder);
