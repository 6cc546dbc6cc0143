/*
 * Builds the main window and serves as its Shell. The constructor creates the data lists, the
 * network components and timers, the controls, the menus and the tool bar, in that order. Shell
 * calls from the long operations land on the status panels, progress bar, combo boxes and menus,
 * and m_busy and m_mode hold the state that ModeTable turns into enabled controls. The composition
 * root then runs the start-up steps. Stop halts the timer and every active component, then sets
 * cancelFlag for the waiting loops. The accessors at the end hand the owned lists and components
 * to other parts.
 */
#include "app/frmMain.h"

#include "app/MainLayout.h"
#include "app/ModeTable.h"
#include "app/Settings.h"
#include "catalogue/ResultList.h"
#include "components/FtpClient.h"
#include "components/HttpClient.h"
#include "components/ItemList.h"
#include "ui/Artwork.h"
#include "ui/ItemListView.h"
#include "ui/frmDebug.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProgressBar>
#include <QRadioButton>
#include <QStatusBar>
#include <QTimer>

#include <algorithm>
#include <limits>

using namespace Qt::Literals::StringLiterals;

namespace {

// The flash timer tells the two states apart by comparing the label's style sheet with kVerifyRed,
// so the two strings must stay different.
const QString kVerifyRed = QStringLiteral("color: red; background-color: lime; font-weight: bold;");
const QString kVerifyGreen = QStringLiteral("color: lime; background-color: lime; font-weight: bold;");

// Stop compares each component's connection-state text with this; any other text counts as active
// and gets cancelled or quit.
const QString kDisconnected = u"Disconnected"_s;

// A bold white-on-dark-blue caption strip. autoFillBackground is needed, or the Window colour of
// the palette is never painted.
QLabel *band(const QString &name, QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setObjectName(name);
    label->setAutoFillBackground(true);
    QPalette palette = label->palette();
    palette.setColor(QPalette::Window, QColor(16, 52, 110));
    palette.setColor(QPalette::WindowText, Qt::white);
    label->setPalette(palette);
    QFont font = label->font();
    font.setBold(true);
    label->setFont(font);
    return label;
}

// Only the view is parented to the frame; the list it shows stays a child of the window, made in
// buildLists.
ItemListView *listInFrame(const QString &name, ItemList *list, QWidget *frame)
{
    auto *view = new ItemListView(frame);
    view->setObjectName(name);
    view->setList(list);
    return view;
}

// QProgressBar works in int, so 64-bit byte counts are pinned to its range, e.g. 3,000,000,000
// becomes 2,147,483,647 and a negative value below the int minimum becomes that minimum.
int clampToInt(qint64 value)
{
    return int(std::clamp<qint64>(value, std::numeric_limits<int>::min(),
                                  std::numeric_limits<int>::max()));
}

} // namespace

// The order matters: buildControls hands m_lstTree, m_lstSites and m_lstFiles to views, so the
// lists come first. setBusy touches m_mnuSearch and m_tbSearch, so it runs only after buildMenus
// and buildToolbar. setChecked emits no clicked signal, so checking optS[0] does not run setMode
// again after applyMode.
frmMain::frmMain(Prompts &prompts, SettingsStore &store, LiveSettings &live,
                 const AppPaths &, QWidget *parent)
    : QMainWindow(parent)
    , m_prompts(prompts)
    , m_store(store)
    , m_live(live)
{
    setObjectName(u"frmMain"_s);
    setWindowTitle(caption());
    buildLists();
    buildComponents();
    buildControls();
    buildMenus();
    buildToolbar();
    wireFileLists();
    wireShareCommands();
    setBusy(false);
    applyMode(Mode::Files);
    m_optS[0]->setChecked(true);
    // The window starts at its minimum size, in pixels converted from the layout rule's units.
    resize(MainLayout::toPixels(MainLayout::kMinWidth), MainLayout::toPixels(MainLayout::kMinHeight));
    // Set explicitly, the minimum is what the window manager gets as the size hint, so a
    // drag ends at it at once. Left to the layout, it would follow the status panels,
    // which are sized from the current width, and a wide window could not shrink.
    setMinimumSize(MainLayout::toPixels(MainLayout::kMinWidth),
                   MainLayout::toPixels(MainLayout::kMinHeight));
}

frmMain::~frmMain() = default;

// Built from three literal parts each time it is called; the constructor uses it as the window
// title.
QString frmMain::caption()
{
    return u"Haulwave!"_s + u" v"_s + u"3.1"_s;
}

