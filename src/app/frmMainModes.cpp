/*
 * Switches the main window between search modes and handles input in the keyword box and the
 * file-type list. setMode marks the matching option button, then applyMode empties the results and
 * sets every control from the ModeTable view for that mode; the Usenet mode also fills the keyword
 * box with group names from m_lstGroups. Key and focus events of both boxes arrive through
 * eventFilter. Work is raised as signals such as searchRequested, groupListRefreshRequested,
 * groupRemoved and fileTypeChosen rather than done here, and m_busy with searchRunning blocks mode
 * changes and group picks while work runs.
 */
#include "app/frmMain.h"

#include "app/ModeTable.h"
#include "app/Settings.h"
#include "components/ItemList.h"
#include "ui/ItemListView.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QRadioButton>
#include <QTimer>

#include <algorithm>

using namespace Qt::Literals::StringLiterals;

void frmMain::setMode(Mode mode)
{
    // The mode frame is locked while work runs; a click on it then does nothing.
    if (m_busy)
        return;
    // m_optS is indexed by the mode's integer value, so the option buttons must be stored in the
    // same order as Mode. applyMode runs in any case, so the view is reset even when that button
    // was already checked.
    m_optS[int(mode)]->setChecked(true);
    applyMode(mode);
}

void frmMain::applyMode(Mode mode)
{
    m_mode = mode;
    m_lstTree->clear();
    // The count of the list just emptied; a caption still naming the last search's
    // results over an empty list would be wrong.
    setResultsCaption(u"  Search Results (0)"_s);
    setStatus(QString());
    setStatusDetail(QString());
    m_comboSearch->clear();
    // clear() removes the entries; clearEditText also empties the typed text.
    m_comboSearch->clearEditText();

    const ModeTable::View view = ModeTable::forMode(mode);
    m_lblSearch->setText(view.searchHeading);
    m_lblExample->setText(view.example);
    m_lblExample->show();
    m_comboSearch->setVisible(view.keywordBoxShown);
    m_lblFT->setVisible(view.fileTypeShown);
    m_comboFT->setVisible(view.fileTypeShown);
    // Only an empty choice is replaced by the first entry; a type already chosen stays.
    if (view.fileTypeTakesFirst && m_comboFT->currentText().isEmpty() && m_comboFT->count() > 0)
        m_comboFT->setCurrentIndex(0);
    m_chkE->setVisible(view.nvtBoxShown);

    m_tbDownload->setEnabled(view.downloadEnabled);
    // Disabling the menu's own action greys the whole Download menu, not only its Selected item.
    m_mnuDownload->menuAction()->setEnabled(view.downloadEnabled);
    m_mnuDownloadSelected->setEnabled(view.downloadEnabled);
    m_tbWebsite->setEnabled(view.websiteEnabled);
    m_mnuVisit->setEnabled(view.websiteEnabled);
    m_tbEmail->setEnabled(view.emailEnabled);
    m_mnuEmail->setEnabled(view.emailEnabled);

    m_lstTreeView->setUsenetDisplay(view.usenetDisplay);
    // When the view carries no tool tip, the list keeps the one set before.
    if (view.resultToolTip)
        m_lstTreeView->setToolTip(*view.resultToolTip);

    // Runs last, so its prompt appears after the rest of the view is in place.
    if (view.groupList)
        enterUsenetMode();
}

void frmMain::enterUsenetMode()
{
    m_comboSearch->setToolTip(ModeTable::kGroupListToolTip);
    // With no groups loaded the box is left empty; on Ok a refresh is requested, and on Cancel the
    // box simply stays empty.
    if (m_lstGroups->count() == 0) {
        const auto answer = m_prompts.message(u"Haulwave! needs to refresh the newsgroup listing."_s,
                                              Prompts::Icon::None, QString(),
                                              Prompts::Buttons::OkCancel);
        if (answer == Prompts::Answer::Ok)
            Q_EMIT groupListRefreshRequested();
        return;
    }
    fillGroupCombo();
    // fillGroupCombo has already shown the first group; the group stored in the settings replaces
    // it, and if that is empty the first group comes back.
    m_comboSearch->setEditText(Settings::readNewsGroup(m_store));
    if (m_comboSearch->currentText().isEmpty() && m_comboSearch->count() > 0)
        m_comboSearch->setEditText(m_comboSearch->itemText(0));
}

void frmMain::fillGroupCombo()
{
    QStringList groups;
    groups.reserve(m_lstGroups->count());
    for (int index = 0; index < m_lstGroups->count(); ++index)
        groups.append(m_lstGroups->text(index));
    // The box lists its entries sorted; adding them in one go keeps a long list quick.
    std::stable_sort(groups.begin(), groups.end(), [](const QString &a, const QString &b) {
        return a.compare(b, Qt::CaseInsensitive) < 0;
    });
    m_comboSearch->clear();
    m_comboSearch->addItems(groups);
    // An empty group list leaves the edit text empty.
    m_comboSearch->setEditText(groups.isEmpty() ? QString() : groups.first());
}

