/*
 * Runs one verification pass over the result list. It marks the shell busy and verifying, builds a
 * frmVerify on the shared lists, and checks the HTTP links, then the FTP links. Each phase fills
 * the engine's work list, starts that phase's timer and waits for lDone or the cancel flag. The
 * engine is then unloaded and the shell's state is restored.
 */
#include "verify/VerifyController.h"

#include "app/Shell.h"
#include "components/ItemList.h"
#include "components/waitWhile.h"
#include "verify/frmVerify.h"

using namespace Qt::StringLiterals;

VerifyController::VerifyController(Parts parts, QObject *parent)
    : QObject(parent)
    , m_parts(std::move(parts))
{
}

void VerifyController::VerifyResults()
{
    Shell &shell = m_parts.shell;
    shell.setBusy(true);
    shell.setVerifying(true);
    shell.setBusyPointer(true);
    shell.setStatus(u"Verifying Files, Please Wait..."_s);
    // Cleared before the engine exists, so a Stop left over from an earlier run cannot end this
    // one. searchRunning stays set until the engine has been unloaded.
    shell.cancelFlag = false;
    shell.searchRunning = true;

    {
        frmVerify engine(frmVerify::Parts {shell, m_parts.live, m_parts.lstTree, m_parts.lstHTML,
            m_parts.lstSites, m_parts.tempFolder});
        if (m_tickInterval > 0)
            engine.setTickInterval(m_tickInterval);

        // A phase with no matching links returns without starting its timer or waiting.
        const auto phase = [&](const QString &prefix, QTimer &timer) {
            engine.lstTemp().clear();
            engine.lDone = false;
            engine.MovetoTemp(prefix);
            if (engine.lstTemp().count() == 0)
                return;
            timer.start();
            waitWhile([&engine] { return !engine.lDone; }, &shell.cancelFlag);
            timer.stop();
        };
        phase(u"HTTP://"_s, engine.TimerVH());
        // After a Stop during the HTTP phase, the FTP phase is not started at all.
        if (!shell.cancelFlag)
            phase(u"FTP://"_s, engine.TimerVF());
        // Unloading inside the scope removes the red rows before the engine is destroyed, so the
        // destructor's own unload call then does nothing.
        engine.unload();
    }

    shell.searchRunning = false;
    shell.setVerifying(false);
    m_parts.lstTree.setRedraw(true);
    shell.setProgress(0, 1, 0);
    // After a Stop, unload has already set the cancelled status, which "Done" would overwrite.
    if (!shell.cancelFlag)
        shell.setStatus(u"Done"_s);
    shell.setBusy(false);
    shell.setBusyPointer(false);
}