void frmMain::buildLists()
{
    // Every list is a child of the window, so it lives as long as the window and is deleted with
    // it; the objectName keeps the control name.
    const auto list = [this](const QString &name) {
        auto *items = new ItemList(this);
        items->setObjectName(name);
        return items;
    };
    m_lstTree = list(u"lstTree"_s);
    m_lstHTML = list(u"lstHTML"_s);
    m_lstVisited = list(u"lstVisited"_s);
    m_lstTemp = list(u"lstTemp"_s);
    m_lstGroups = list(u"lstGroups"_s);
    m_lstMessages = list(u"lstMessages"_s);
    m_lstMSGID = list(u"lstMSGID"_s);
    m_lstSites = list(u"lstSites"_s);
    m_lstFiles = list(u"lstFiles"_s);
}

void frmMain::buildComponents()
{
    // Each of the kPageSlots page fetchers gets the name "HTTP1_" plus its slot index, 0 to 21.
    for (int slot = 0; slot < kPageSlots; ++slot) {
        m_http1[slot] = new HttpClient(this);
        m_http1[slot]->setObjectName(u"HTTP1_"_s + QString::number(slot));
    }
    m_httpm = new HttpClient(this);
    m_httpm->setObjectName(u"HTTPM"_s);
    m_ftp1 = new FtpClient(0, this);
    m_ftp1->setObjectName(u"FTP1"_s);

    // Timer1 runs from construction for the whole life of the window and raises the shared seconds
    // counter once a second; Shell wraps that counter to 0 past kSecondsWrap.
    m_timer1 = new QTimer(this);
    m_timer1->setObjectName(u"Timer1"_s);
    m_timer1->setInterval(1000);
    connect(m_timer1, &QTimer::timeout, this, [this] { tickSeconds(); });
    m_timer1->start();

    // TimerH gets its 100 ms interval here but is not started; others reach it through TimerH(),
    // and Stop turns it off.
    m_timerH = new QTimer(this);
    m_timerH->setObjectName(u"TimerH"_s);
    m_timerH->setInterval(100);
}

