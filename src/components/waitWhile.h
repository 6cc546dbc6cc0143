#pragma once

#include <functional>

// The one way the program waits for the network: runs the event loop, blocking until
// the next event arrives each time, until `condition` turns false or `*cancel` turns
// true. Timers, socket events and the Stop command all run during the wait, so a wait
// never freezes the window and never spins the processor.
//
// Returns true when the condition ended the wait, false when the cancel flag did.
// Pass nullptr for waits that must not end on the cancel flag.
bool waitWhile(const std::function<bool()> &condition, const bool *cancel);