void frmMain::setGroupText(const QString &text)
{
    m_comboSearch->setEditText(text);
}

bool frmMain::eventFilter(QObject *watched, QEvent *event)
{
    // A resize of the client area lays the controls out again and then still reaches the base
    // filter; events of the two boxes return their own answer and never do.
    if (watched == m_client && event->type() == QEvent::Resize)
        arrangeControls();
    else if (watched == m_comboSearch || watched == m_comboSearch->lineEdit())
        return keywordBoxEvent(event);
    else if (watched == m_comboFT)
        return fileTypeListEvent(event);
    return QMainWindow::eventFilter(watched, event);
}

bool frmMain::keywordBoxEvent(QEvent *event)
{
    if (event->type() == QEvent::FocusIn) {
        // Deferred: a mouse click that brings the focus places the cursor afterwards.
        QTimer::singleShot(0, m_comboSearch->lineEdit(), &QLineEdit::selectAll);
        return false;
    }
    if (event->type() != QEvent::KeyPress)
        return false;
    const auto *key = static_cast<QKeyEvent *>(event);
    if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
        keywordEnter();
        // Consumed, so the combo box does not handle Enter as well.
        return true;
    }
    if (m_mode != Mode::Usenet)
        return false;
    if (key->key() == Qt::Key_Delete) {
        deleteShownGroup();
        return true;
    }
    // In the Usenet mode the box only shows groups: nothing can be typed into it.
    if (ItemListView::keyCharacter(*key) >= 0) {
        offerGroupRefresh();
        return true;
    }
    return false;
}

bool frmMain::fileTypeListEvent(QEvent *event)
{
    // A type is only ever picked from the list; typed characters would jump to an entry.
    if (event->type() == QEvent::KeyPress)
        return ItemListView::keyCharacter(*static_cast<QKeyEvent *>(event)) >= 0;
    return false;
}

void frmMain::keywordEnter()
{
    if (m_comboSearch->currentText().isEmpty()) {
        m_prompts.message(u"Please enter Keyword for search."_s, Prompts::Icon::None,
                          u"Haulwave!"_s, Prompts::Buttons::Ok);
        return;
    }
    // Selecting the text means the next keyword typed replaces this one.
    m_comboSearch->lineEdit()->selectAll();
    Q_EMIT searchRequested();
}

void frmMain::deleteShownGroup()
{
    const QString group = m_comboSearch->currentText();
    const auto answer = m_prompts.message(u"Delete group "_s + group + u" from your list?"_s,
                                          Prompts::Icon::None, QString(),
                                          Prompts::Buttons::YesNo);
    if (answer != Prompts::Answer::Yes)
        return;
    // The entry is removed only on an exact text match, after which the box is refilled and shows
    // the first group. groupRemoved is emitted after Yes even when no entry matched.
    const int index = m_lstGroups->findItem(group, ItemList::TextEquals);
    if (index >= 0) {
        m_lstGroups->removeItem(index);
        fillGroupCombo();
    }
    Q_EMIT groupRemoved(group);
}

void frmMain::offerGroupRefresh()
{
    const auto answer = m_prompts.message(u"Would you like to refresh your group list?"_s,
                                          Prompts::Icon::None, QString(),
                                          Prompts::Buttons::YesNo);
    if (answer == Prompts::Answer::Yes)
        Q_EMIT groupListRefreshRequested();
}

void frmMain::groupPicked()
{
    // The box also reports "activated" when its line edit loses the focus, which happens
    // when a load started by Enter turns the window busy: that is no new pick.
    if (m_mode != Mode::Usenet || m_busy || searchRunning)
        return;
    const QString group = m_comboSearch->currentText();
    if (group.isEmpty())
        return;
    // Stored before the search, so enterUsenetMode restores this group next time.
    Settings::writeNewsGroup(m_store, group);
    Q_EMIT searchRequested();
}

void frmMain::fileTypePicked()
{
    chooseFileType();
    // Only in the Top100 mode does picking a type start a search; other modes just record the
    // choice.
    if (m_mode == Mode::Top100)
        Q_EMIT searchRequested();
}

void frmMain::chooseFileType()
{
    m_typeSelection = MediaCatalogue::chooseFileType(m_comboFT->currentText());
    // The catalogue may settle on a different display text than the one picked; the box is made to
    // show the text it chose.
    if (m_comboFT->currentText() != m_typeSelection.comboText)
        setFileTypeText(m_typeSelection.comboText);

    Settings::applyTypeSelection(m_live, m_typeSelection);
    Q_EMIT fileTypeChosen();
}

void frmMain::chooseFileTypeFromSetup(const QString &displayName)
{
    setFileTypeText(displayName);
    chooseFileType();
}

void frmMain::setFileTypeText(const QString &text)
{
    // Without an exact, case-sensitive match the index becomes -1 and the box is left with no
    // current entry, so chooseFileType then reads empty text.
    m_comboFT->setCurrentIndex(m_comboFT->findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive));
}