void frmMain::buildControls()
{
    m_client = new QWidget(this);
    m_client->setObjectName(u"client"_s);
    setCentralWidget(m_client);

    m_lblSearch = band(u"lblSearch"_s, m_client);

    m_frameTop = new QFrame(m_client);
    m_frameTop->setObjectName(u"frameTop"_s);
    m_lblExample = new QLabel(m_frameTop);
    m_lblExample->setObjectName(u"lblExample"_s);
    m_comboSearch = new QComboBox(m_frameTop);
    m_comboSearch->setObjectName(u"comboSearch"_s);
    m_comboSearch->setEditable(true);
    // Enter starts a search; it must not also add the text to the list.
    m_comboSearch->setInsertPolicy(QComboBox::NoInsert);
    // In an editable box the typed keys go to its line edit, so both the box and the line edit are
    // watched.
    m_comboSearch->installEventFilter(this);
    m_comboSearch->lineEdit()->installEventFilter(this);
    connect(m_comboSearch, &QComboBox::activated, this, &frmMain::groupPicked);
    m_lblFT = new QLabel(u"Select file type"_s, m_frameTop);
    m_lblFT->setObjectName(u"lblFT"_s);
    m_comboFT = new QComboBox(m_frameTop);
    m_comboFT->setObjectName(u"comboFT"_s);
    m_comboFT->installEventFilter(this);
    // Long entries must not widen the boxes beyond what the smallest window holds.
    for (QComboBox *box : {m_comboSearch, m_comboFT}) {
        box->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        box->setMinimumContentsLength(12);
    }
    connect(m_comboFT, &QComboBox::activated, this, &frmMain::fileTypePicked);

    m_frameO = new QGroupBox(m_frameTop);
    m_frameO->setObjectName(u"frameO"_s);
    const QStringList modeCaptions {u"Search for Files"_s, u"Search for Websites"_s,
                                    u"Browse Usenet Groups"_s, u"View Top 100 Websites"_s};
    auto *modes = new QGridLayout(m_frameO);
    modes->setContentsMargins(6, 2, 6, 2);
    modes->setVerticalSpacing(0);
    // Four buttons fill a 2 by 2 grid: row index / 2, column index % 2. Index 3 (Top 100) lands in
    // row 1, column 1. Each lambda turns its index into the Mode of the same number.
    for (int index = 0; index < 4; ++index) {
        m_optS[index] = new QRadioButton(modeCaptions[index], m_frameO);
        m_optS[index]->setObjectName(u"optS_"_s + QString::number(index));
        modes->addWidget(m_optS[index], index / 2, index % 2);
        connect(m_optS[index], &QRadioButton::clicked, this,
                [this, index] { setMode(Mode(index)); });
    }
    m_chkE = new QCheckBox(u"Use NVT Engines Only"_s, m_frameTop);
    m_chkE->setObjectName(u"chkE"_s);
    // The live setting stores the box as 1 or 0, not as a bool.
    connect(m_chkE, &QCheckBox::toggled, this,
            [this](bool ticked) { m_live.nvtOnly = ticked ? 1 : 0; });

    // Row 0 holds the two captions, row 1 the two boxes, row 2 the mode group and the check box.
    // Columns share extra width 3 to 2.
    auto *top = new QGridLayout(m_frameTop);
    top->setContentsMargins(8, 4, 8, 4);
    top->setVerticalSpacing(2);
    top->addWidget(m_lblExample, 0, 0);
    top->addWidget(m_lblFT, 0, 1);
    top->addWidget(m_comboSearch, 1, 0);
    top->addWidget(m_comboFT, 1, 1);
    top->addWidget(m_frameO, 2, 0);
    top->addWidget(m_chkE, 2, 1, Qt::AlignLeft | Qt::AlignVCenter);
    top->setColumnStretch(0, 3);
    top->setColumnStretch(1, 2);
    // Hidden controls keep their place, so switching modes never shifts the others.
    const QList<QWidget *> keepPlace {m_lblExample, m_comboSearch, m_lblFT, m_comboFT, m_chkE};
    for (QWidget *control : keepPlace) {
        QSizePolicy policy = control->sizePolicy();
        policy.setRetainSizeWhenHidden(true);
        control->setSizePolicy(policy);
    }

    m_lblSearch2 = band(u"lblSearch2"_s, m_client);
    // Only possible once m_lblSearch2 exists, since setResultsCaption writes straight to it.
    setResultsCaption(u"  Search Results (0)"_s);
    m_progBar = new QProgressBar(m_client);
    m_progBar->setObjectName(u"progBar"_s);
    m_progBar->setTextVisible(false);
    m_lblV = new QLabel(u"Verifying Files"_s, m_client);
    m_lblV->setObjectName(u"lblV"_s);
    m_lblV->setStyleSheet(kVerifyRed);
    // Red text for a second, then green on green (nothing) for a fifth, in turn.
    m_timerFlash = new QTimer(this);
    m_timerFlash->setObjectName(u"TimerFlash"_s);
    m_timerFlash->setInterval(1000);
    connect(m_timerFlash, &QTimer::timeout, this, [this] {
        // Visible red text lasts 1000 ms; the blank lime phase that follows lasts 200 ms.
        const bool red = m_lblV->styleSheet() == kVerifyRed;
        m_lblV->setStyleSheet(red ? kVerifyGreen : kVerifyRed);
        m_timerFlash->setInterval(red ? 200 : 1000);
    });
    m_lblV->hide();

    m_lstTreeView = new ItemListView(m_client);
    m_lstTreeView->setObjectName(u"lstTree"_s);
    m_lstTreeView->setList(m_lstTree);
    // Rows that use the Usenet index picture show tool-bar image 4.
    m_lstTreeView->setPicture(ResultList::kUsenetIndexPicture, Artwork::toolbarImage(4));
    connect(m_lstTreeView, &ItemListView::clicked, this, &frmMain::resultClicked);
    connect(m_lstTreeView, &ItemListView::doubleClicked, this, &frmMain::resultActivated);
    connect(m_lstTreeView, &ItemListView::keyDown, this, &frmMain::resultKeyDown);
    connect(m_lstTreeView, &ItemListView::keyPress, this, &frmMain::resultKeyPress);

    m_frameSites = new QGroupBox(u"FTP Sites"_s, m_client);
    m_frameSites->setObjectName(u"frameSites"_s);
    m_lstSitesView = listInFrame(u"lstSites"_s, m_lstSites, m_frameSites);
    m_frameFiles = new QGroupBox(u"Files Downloaded (0)"_s, m_client);
    m_frameFiles->setObjectName(u"frameFiles"_s);
    m_lstFilesView = listInFrame(u"lstFiles"_s, m_lstFiles, m_frameFiles);

    auto *status = new QStatusBar(this);
    status->setObjectName(u"statBar"_s);
    setStatusBar(status);
    m_statPanel1 = new QLabel(status);
    m_statPanel1->setObjectName(u"statBar_1"_s);
    m_statPanel2 = new QLabel(status);
    m_statPanel2->setObjectName(u"statBar_2"_s);
    for (QLabel *panel : {m_statPanel1, m_statPanel2}) {
        panel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        status->addWidget(panel);
    }

    // Last: every control the layout places exists from here on.
    m_client->installEventFilter(this);
}

