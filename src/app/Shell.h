#pragma once

#include "catalogue/MediaCatalogue.h"
#include "components/Prompts.h"

#include <QString>
#include <QStringList>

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

    // What a web search reads and changes besides the status: the keyword box and its
    // history, the file-type list, the result list's state, the debug window.
    virtual QString keywordText() const = 0;
    virtual QStringList keywordHistory() const = 0;
    virtual void addKeywordHistory(const QString &text) = 0; // the list keeps itself sorted
    virtual QString fileTypeText() const = 0;
    virtual TypeSelection typeSelection() const = 0;
    virtual void setResultsEnabled(bool enabled) = 0;
    virtual void setUsenetDisplay(bool on) = 0;
    virtual void focusFirstResult() = 0; // focus, first entry current and selected
    virtual void setBusyPointer(bool busy) = 0;
    // The download and edit menus, which a search locks besides the busy state.
    virtual void setSearchMenusEnabled(bool enabled) = 0;
    virtual bool debugWindowMarked() const = 0;
    virtual void showDebugText(const QString &text) = 0;

    // What a download run locks: the download and edit menus, the keyword box and the
    // tool bar's Download button.
    virtual void setDownloadControlsEnabled(bool enabled) = 0;
    // Captions of the frames around the downloaded-files and saved-sites lists.
    virtual void setFilesCaption(const QString &text) = 0;
    virtual void setSitesCaption(const QString &text) = 0;
    // While links are verified: the flashing "Verifying Files" label shows and the tool
    // bar's Download button is off.
    virtual void setVerifying(bool on) = 0;

    // Stop sets it; every long operation clears it when it begins and every loop of
    // those operations ends when it finds it set.
    bool cancelFlag = false;

    // Set while a web search (or a verification) runs; clicks on results read it.
    bool searchRunning = false;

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
