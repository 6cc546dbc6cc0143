/*
 * Builds the main window's menu bar and tool bar, and turns their items and buttons into the
 * window's request signals or its own slots. Every menu and action gets an object name as well as
 * a caption, through the two helpers below. All tool-bar clicks reach one handler,
 * dispatchToolbar, which tells the buttons apart mostly by caption, since the Search button's
 * caption changes to Stop. The debug window is created once here, and a checkable menu item tracks
 * whether it is shown. Both builders must run before applyMode, which dereferences the m_tb and
 * m_mnu pointers they set.
 */
#include "app/frmMain.h"

#include "app/ModeTable.h"
#include "ui/Artwork.h"
#include "ui/frmAbout.h"
#include "ui/frmDebug.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QToolBar>
#include <QToolButton>

using namespace Qt::Literals::StringLiterals;

namespace {

// Both the menu and its menu action carry the name, so either one can be looked up by object name;
// an ampersand in the caption marks the Alt mnemonic.
QMenu *menu(QMenuBar *bar, const QString &name, const QString &caption)
{
    QMenu *m = bar->addMenu(caption);
    m->setObjectName(name);
    m->menuAction()->setObjectName(name);
    return m;
}

// With the default empty key sequence the action gets no shortcut.
QAction *item(QMenu *menu, const QString &name, const QString &caption,
              const QKeySequence &shortcut = {})
{
    QAction *action = menu->addAction(caption);
    action->setObjectName(name);
    action->setShortcut(shortcut);
    return action;
}

} // namespace

void frmMain::buildMenus()
{
    QMenuBar *bar = menuBar();

    QMenu *file = menu(bar, u"mnuFile"_s, u"&File"_s);
    QAction *setup = item(file, u"mnuSetup"_s, u"S&etup"_s);
    m_mnuSearch = item(file, u"mnuSearch"_s, u"&Search"_s);
    m_mnuStop = item(file, u"mnuStop"_s, u"S&top"_s);
    file->addSeparator();
    // Exit only raises exitRequested; closing the window is left to whoever handles that signal.
    QAction *exit = item(file, u"mnuExit"_s, u"E&xit"_s, QKeySequence(Qt::CTRL | Qt::Key_X));

    QMenu *edit = menu(bar, u"mnuEdit"_s, u"&Edit"_s);
    m_mnuEdit = edit;
    // Copy, Find, Find Next, Quick Help and Support are wired in frmMainShare.cpp.
    item(edit, u"mnuCopy"_s, u"&Copy"_s, QKeySequence(Qt::CTRL | Qt::Key_C));
    item(edit, u"mnuFind"_s, u"&Find"_s, QKeySequence(Qt::CTRL | Qt::Key_F));
    item(edit, u"mnuFindNext"_s, u"Find &Next"_s, QKeySequence(Qt::Key_F3));

    m_mnuDownload = menu(bar, u"mnuDownload"_s, u"&Download"_s);
    m_mnuDownloadSelected = item(m_mnuDownload, u"mnuDownloadSelected"_s,
                                 u"&Download &Selected Items"_s, QKeySequence(Qt::Key_F2));
    QAction *downloadAll =
        item(m_mnuDownload, u"mnuDownloadAll"_s, u"D&ownload  ALL"_s, QKeySequence(Qt::Key_F4));
    QAction *downloadAs = item(m_mnuDownload, u"mnuDownloadAs"_s, u"Do&wnload (Save As)"_s);

    QMenu *advanced = menu(bar, u"mnuAdvanced"_s, u"&Advanced"_s);
    m_mnuVisit = item(advanced, u"mnuVisit"_s, u"&Visit Item Website"_s);
    m_mnuEmail = item(advanced, u"mnuEmail"_s, u"&Email link to a friend"_s);
    QAction *saveSites = item(advanced, u"mnuSaveSites"_s, u"S&ave Verified Sites"_s);
    m_mnuDebug = item(advanced, u"mnuDebug"_s, u"Debug &Window"_s);
    // Checkable, so toggled carries the mark the debug-window lambda below reacts to.
    m_mnuDebug->setCheckable(true);

    QMenu *help = menu(bar, u"mnuHelp"_s, u"&Help"_s);
    item(help, u"mnuQuickHelp"_s, u"&Quick Help"_s, QKeySequence(Qt::Key_F1));
    item(help, u"mnuSupport"_s, u"&Support"_s);
    QAction *about = item(help, u"mnuAbout"_s, u"&About"_s);

    connect(m_mnuSearch, &QAction::triggered, this, &frmMain::searchRequested);
    connect(m_mnuStop, &QAction::triggered, this, &frmMain::cmdStop_Click);
    connect(exit, &QAction::triggered, this, &frmMain::exitRequested);
    connect(m_mnuDownloadSelected, &QAction::triggered, this,
            &frmMain::downloadSelectedRequested);
    connect(downloadAll, &QAction::triggered, this, &frmMain::downloadAllRequested);
    connect(downloadAs, &QAction::triggered, this, &frmMain::downloadSaveAsRequested);
    connect(about, &QAction::triggered, this, &frmMain::showAbout);
    connect(saveSites, &QAction::triggered, this, &frmMain::saveSitesRequested);
    connect(setup, &QAction::triggered, this, &frmMain::setupRequested);

    // Marking shows the debug window; unmarking leaves it open but stops its updates;
    // closing it removes the mark.
    m_debugWindow = new frmDebug(this);
    // Only a true mark acts here; show() on a window already open just keeps it open, and raise()
    // brings it in front.
    connect(m_mnuDebug, &QAction::toggled, this, [this](bool marked) {
        if (marked) {
            m_debugWindow->show();
            m_debugWindow->raise();
        }
    });
    // Clearing the mark fires toggled(false), which the lambda above ignores, so closing the
    // window does not reopen it.
    connect(m_debugWindow, &frmDebug::closed, this, [this] { m_mnuDebug->setChecked(false); });
}