// Shell

void frmMain::setStatus(const QString &text)
{
    m_statPanel1->setText(text);
}

void frmMain::setStatusDetail(const QString &text)
{
    m_statPanel2->setText(text);
}

void frmMain::setProgress(qint64 minimum, qint64 maximum, qint64 value)
{
    // The range is set before the value, so a value inside the new range is not clipped to the old
    // one.
    m_progBar->setRange(clampToInt(minimum), clampToInt(maximum));
    m_progBar->setValue(clampToInt(value));
}

void frmMain::setBusy(bool busy)
{
    m_busy = busy;
    // ModeTable decides which controls a busy or idle window enables; this method only carries its
    // answer to the widgets.
    const ModeTable::BusyView view = ModeTable::forBusy(busy);
    m_mnuSearch->setEnabled(view.searchEnabled);
    m_mnuStop->setEnabled(view.stopEnabled);
    m_tbSearch->setIcon(Artwork::toolbarImage(view.searchButtonImage));
    m_tbSearch->setText(view.searchButtonCaption);
    m_tbSearch->setToolTip(view.searchButtonToolTip);
    m_frameO->setEnabled(view.controlsEnabled);
    m_comboFT->setEnabled(view.controlsEnabled);
    m_comboSearch->setEnabled(view.controlsEnabled);
}

bool frmMain::isBusy() const
{
    return m_busy;
}

Shell::Mode frmMain::mode() const
{
    return m_mode;
}

void frmMain::setResultsCaption(const QString &text)
{
    m_lblSearch2->setText(text);
}

Prompts &frmMain::prompts()
{
    return m_prompts;
}

QString frmMain::keywordText() const
{
    return m_comboSearch->currentText();
}

QStringList frmMain::keywordHistory() const
{
    // Entries come back in the box's order, which addKeywordHistory keeps sorted.
    QStringList entries;
    for (int index = 0; index < m_comboSearch->count(); ++index)
        entries.append(m_comboSearch->itemText(index));
    return entries;
}

void frmMain::addKeywordHistory(const QString &text)
{
    // The box is a sorted list: the new entry goes to its place, the typed text stays.
    const QString typed = m_comboSearch->currentText();
    // A linear scan, case-insensitive. Equal entries are passed, so the new one goes after them.
    // With "apple" and "melon", "Kiwi" stops at position 1.
    int position = 0;
    while (position < m_comboSearch->count()
           && m_comboSearch->itemText(position).compare(text, Qt::CaseInsensitive) <= 0)
        ++position;
    m_comboSearch->insertItem(position, text);
    // Inserting into an empty editable box makes the new item current and replaces the edit text,
    // so the saved text is put back.
    m_comboSearch->setEditText(typed);
}

QString frmMain::fileTypeText() const
{
    return m_comboFT->currentText();
}

void frmMain::setResultsEnabled(bool enabled)
{
    m_lstTreeView->setEnabled(enabled);
}

void frmMain::setUsenetDisplay(bool on)
{
    m_lstTreeView->setUsenetDisplay(on);
}

void frmMain::focusFirstResult()
{
    m_lstTreeView->setFocus();
    m_lstTree->setCurrentIndex(0);
    m_lstTree->setSelected(0, true);
}

void frmMain::setBusyPointer(bool busy)
{
    // QApplication stacks override cursors, so only real changes push or pop. A second true would
    // otherwise need two restores.
    if (busy == m_busyPointer)
        return;
    m_busyPointer = busy;
    if (busy)
        QApplication::setOverrideCursor(Qt::BusyCursor);
    else
        QApplication::restoreOverrideCursor();
}

void frmMain::setSearchMenusEnabled(bool enabled)
{
    m_mnuEdit->menuAction()->setEnabled(enabled);
    // Back on, the download menu follows the mode again.
    m_mnuDownload->menuAction()->setEnabled(enabled && ModeTable::forMode(m_mode).downloadEnabled);
}

void frmMain::setDownloadControlsEnabled(bool enabled)
{
    // Reuses the search lock for both menus, then adds the keyword box and the Download button.
    setSearchMenusEnabled(enabled);
    m_comboSearch->setEnabled(enabled);
    m_tbDownload->setEnabled(enabled);
}

void frmMain::setVerifying(bool on)
{
    m_tbDownload->setEnabled(!on);
    m_lblV->setVisible(on);
    // Each start resets the label to red and 1000 ms, so the flashing always begins with readable
    // text.
    if (on) {
        m_lblV->setStyleSheet(kVerifyRed);
        m_timerFlash->setInterval(1000);
        m_timerFlash->start();
    } else {
        m_timerFlash->stop();
    }
}

