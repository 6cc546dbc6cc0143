#pragma once

#include <string>

// An X display with a window manager for the tests under tests/desktop/, started by
// scripts/x-session before the QApplication exists (the platform plugin is chosen when it
// is built) and stopped when this object goes. Such a test builds it first in its own
// main(); it sets QT_QPA_PLATFORM=xcb and DISPLAY for the process.
class XSession
{
public:
    XSession();
    ~XSession();
    XSession(const XSession &) = delete;
    XSession &operator=(const XSession &) = delete;

    bool ok() const { return m_error.empty(); }
    const std::string &error() const { return m_error; }
    const std::string &display() const { return m_display; }

private:
    std::string m_script;
    std::string m_dir;
    std::string m_display;
    std::string m_error;
};

// Runs `xdotool ARGS` on the session's display; true when it exited with 0.
bool xdotool(const std::string &args);
