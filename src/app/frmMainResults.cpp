/*
 * Connects the result list's clicks, double-clicks and keys to the pure rules in ResultList and
 * applies what they return to the tool bar, menu and status bar. resultClicked gathers the list's
 * state into a ClickInput and changes only the controls whose outcome member is filled.
 * resultActivated asks which activation applies and hands the current row's tag and index to the
 * download dispatcher. Enter takes the same activation path as a double-click.
 */
#include "app/frmMain.h"

#include "catalogue/ResultList.h"
#include "components/ItemList.h"

#include <QAction>

namespace {

// Raw codes from the list's key events: the first is matched in resultKeyDown, the other two as
// typed characters in resultKeyPress.
constexpr int kKeyF2 = 113;
constexpr int kCharEnter = 13;
constexpr int kCharCtrlA = 1;

} // namespace

bool frmMain::downloading() const
{
    // With no dispatcher attached, nothing counts as downloading.
    return m_dispatcher && m_dispatcher->downloading();
}

void frmMain::resultClicked()
{
    const int current = m_lstTree->currentIndex();
    ResultList::ClickInput in;
    in.mode = m_mode;
    in.listEmpty = m_lstTree->count() == 0;
    in.searchRunning = searchRunning;
    in.downloading = downloading();
    in.anySelected = m_lstTree->selectedCount() > 0;
    in.tag = m_lstTree->tag(current);
    in.websiteText = m_lstHTML->text(current);

    const ResultList::ClickOutcome out = ResultList::click(in);
    // Each optional left empty keeps that control as it is; the website flag drives both the
    // tool-bar button and the menu item.
    if (out.downloadEnabled)
        m_tbDownload->setEnabled(*out.downloadEnabled);
    if (out.websiteToolTip)
        m_tbWebsite->setToolTip(*out.websiteToolTip);
    if (out.websiteEnabled) {
        m_tbWebsite->setEnabled(*out.websiteEnabled);
        m_mnuVisit->setEnabled(*out.websiteEnabled);
    }
    if (out.emailEnabled)
        m_tbEmail->setEnabled(*out.emailEnabled);
    if (out.status)
        setStatus(*out.status);
}

void frmMain::resultActivated()
{
    const int row = m_lstTree->currentIndex();
    const auto activation = ResultList::activate(m_mode, searchRunning, downloading(), row >= 0);
    // Without a dispatcher the browser cannot be opened, so this returns before "Starting Browser"
    // is shown; the two waiting messages still appear.
    if (activation == ResultList::Activation::OpenInBrowser && !m_dispatcher)
        return;
    if (const QString status = ResultList::activationStatus(activation); !status.isEmpty())
        setStatus(status);
    if (!m_dispatcher)
        return;
    switch (activation) {
    case ResultList::Activation::DownloadResult:
        m_dispatcher->downloadResult(m_lstTree->tag(row), row);
        break;
    case ResultList::Activation::DownloadMessage:
        m_dispatcher->downloadMessage(m_lstTree->tag(row), row);
        break;
    case ResultList::Activation::OpenInBrowser:
        m_dispatcher->openSite(m_lstTree->tag(row), row);
        break;
    case ResultList::Activation::None:
    case ResultList::Activation::StopVerifyFirst:
    case ResultList::Activation::WaitForDownload:
        break;
    }
}

void frmMain::resultKeyDown(int keyCode)
{
    // The menu item's own shortcut usually takes F2 first; this is the path while the
    // key reaches the list, and it obeys the item's state the same way.
    if (keyCode == kKeyF2 && m_mnuDownloadSelected->isEnabled())
        m_mnuDownloadSelected->trigger();
}

void frmMain::resultKeyPress(int character)
{
    if (character == kCharEnter)
        resultActivated();
    else if (character == kCharCtrlA)
        m_lstTree->selectAll();
}