void frmMain::setFilesCaption(const QString &text)
{
    m_frameFiles->setTitle(text);
}

void frmMain::setSitesCaption(const QString &text)
{
    m_frameSites->setTitle(text);
}

bool frmMain::debugWindowMarked() const
{
    return m_mnuDebug->isChecked();
}

void frmMain::showDebugText(const QString &text)
{
    m_debugWindow->showText(text);
}

// Start-up steps

void frmMain::fillTypeList()
{
    QStringList names;
    MediaCatalogue::FillTypeList(names);
    // The list is sorted for display: the three groups, which start with "*", come first.
    std::stable_sort(names.begin(), names.end(), [](const QString &a, const QString &b) {
        return a.compare(b, Qt::CaseInsensitive) < 0;
    });
    m_comboFT->clear();
    m_comboFT->addItems(names);
    // Nothing is chosen until the stored file type is applied.
    m_comboFT->setCurrentIndex(-1);
}

void frmMain::applySettings()
{
    // setFileTypeText receives the stored TFT value; the list must already be filled by
    // fillTypeList.
    setFileTypeText(m_live.tft);
    m_chkE->setChecked(m_live.nvtOnly != 0);
}

void frmMain::applyProxy()
{
    m_httpm->useProxySetting(m_live.proxyHost, m_live.proxyPort);
    // Every page slot gets the same proxy plus delivery option 1 and a cleared start-up flag.
    // Events are processed after each of these two calls.
    for (HttpClient *slot : m_http1) {
        slot->useProxySetting(m_live.proxyHost, m_live.proxyPort);
        slot->setDeliveryOption(1);
        QCoreApplication::processEvents();
        slot->setStartupFlag(false);
        QCoreApplication::processEvents();
    }
}

void frmMain::applyDisplay()
{
    // The stored file type is applied once, then controls are arranged and the result list gets
    // item metrics 16 and 24 with its current picture margin.
    chooseFileType();
    arrangeControls();
    m_lstTreeView->setItemLayout(16, 24, m_lstTreeView->pictureMargin());
}

void frmMain::setSplashPicture(const QPixmap &picture)
{
    m_splashPicture = picture;
}

void frmMain::cmdStop_Click()
{
    // The scheduling timer stops first, so no new page fetch starts while the components are being
    // cancelled.
    m_timerH->stop();
    setBusy(false);
    for (HttpClient *slot : m_http1) {
        if (slot->connectionState() != kDisconnected)
            slot->cancel();
        QCoreApplication::processEvents();
    }
    if (m_httpm->connectionState() != kDisconnected)
        m_httpm->cancel();
    if (m_ftp1->connectionStateText() != kDisconnected)
        m_ftp1->quit();
    QCoreApplication::processEvents();
    // Set only after the components are told to end. Each loop of a long operation ends when it
    // reads this flag, and the receivers of stopped() handle what Stop cannot reach itself.
    cancelFlag = true;
    Q_EMIT stopped();
    setStatus(u"Cancelled."_s);
    setStatusDetail(QString());
    // Moving to the minimum empties the bar without changing its range.
    m_progBar->setValue(m_progBar->minimum());
}

void frmMain::setDispatcher(ResultDispatcher *dispatcher)
{
    m_dispatcher = dispatcher;
}

// Members other parts reach

ItemList &frmMain::lstTree() const { return *m_lstTree; }
ItemList &frmMain::lstHTML() const { return *m_lstHTML; }
ItemList &frmMain::lstVisited() const { return *m_lstVisited; }
ItemList &frmMain::lstTemp() const { return *m_lstTemp; }
ItemList &frmMain::lstGroups() const { return *m_lstGroups; }
ItemList &frmMain::lstMessages() const { return *m_lstMessages; }
ItemList &frmMain::lstMSGID() const { return *m_lstMSGID; }
ItemList &frmMain::lstSites() const { return *m_lstSites; }
ItemList &frmMain::lstFiles() const { return *m_lstFiles; }
// at() throws std::out_of_range for a slot outside 0 to kPageSlots - 1 instead of reading past the
// array. Every accessor dereferences a pointer set in the constructor.
HttpClient &frmMain::pageSlot(int slot) const { return *m_http1.at(slot); }
HttpClient &frmMain::HTTPM() const { return *m_httpm; }
FtpClient &frmMain::FTP1() const { return *m_ftp1; }
QTimer &frmMain::TimerH() const { return *m_timerH; }
