#pragma once

#include "components/Prompts.h"

#include <QString>

#include <cstdint>

// What a long operation (search, group load, download run, verification) may do to the
// main window. The window implements it; controllers never touch a widget directly.
// The process-wide values (cancel flag, seconds counter, error flag) live here as plain
// data because every wait reads them between events.
class Shell
{
public:
    enum class Mode { Files = 0, Websites = 1, Usenet = 2, Top100 = 3 };

    virtual ~Shell() = default;

    virtual void setStatus(const QString &text) = 0;      // status panel 1
    virtual void setStatusDetail(const QString &text) = 0; // status panel 2
    virtual void setProgress(qint64 minimum, qint64 maximum, qint64 value) = 0;
    virtual void setBusy(bool busy) = 0;
    virtual bool isBusy() const = 0;
    virtual Mode mode() const = 0;
    virtual void setResultsCaption(const QString &text) = 0;
    virtual Prompts &prompts() = 0;

    // Stop sets it; every long operation clears it when it begins and every loop of
    // those operations ends when it finds it set.
    bool cancelFlag = false;

    // Last error number of any network component; 0 when none is pending, -1 for a
    // time-out or a failed local write.
    std::int32_t errorFlag = 0;

    // Raised once a second; waits with a time-out zero it when they begin and compare
    // it with their limit. Shared by all waits.
    int seconds() const { return m_seconds; }
    void resetSeconds() { m_seconds = 0; }
    void tickSeconds()
    {
        ++m_seconds;
        if (m_seconds > kSecondsWrap)
            m_seconds = 0;
    }
    static constexpr int kSecondsWrap = 32765;

private:
    int m_seconds = 0;
};
