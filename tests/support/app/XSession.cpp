/*
 * Starts and stops an X session by running a shell script from the source tree through
 * std::system. The constructor makes a temporary folder, runs the script's start step, reads
 * DISPLAY from the x.env file left there, and exports DISPLAY and the platform variable. A failing
 * step records a message in m_error and returns early. The destructor stops the session and
 * removes the folder.
 */
#include "XSession.h"

#include <cstdlib>
#include <fstream>
#include <sys/wait.h>

namespace {

// Single-quotes s for the shell and writes each embedded quote as '\'' (close, escaped quote,
// reopen), so it's becomes 'it'\''s'.
std::string quoted(const std::string &s)
{
    std::string out = "'";
    for (char c : s)
        out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

bool run(const std::string &command)
{
    const int status = std::system(command.c_str());
    // Succeeds only on a normal exit with status 0; a failed system() call (-1) or a process ended
    // by a signal counts as failure.
    return status != -1 && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

} // namespace

XSession::XSession()
{
    // Plain C++ and std::system: no Qt object may exist before the platform is chosen.
    const char *source = std::getenv("HAULWAVE_SOURCE_DIR");
    if (!source || !*source) {
        m_error = "HAULWAVE_SOURCE_DIR is not set (ctest sets it)";
        return;
    }
    m_script = std::string(source) + "/scripts/x-session";
    char pattern[] = "/tmp/haulwave-x-XXXXXX";
    // mkdtemp fills in the XXXXXX in place, so afterwards pattern holds the created path.
    if (!mkdtemp(pattern)) {
        m_error = "no temporary folder for the X session";
        return;
    }
    m_dir = pattern;
    if (!run(quoted(m_script) + " start " + quoted(m_dir))) {
        m_error = "scripts/x-session start failed (see the lines above)";
        return;
    }
    std::ifstream env(m_dir + "/x.env");
    std::string line;
    while (std::getline(env, line))
        if (line.rfind("DISPLAY=", 0) == 0)
            m_display = line.substr(8);
    if (m_display.empty()) {
        m_error = "scripts/x-session wrote no DISPLAY";
        return;
    }
    setenv("DISPLAY", m_display.c_str(), 1);
    setenv("QT_QPA_PLATFORM", "xcb", 1);
}

XSession::~XSession()
{
    // m_dir is still empty when the source variable was missing or mkdtemp failed, so there is
    // nothing to stop or remove.
    if (m_dir.empty())
        return;
    run(quoted(m_script) + " stop " + quoted(m_dir));
    run("rm -rf " + quoted(m_dir));
}

bool xdotool(const std::string &args)
{
    return run("xdotool " + args);
}
