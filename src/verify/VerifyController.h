#pragma once

#include <QObject>
#include <QString>

class ItemList;
class Shell;
struct LiveSettings;

// The hand-off from a finished file search to verification: `VerifyResults` checks the
// HTTP links of the result list, then the FTP links, on a fresh frmVerify, and unloads it,
// which removes the red rows. The window is busy meanwhile and downloads are refused
// (the shell's searchRunning flag).
class VerifyController final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(VerifyController)

public:
    struct Parts
    {
        Shell &shell;
        LiveSettings &live;
        ItemList &lstTree;
        ItemList &lstHTML;
        ItemList &lstSites;
        QString tempFolder;
    };

    explicit VerifyController(Parts parts, QObject *parent = nullptr);

    // Returns when every link is checked or Stop was pressed.
    void VerifyResults();

    // Tests run the engine's once-a-second clock faster; 0 keeps 1000 ms.
    void setTickInterval(int milliseconds) { m_tickInterval = milliseconds; }

private:
    Parts m_parts;
    int m_tickInterval = 0;
};
