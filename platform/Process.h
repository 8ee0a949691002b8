// How the process ends: at once, with nothing of the program running after it.
#pragma once

#include <string_view>

namespace karvelion::platform {

// Ends the process at once with `status`, after flushing what was written to stdout and stderr.
// No destructor and no handler runs.
[[noreturn]] void EndProcess(int status);

// Writes "karvelion: <message>" as one line on stderr and ends the process with status 1.
[[noreturn]] void Fail(std::string_view message);

// Until StopWatchingStartUp, a fatal message from Qt (no display to connect to, no platform
// plugin) ends the process with one clear line and status 1 instead of an abort, and Qt's other
// messages are held back.
void WatchStartUp();
void StopWatchingStartUp();

}  // namespace karvelion::platform
