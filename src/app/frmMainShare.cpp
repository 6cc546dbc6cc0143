/*
 * Wires the share, find and help menu commands to the main window and carries them out. Find runs
 * FindText over the result list's row texts, applies the selection and keeps m_findNextStart so
 * Find Next continues after the last match. The modal find dialog calls back into findText and
 * reports text and find-all changes. Copy, email and visit ask ShareRules what to do for the
 * current row, then write the clipboard, show a prompt or pass a target to the injected opener.
 * m_makerHost feeds the support, help and email texts.
 */
#include "app/frmMain.h"

#include "app/AppConfig.h"
#include "app/MainLayout.h"
#include "app/Settings.h"
#include "catalogue/FindText.h"
#include "catalogue/ShareRules.h"
#include "components/ItemList.h"
#include "components/Prompts.h"
#include "ui/ItemListView.h"
#include "ui/frmFind.h"
#include "ui/frmQuickHelp.h"

#include <QAction>
#include <QClipboard>
#include <QGuiApplication>

#include <utility>

using namespace Qt::Literals::StringLiterals;

void frmMain::wireShareCommands()
{
    // Set here as the default, so a setOpener call must come after this one to keep its host.
    m_makerHost = AppConfig::kMakerHost;
    // Looks up a menu action by object name; the assert checks only in debug builds that it
    // exists.
    const auto action = [this](const QString &name) {
        QAction *found = findChild<QAction *>(name);
        Q_ASSERT(found);
        return found;
    };
    connect(action(u"mnuCopy"_s), &QAction::triggered, this, &frmMain::copyLink);
    connect(action(u"mnuFind"_s), &QAction::triggered, this, &frmMain::showFind);
    // Find Next repeats the stored text and resumes at m_findNextStart.
    connect(action(u"mnuFindNext"_s), &QAction::triggered, this,
            [this] { findText(m_findText); });
    connect(action(u"mnuQuickHelp"_s), &QAction::triggered, this, &frmMain::showQuickHelp);
    connect(action(u"mnuSupport"_s), &QAction::triggered, this, &frmMain::openSupport);
    connect(m_mnuVisit, &QAction::triggered, this, &frmMain::visitWebsite);
    connect(m_mnuEmail, &QAction::triggered, this, &frmMain::emailLink);
}

void frmMain::setOpener(std::function<void(const QString &)> open, const QString &makerHost)
{
    m_open = std::move(open);
    m_makerHost = makerHost;
}

void frmMain::openTarget(const QString &target)
{
    // An empty opener makes every open request do nothing.
    if (m_open)
        m_open(target);
}

bool frmMain::findText(const QString &text)
{
    ItemList &list = *m_lstTree;
    const bool redraw = list.redraw();
    // One reset for the view instead of a signal per row changed.
    list.setRedraw(false);
    // Clearing first means a find with empty text leaves no row selected and m_findNextStart
    // unchanged.
    list.deselectAll();
    // The scan takes milliseconds even for a long list and never returns to the event
    // loop, so there is no busy pointer to show, and a running search cannot add rows
    // under it.
    const FindText::Outcome out =
        FindText::search(text, m_live.findAll, m_findNextStart, list.count(),
                         [&list](int row) { return list.text(row); });
    for (const int row : out.matches)
        list.setSelected(row, true);
    m_findNextStart = out.nextStart;
    list.setRedraw(redraw);
    // Turning redraw back on resets the view to the top; the match is what the user
    // wants to see.
    if (redraw && !out.matches.empty())
        m_lstTreeView->showRow(out.matches.front());
    if (out.notFoundMessage)
        m_prompts.message(FindText::kNotFound, Prompts::Icon::None, QString(),
                          Prompts::Buttons::Ok);
    return out.found;
}

void frmMain::showFind()
{
    // The dialog lives on the stack for the modal exec, so its connections end with it.
    frmFind dialog(m_findText, m_live.findAll, [this](const QString &text) {
        return findText(text);
    }, this);
    connect(&dialog, &frmFind::findTextChanged, this, [this](const QString &text) {
        m_findText = text;
        Settings::writeLastFind(m_store, text);
    });
    connect(&dialog, &frmFind::findAllChanged, this, [this](bool on) { m_live.findAll = on; });
    // Places the dialog down and to the right of the window, by the same converted offset on both
    // axes.
    const int offset = MainLayout::toPixels(500);
    dialog.setFramePosition(pos() + QPoint(offset, offset));
    dialog.exec();
}

void frmMain::copyLink()
{
    const std::optional<QString> link = ShareRules::copyText(
        m_lstTree->count(), m_lstTree->selectedCount(), m_lstTree->tag(m_lstTree->currentIndex()));
    // When ShareRules gives no text, the clipboard is left untouched.
    if (link)
        QGuiApplication::clipboard()->setText(*link);
}

void frmMain::emailLink()
{
    if (m_lstTree->count() == 0 || m_lstTree->selectedCount() == 0) {
        m_prompts.message(ShareRules::kNoItemForEmail, Prompts::Icon::Critical);
        return;
    }
    const int row = m_lstTree->currentIndex();
    QClipboard *clipboard = QGuiApplication::clipboard();
    // The clipboard holds the link text before the prompt, so the user can paste it into the mail
    // that Ok opens.
    clipboard->clear();
    clipboard->setText(ShareRules::emailText(m_lstTree->text(row), m_lstTree->tag(row),
                                             m_makerHost));
    const Prompts::Answer answer = m_prompts.message(ShareRules::kEmailQuestion,
        Prompts::Icon::Information, QString(), Prompts::Buttons::OkCancel);
    if (answer == Prompts::Answer::Ok)
        openTarget(ShareRules::kMailTo);
}

void frmMain::visitWebsite()
{
    const int row = m_lstTree->currentIndex();
    ShareRules::VisitInput in;
    in.mode = m_mode;
    in.rowCount = m_lstTree->count();
    in.selectedCount = m_lstTree->selectedCount();
    in.currentTag = m_lstTree->tag(row);
    in.pageCount = m_lstHTML->count();
    // m_lstHTML is read at the same row as lstTree, so the two lists must stay in step row for
    // row.
    in.pageTag = m_lstHTML->tag(row);
    const ShareRules::Visit visit = ShareRules::visit(in);
    // A message wins over the target: nothing opens when ShareRules has something to say.
    if (!visit.message.isEmpty())
        m_prompts.message(visit.message, visit.icon);
    else
        openTarget(visit.target);
}

void frmMain::openSupport()
{
    openTarget(ShareRules::supportPage(m_makerHost));
}

void frmMain::showQuickHelp()
{
    if (!m_quickHelp) {
        // Created once and parented to the window; its support address and help page are taken
        // from m_makerHost at that moment, so a later host change does not reach it.
        m_quickHelp = new frmQuickHelp(ShareRules::supportEmail(m_makerHost),
                                       ShareRules::usenetHelpPage(m_makerHost), this);
        connect(m_quickHelp, &frmQuickHelp::openRequested, this, &frmMain::openTarget);
    }
    m_quickHelp->show();
    m_quickHelp->raise();
    m_quickHelp->activateWindow();
}
