/*
 * Implements Shell for controller tests by storing every value it is handed in public fields that
 * the test reads back, and by returning fields the test sets beforehand for each query, such as
 * mode, keyword text and busy state. Prompts go to the embedded ScriptedPrompts, so message boxes
 * and dialogs are answered from its queues. Only the status text and progress keep more than the
 * last value: a full history and a call count.
 */
#pragma once

#include "ScriptedPrompts.h"
#include "app/Shell.h"

#include <QStringList>

// A window stand-in for controller tests: it keeps what it is told, so a test can check
// the status texts, captions, progress and the search's other effects on the window.
class RecordingShell final : public Shell
{
public:
    // Both the latest text and the whole sequence are kept, so a test can also check a status that
    // a later one overwrote.
    void setStatus(const QString &text) override
    {
        status = text;
        statusHistory.append(text);
    }
    void setStatusDetail(const QString &text) override { detail = text; }
    void setProgress(qint64 minimum, qint64 maximum, qint64 value) override
    {
        progressMinimum = minimum;
        progressMaximum = maximum;
        progressValue = value;
        // Counting calls lets a test tell whether progress was reported at all, even when every
        // value stays 0.
        ++progressCalls;
    }
    void setBusy(bool b) override { busy = b; }
    bool isBusy() const override { return busy; }
    Mode mode() const override { return currentMode; }
    void setResultsCaption(const QString &text) override { caption = text; }
    Prompts &prompts() override { return scripted; }

    QString keywordText() const override { return keywords; }
    QStringList keywordHistory() const override { return history; }
    void addKeywordHistory(const QString &text) override
    {
        history.append(text);
        // Every addition is kept, duplicates included, and the list is re-sorted without regard to
        // case after each one: adding "beta" and then "Alpha" gives Alpha, beta.
        history.sort(Qt::CaseInsensitive);
    }
    QString fileTypeText() const override { return fileType; }
    // The selection is worked out from fileType on each call, so a test changes it by changing
    // fileType alone.
    TypeSelection typeSelection() const override { return MediaCatalogue::chooseFileType(fileType); }
    void setResultsEnabled(bool enabled) override { resultsEnabled = enabled; }
    void setUsenetDisplay(bool on) override { usenetDisplay = on; }
    void focusFirstResult() override { ++focusedFirst; }
    void setBusyPointer(bool on) override { busyPointer = on; }
    void setSearchMenusEnabled(bool enabled) override { searchMenus = enabled; }
    bool debugWindowMarked() const override { return debugMarked; }
    void showDebugText(const QString &text) override { debugText = text; }
    void setDownloadControlsEnabled(bool enabled) override { downloadControls = enabled; }
    void setFilesCaption(const QString &text) override { filesCaption = text; }
    void setSitesCaption(const QString &text) override { sitesCaption = text; }
    void setVerifying(bool on) override
    {
        verifying = on;
        // Only a switch to on is counted, so each verification that starts adds one and turning it
        // off adds nothing.
        if (on)
            ++verifyRuns;
    }

    Mode currentMode = Mode::Files;
    QString keywords;
    QStringList history;
    QString fileType = QStringLiteral("*Audio Files");
    QString status, detail, caption, debugText, filesCaption, sitesCaption;
    QStringList statusHistory;
    qint64 progressMinimum = 0, progressMaximum = 0, progressValue = 0;
    int progressCalls = 0;
    bool busy = false;
    bool resultsEnabled = true;
    bool usenetDisplay = false;
    bool busyPointer = false;
    bool searchMenus = true;
    bool debugMarked = false;
    bool downloadControls = true;
    bool verifying = false;
    int verifyRuns = 0;
    int focusedFirst = 0;
    ScriptedPrompts scripted;
};
