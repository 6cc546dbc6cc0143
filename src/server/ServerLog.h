#pragma once

#include <QString>

// The server's log: one line per record on stderr, UTC time first. Safe from any thread;
// a line is written whole, so records of several threads never interleave.
namespace ServerLog {

void line(const QString &text);

} // namespace ServerLog