void frmMain::buildToolbar()
{
    m_toolbar = new QToolBar(u"Toolbar1"_s, this);
    m_toolbar->setObjectName(u"Toolbar1"_s);
    m_toolbar->setMovable(false);
    m_toolbar->setFloatable(false);
    m_toolbar->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    m_toolbar->setIconSize(QSize(24, 24));
    // Disabling the toggle action stops the user from hiding the bar through its context menu,
    // because the bar cannot be moved or floated back either.
    m_toolbar->toggleViewAction()->setEnabled(false);
    addToolBar(Qt::TopToolBarArea, m_toolbar);

    // Buttons 1, 3, 5, 7 and 9; the even ones are separators.
    const auto button = [this](int index, int image, const QString &caption,
                               const QString &toolTip) {
        QAction *action = m_toolbar->addAction(Artwork::toolbarImage(image), caption);
        action->setToolTip(toolTip);
        const QString name = u"Toolbar1_"_s + QString::number(index);
        action->setObjectName(name);
        // widgetForAction returns the button widget, which is named too so it can be found like
        // its action.
        m_toolbar->widgetForAction(action)->setObjectName(name);
        // Button 9 is the last one, so no separator trails the bar.
        if (index < 9)
            m_toolbar->addSeparator();
        return action;
    };
    m_tbSetup = button(1, 1, u"Setup"_s, u"Configure Haulwave!"_s);
    // The caption comes from the same constant dispatchToolbar compares against; if the two drift
    // apart, the button stops starting searches.
    m_tbSearch = button(3, 3, ModeTable::kSearchCaption, u"Start Search"_s);
    m_tbDownload = button(5, 2, u"Download"_s, u"Download Selected Items"_s);
    m_tbWebsite = button(7, 4, u"Website"_s, u"Visit Item Website"_s);
    m_tbEmail = button(9, 6, u"Email Link"_s, u"Email link to a friend"_s);

    // Every button's click reaches the same handler, which receives the action that fired.
    connect(m_toolbar, &QToolBar::actionTriggered, this, &frmMain::dispatchToolbar);
}

void frmMain::dispatchToolbar(QAction *button)
{
    // The Search button turns into Stop while busy; its caption says which it is.
    const QString caption = button->text();
    // Captions are checked first because Search and Stop share one action: while busy its text is
    // kStopCaption, so that same button calls cmdStop_Click. Website and Email are matched by
    // pointer instead. An action that matches none of these does nothing.
    if (caption == ModeTable::kSearchCaption)
        Q_EMIT searchRequested();
    else if (caption == ModeTable::kStopCaption)
        cmdStop_Click();
    else if (caption == u"Download"_s)
        Q_EMIT downloadSelectedRequested();
    else if (caption == u"Setup"_s)
        Q_EMIT setupRequested();
    else if (button == m_tbWebsite)
        visitWebsite();
    else if (button == m_tbEmail)
        emailLink();
}

void frmMain::showAbout()
{
    // A splash picture held by the window is reused; otherwise one is built for the window's
    // device pixel ratio. The dialog lives on the stack, and exec() blocks until it closes, so the
    // supportRequested connection ends when the dialog is destroyed.
    frmAbout about(m_splashPicture.isNull() ? Artwork::splashPicture(devicePixelRatioF())
                                            : m_splashPicture,
                   this);
    connect(&about, &frmAbout::supportRequested, this, &frmMain::openSupport);
    about.exec();
}
