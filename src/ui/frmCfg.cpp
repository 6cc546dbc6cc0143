/*
 * Builds and runs the modal Setup dialog: three tabs for file types, download folder and search
 * engines, and server, proxy and FTP options, each wrapped in a scroll area. Most controls write
 * straight into the shared live settings (m_live) as they change, while engine edits go through
 * the engine list object and are saved to its file after each action. The proxy fields are written
 * to the store only by OK, and OK also saves all settings and engines, hides the dialog and emits
 * settingsSaved. Closing by the close box or Escape runs the same save, then reloads the dialog's
 * fields from the store and refills every control. The constructor must build the tabs before
 * fillControls runs, because filling reads and sets the controls those builders create.
 */
#include "ui/frmCfg.h"

#include "app/AppPaths.h"
#include "app/Settings.h"
#include "app/SetupRules.h"
#include "catalogue/MediaCatalogue.h"
#include "components/ItemList.h"
#include "components/Prompts.h"
#include "components/SettingsStore.h"
#include "ui/ItemListView.h"
#include "ui/WindowFit.h"
#include "websearch/EngineList.h"

#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QShowEvent>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTabWidget>
#include <QToolBar>
#include <QTreeView>
#include <QVBoxLayout>
#include <QValidator>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

// Type options in the order of their columns: audio left and right, video left and right.
const char *const kAudioLeft[] = {"chkMP3", "chkMP4", "chkMP2", "chkVQF", "chkKAR", "chkMIDI"};
const char *const kAudioRight[] = {"chkWAV", "chkMOD", "chkVOC", "chkAAC", "chkAU", "chkAIFF"};
const char *const kVideoLeft[] = {"chkREAL", "chkAVI", "chkMP", "chkShock", "chkVDO", "chkASX"};
// The right video column has only three options, so buildTypesTab passes a count of 3 for it and 6
// for the other columns.
const char *const kVideoRight[] = {"chkQT", "chkXDM", "chkVIVO"};
// These also show their help when they get the focus, not only under the pointer.
const QStringList kHelpOnFocus = {u"chkVIVO"_s, u"chkVOC"_s, u"chkVQF"_s, u"chkWAV"_s,
                                  u"chkXDM"_s};

// Shown each time the connections field loses focus, whether or not its value changed.
const QString kWinsockNote = u"Please note that some versions of winsock (dll) do not support "
                             "this option.  If changing the number of engines causes this "
                             "application to crash, please set this back to 1."_s;
// This note and the next are shown together when SetupRules::toggleEngine reports showUsenetNotes;
// m_usenetNotesShown, which it is given, is set once they have been shown.
const QString kUsenetNote1 = u"Please note that the Norvale Technologies Usenet search "
                             "encompasses a good portion but not all of the usenet "
                             "newsgroups/messages from all servers."_s;
const QString kUsenetNote2 = u"If you do not find what you are searching for with this "
                             "engine, please browse the newsgroups for available files."_s;

// The port field: digits only, whatever is typed or pasted.
class PortValidator final : public QValidator
{
public:
    using QValidator::QValidator;
    // Anything that fails isPortText is Invalid rather than Intermediate, so the line edit refuses
    // the keystroke or paste outright and the field keeps its previous text.
    State validate(QString &input, int &) const override
    {
        return SetupRules::isPortText(input) ? Acceptable : Invalid;
    }
};

// Draws the current style's own check box indicator, ticked or not, onto a 13 by 13 transparent
// pixmap, so the engine list's pictures match the real check boxes in the dialog.
QIcon checkMark(const QWidget *widget, bool on)
{
    QStyleOptionButton option;
    option.initFrom(widget);
    option.rect = QRect(0, 0, 13, 13);
    option.state = QStyle::State_Enabled | (on ? QStyle::State_On : QStyle::State_Off);
    QPixmap pixmap(13, 13);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    widget->style()->drawPrimitive(QStyle::PE_IndicatorCheckBox, &option, &painter, widget);
    return QIcon(pixmap);
}

// These factories only create the widget and set its object name (and word wrap for notes); the
// names matter, because eventFilter, pointerMoved and MediaCatalogue::bySetupOption match widgets
// by them.
QCheckBox *checkBox(const QString &name, const QString &caption)
{
    auto *box = new QCheckBox(caption);
    box->setObjectName(name);
    return box;
}

QLineEdit *lineEdit(const QString &name)
{
    auto *edit = new QLineEdit;
    edit->setObjectName(name);
    return edit;
}

QLabel *note(const QString &name, const QString &text)
{
    auto *label = new QLabel(text);
    label->setObjectName(name);
    label->setWordWrap(true);
    return label;
}

QGroupBox *frame(const QString &name, const QString &caption)
{
    auto *box = new QGroupBox(caption);
    box->setObjectName(name);
    return box;
}

// A tab's page in a scroll area that asks for the page's whole size: the dialog keeps
// its size where the screen has room for it, and only a screen too small for the dialog
// makes the pages scroll.
class PageScroller final : public QScrollArea
{
public:
    explicit PageScroller(QWidget *page)
    {
        setObjectName(page->objectName() + u"Scroller"_s);
        setFrameShape(QFrame::NoFrame);
        // The page is stretched to the viewport when there is room, so scroll bars appear only
        // when the viewport is smaller than the page.
        setWidgetResizable(true);
        setWidget(page);
    }

    QSize sizeHint() const override
    {
        // What the scroll area needs to show the page without scroll bars: word-wrapped
        // notes make a page taller than its size hint says.
        const QWidget *page = widget();
        // The hint is never below the page's minimum; with height-for-width, a page hinted at 400
        // by 300 whose wrapped notes need 340 pixels at width 400 yields 400 by 340.
        QSize hint = page->sizeHint().expandedTo(page->minimumSizeHint());
        if (page->hasHeightForWidth())
            hint.setHeight(std::max(hint.height(), page->heightForWidth(hint.width())));
        return hint;
    }
};

} // namespace

// Stores the collaborators from Parts, builds the three tabs and the OK button, fills the controls
// and fixes the dialog at its filled size hint.
frmCfg::frmCfg(Parts parts, QWidget *parent)
    : QDialog(parent)
    , m_prompts(parts.prompts)
    , m_store(parts.store)
    , m_live(parts.live)
    , m_engines(parts.engines)
    , m_paths(parts.paths)
    , m_openTarget(std::move(parts.openTarget))
    , m_productPage(std::move(parts.productPage))
    , m_newsProviderPage(std::move(parts.newsProviderPage))
{
    setObjectName(u"frmCfg"_s);
    setWindowTitle(u"Setup"_s);
    // A tool window (no task-bar entry) with only a close box.
    setWindowFlags(Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                   | Qt::WindowCloseButtonHint);
    setModal(true);
    // Tracking lets the dialog receive pointer moves with no button held, so mouseMoveEvent can
    // clear the help text when the pointer leaves the type options.
    setMouseTracking(true);

    m_tabs = new QTabWidget(this);
    m_tabs->setObjectName(u"SSTab1"_s);
    m_tabs->addTab(new PageScroller(buildTypesTab()), u"File Types"_s);
    m_tabs->addTab(new PageScroller(buildEnginesTab()), u"Save Directory / Engines"_s);
    m_tabs->addTab(new PageScroller(buildServersTab()), u"FTP / Usenet / Proxy Settings"_s);

    m_cmdOK = new QPushButton(u"&OK"_s, this);
    m_cmdOK->setObjectName(u"cmdOK"_s);
    // Enter belongs to the engine fields ("Save"), so no button is the default.
    m_cmdOK->setAutoDefault(false);
    connect(m_cmdOK, &QPushButton::clicked, this, &frmCfg::cmdOK_Click);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_tabs);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_cmdOK);
    layout->addLayout(buttons);

    // Filling the engine list comes first, then the folder, then every other control.
    m_lstEngines->setList(&m_engines.lstEngines());
    // With an empty caption the frame keeps the title set in buildEnginesTab.
    if (!m_engines.frameCaption().isEmpty())
        m_fraEngines->setTitle(m_engines.frameCaption());
    fillControls();
    m_tabs->setCurrentIndex(kEnginesTab);
    // The size is taken after filling so the hint covers the filled text; showSetup reapplies it
    // on each show.
    m_naturalSize = sizeHint();
    setFixedSize(m_naturalSize);
}

frmCfg::~frmCfg() = default;

QWidget *frmCfg::buildTypesTab()
{
    auto *page = new QWidget;
    page->setObjectName(u"tabFileTypes"_s);
    // The page and the types frame track the mouse and pass their moves through eventFilter, so
    // moving onto empty space clears the help text.
    page->setMouseTracking(true);
    page->installEventFilter(this);

    auto *fraTypes = frame(u"fraTypes"_s, u"Show Filetypes..."_s);
    fraTypes->setToolTip(u"Select file types to show"_s);
    fraTypes->setMouseTracking(true);
    fraTypes->installEventFilter(this);
    m_typeOptions = new QButtonGroup(this);
    auto *grid = new QGridLayout(fraTypes);
    // Rows start at 1, below the heading labels; a name bySetupOption does not know gives an
    // option with an empty caption.
    const auto column = [&](const char *const *names, int count, int row, int col) {
        for (int i = 0; i < count; ++i) {
            const MediaType *type = MediaCatalogue::bySetupOption(QLatin1StringView(names[i]));
            auto *option = new QRadioButton(type ? type->caption : QString());
            option->setObjectName(QLatin1StringView(names[i]));
            option->installEventFilter(this);
            m_typeOptions->addButton(option);
            grid->addWidget(option, row + i, col);
        }
    };
    auto *audio = new QLabel(u"Audio Files"_s);
    audio->setObjectName(u"lblAudio"_s);
    grid->addWidget(audio, 0, 0, 1, 2);
    column(kAudioLeft, 6, 1, 0);
    column(kAudioRight, 6, 1, 1);
    auto *video = new QLabel(u"Video Files"_s);
    video->setObjectName(u"lblVideo"_s);
    grid->addWidget(video, 0, 2, 1, 2);
    column(kVideoLeft, 6, 1, 2);
    column(kVideoRight, 3, 1, 3);
    // Row 7 is the first row below the six option rows.
    grid->setRowStretch(7, 1); // the options stay together at the top
    // A hidden extra member of the group that syncTypeOptions checks when all types are selected;
    // typeOptionClicked maps any button without a MediaType to kAllTypes.
    auto *all = new QRadioButton(MediaCatalogue::kAllTypes);
    all->setObjectName(u"optALLT"_s);
    all->setVisible(false);
    m_optALLT = all;
    m_typeOptions->addButton(all);
    // buttonClicked comes only from user clicks, not from setChecked, so syncTypeOptions never
    // triggers a type change.
    connect(m_typeOptions, &QButtonGroup::buttonClicked, this, &frmCfg::typeOptionClicked);

    auto *fraDisplay = frame(u"fraDisplay"_s, u"Display"_s);
    m_chkFTP = checkBox(u"chkFTP"_s, u"FTP Links"_s);
    m_chkHTTP = checkBox(u"chkHTTP"_s, u"HTTP Links"_s);
    m_chkNNTP = checkBox(u"chkNNTP"_s, u"NNTP Links"_s);
    auto *display = new QVBoxLayout(fraDisplay);
    display->addWidget(m_chkFTP);
    display->addWidget(m_chkHTTP);
    display->addWidget(m_chkNNTP);
    // toggled also fires when fillControls sets the boxes, which writes the same value back into
    // m_live as 0 or 1.
    connect(m_chkFTP, &QCheckBox::toggled, this, [this](bool on) { m_live.chkFTP = on; });
    connect(m_chkHTTP, &QCheckBox::toggled, this, [this](bool on) { m_live.chkHTTP = on; });
    connect(m_chkNNTP, &QCheckBox::toggled, this, [this](bool on) { m_live.chkNNTP = on; });

    m_chkAdv = checkBox(u"chkAdv"_s, u"Advanced Search : Search for Keyword in URL"_s);
    connect(m_chkAdv, &QCheckBox::toggled, this, [this](bool on) { m_live.chkAdv = on; });

    auto *fraHelp = frame(u"fraHelp"_s, u"Point to File Type For More Information "_s);
    m_txtHelp = new QPlainTextEdit;
    m_txtHelp->setObjectName(u"txtHelp"_s);
    m_txtHelp->setReadOnly(true);
    m_txtHelp->setMinimumSize(220, 90);
    (new QVBoxLayout(fraHelp))->addWidget(m_txtHelp);

    m_picHelp = new QLabel;
    m_picHelp->setObjectName(u"picHelp"_s);
    m_picHelp->setPixmap(style()->standardIcon(QStyle::SP_MediaVolume).pixmap(32, 32));
    m_picHelp->setCursor(Qt::PointingHandCursor);
    // Filtered so a press and release inside the picture opens the product page.
    m_picHelp->installEventFilter(this);
    auto *lblHelp = new QLabel(u"Need Help Finding Media Players?"_s);
    lblHelp->setObjectName(u"lblPlayers"_s);

    auto *layout = new QGridLayout(page);
    layout->addWidget(fraTypes, 0, 0, 3, 1);
    layout->addWidget(fraDisplay, 0, 1);
    layout->addWidget(fraHelp, 1, 1);
    auto *players = new QHBoxLayout;
    players->addWidget(m_picHelp);
    players->addWidget(lblHelp);
    players->addStretch();
    layout->addLayout(players, 2, 1);
    layout->addWidget(m_chkAdv, 3, 0, 1, 2);
    return page;
}

QWidget *frmCfg::buildEnginesTab()
{
    auto *page = new QWidget;
    page->setObjectName(u"tabEngines"_s);

    auto *fraDest = frame(u"fraDest"_s, u"             Save Files Here"_s);
    m_folders = new QFileSystemModel(this);
    m_folders->setObjectName(u"DirDestModel"_s);
    // Only directories and drives are listed, without the "." and ".." entries.
    m_folders->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot | QDir::Drives);
    m_folders->setReadOnly(false);
    m_DirDest = new QTreeView;
    m_DirDest->setObjectName(u"DirDest"_s);
    m_DirDest->setModel(m_folders);
    // Only the name column stays; the model's other columns are hidden.
    for (int c = 1; c < m_folders->columnCount(); ++c)
        m_DirDest->hideColumn(c);
    m_DirDest->header()->hide();
    m_DirDest->installEventFilter(this);
    m_DirDest->setMinimumHeight(160);
    // A click highlights a folder; a double-click or Enter opens it, and the open folder
    // is where downloads go. Delete then acts on a highlighted folder other than that one.
    connect(m_DirDest, &QTreeView::activated, this, [this](const QModelIndex &index) {
        openFolder(m_folders->filePath(index));
    });
    m_DriveDest = new QComboBox;
    m_DriveDest->setObjectName(u"DriveDest"_s);
    // The two roots on offer are the file system root and the home folder; installDrive picks
    // which one is shown.
    m_DriveDest->addItem(u"/"_s);
    m_DriveDest->addItem(QDir::homePath());
    connect(m_DriveDest, &QComboBox::activated, this, &frmCfg::driveChosen);
    m_lblDest = new QLabel;
    m_lblDest->setObjectName(u"lblDest"_s);
    m_lblDest->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // A long download path is cut at the frame's edge rather than widening the dialog
    // (whose size is fixed when it is built) or making the page scroll sideways.
    m_lblDest->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    m_cmdCreate = new QPushButton(u"Create Directory"_s);
    m_cmdCreate->setObjectName(u"cmdCreate"_s);
    m_cmdCreate->setAutoDefault(false);
    connect(m_cmdCreate, &QPushButton::clicked, this, &frmCfg::cmdCreate_Click);
    auto *dest = new QVBoxLayout(fraDest);
    dest->addWidget(m_DriveDest);
    dest->addWidget(m_DirDest);
    dest->addWidget(m_lblDest);
    dest->addWidget(m_cmdCreate);
    dest->addWidget(note(u"lblDestNote"_s,
        u"Select the directory in which you would like all of your downloaded files to be "
        "placed."_s));

    m_fraEngines = frame(u"fraEngines"_s, u"             Search Engines"_s);
    m_lstEngines = new ItemListView;
    m_lstEngines->setObjectName(u"lstEngines"_s);
    m_lstEngines->setItemLayout(20, 20, 3);
    m_lstEngines->setPicture(EngineList::kUncheckedPicture, checkMark(this, false));
    m_lstEngines->setPicture(EngineList::kCheckedPicture, checkMark(this, true));
    m_lstEngines->setMinimumHeight(160);
    connect(m_lstEngines, &ItemListView::clicked, this, &frmCfg::engineClicked);
    connect(m_lstEngines, &ItemListView::doubleClicked, this, &frmCfg::toggleEngine);
    connect(m_lstEngines, &ItemListView::keyDown, this, [this](int keyCode) {
        if (keyCode == 0x20) // VK_SPACE
            toggleEngine();
    });
    m_txtName = lineEdit(u"txtName"_s);
    m_txtAddress = lineEdit(u"txtAddress"_s);
    // Enter in either engine field saves the open engine, which is why no push button is a
    // default.
    connect(m_txtName, &QLineEdit::returnPressed, this, &frmCfg::cmdSave_Click);
    connect(m_txtAddress, &QLineEdit::returnPressed, this, &frmCfg::cmdSave_Click);
    // The fields stay disabled until an engine is clicked or New is pressed.
    setEngineFieldsEnabled(false);
    m_chkExplorer = checkBox(u"chkExplorer"_s, u"Use Internet Explorer to Connect"_s);
    // clicked, not toggled: setting the box from the engine is no user change.
    connect(m_chkExplorer, &QCheckBox::clicked, this, &frmCfg::chkExplorer_Click);
    m_tbEngines = new QToolBar;
    m_tbEngines->setObjectName(u"tbEngines"_s);
    m_tbEngines->setToolButtonStyle(Qt::ToolButtonTextOnly);
    // Each action gets the object name "tbEngines_" plus its caption, such as "tbEngines_Save".
    const auto button = [this](const QString &caption, void (frmCfg::*slot)()) {
        QAction *action = m_tbEngines->addAction(caption);
        action->setObjectName(u"tbEngines_"_s + caption);
        connect(action, &QAction::triggered, this, slot);
    };
    button(u"New"_s, &frmCfg::cmdNew_Click);
    button(u"Save"_s, &frmCfg::cmdSave_Click);
    button(u"Delete"_s, &frmCfg::cmdDelete_Click);
    button(u"None"_s, &frmCfg::cmdNone_Click);

    auto *engines = new QGridLayout(m_fraEngines);
    engines->addWidget(m_lstEngines, 0, 0, 1, 2);
    auto *lblName = new QLabel(u"Name"_s);
    lblName->setObjectName(u"lblName"_s);
    auto *lblAddress = new QLabel(u"URL"_s);
    lblAddress->setObjectName(u"lblAddress"_s);
    engines->addWidget(lblName, 1, 0);
    engines->addWidget(m_txtName, 1, 1);
    engines->addWidget(lblAddress, 2, 0);
    engines->addWidget(m_txtAddress, 2, 1);
    engines->addWidget(m_chkExplorer, 3, 0, 1, 2);
    engines->addWidget(m_tbEngines, 4, 0, 1, 2);
    auto *enginesNote = note(u"lblEnginesNote"_s,
        u"Select resources to be searched.  Please note that most engines are used for WAV, "
        "MP3 and VQF only.  If you are looking for others, please choose Norvale "
        "Technologies ONLY."_s);
    enginesNote->setMaximumWidth(300);
    engines->addWidget(enginesNote, 5, 0, 1, 2);

    auto *lblMul = new QLabel(u"Multiple Connections"_s);
    lblMul->setObjectName(u"lblMul"_s);
    m_txtMul = lineEdit(u"txtMul"_s);
    m_txtMul->setMaximumWidth(50);
    // Filtered for FocusOut, which runs txtMul_LostFocus to range-check the typed value.
    m_txtMul->installEventFilter(this);
    // Every change is stored as typed; the range is checked when the field is left.
    connect(m_txtMul, &QLineEdit::textEdited, this,
            [this](const QString &text) { Settings::writeConnectionText(m_store, text); });

    auto *layout = new QGridLayout(page);
    layout->addWidget(fraDest, 0, 0);
    layout->addWidget(m_fraEngines, 0, 1);
    auto *mul = new QHBoxLayout;
    mul->addWidget(lblMul);
    mul->addWidget(m_txtMul);
    mul->addStretch();
    layout->addLayout(mul, 1, 0, 1, 2);
    return page;
}

QWidget *frmCfg::buildServersTab()
{
    auto *page = new QWidget;
    page->setObjectName(u"tabServers"_s);
    // Puts a label in column 0 and its edit in column 1 of the given row.
    const auto field = [](QGridLayout *grid, int row, const QString &labelName,
                          const QString &caption, QWidget *edit) {
        auto *label = new QLabel(caption);
        label->setObjectName(labelName);
        grid->addWidget(label, row, 0);
        grid->addWidget(edit, row, 1);
    };

    auto *fraNews = frame(u"fraNews"_s, u"             News Server"_s);
    auto *news = new QGridLayout(fraNews);
    m_txtServer = lineEdit(u"txtServer"_s);
    m_txtUID = lineEdit(u"txtUID"_s);
    m_txtPW = lineEdit(u"txtPW"_s);
    m_txtPW->setEchoMode(QLineEdit::Password);
    m_txtPW->setStyleSheet(u"lineedit-password-character: 42"_s); // "*"
    field(news, 0, u"lblServer"_s, u"Server"_s, m_txtServer);
    m_txtServer->setToolTip(
        u"Host name or address; a port may follow: news.example.net:563, [::1]:1119"_s);
    field(news, 1, u"lblUID"_s, u"ID"_s, m_txtUID);
    field(news, 2, u"lblPW"_s, u"Password"_s, m_txtPW);
    // textChanged also fires on setText, so fillControls writes the same values back into m_live.
    connect(m_txtServer, &QLineEdit::textChanged, this,
            [this](const QString &text) { m_live.nntpServer = text; });
    connect(m_txtUID, &QLineEdit::textChanged, this,
            [this](const QString &text) { m_live.nntpUid = text; });
    connect(m_txtPW, &QLineEdit::textChanged, this,
            [this](const QString &text) { m_live.nntpPassword = text; });
    news->addWidget(note(u"lblNewsNote"_s,
        u"Please enter your Usenet news server address provided by your ISP.  If you are an "
        "AOL member or you need assistance in obtaining a news server :"_s), 4, 0, 1, 2);
    m_lblClickHere = new QLabel(u"<u>Click Here</u>"_s);
    m_lblClickHere->setObjectName(u"lblClickHere"_s);
    m_lblClickHere->setCursor(Qt::PointingHandCursor);
    // Filtered so a press and release inside the label opens the news provider page.
    m_lblClickHere->installEventFilter(this);
    news->addWidget(m_lblClickHere, 5, 0, 1, 2);
    // The news server's TLS switch sits with the server it applies to.
    m_chkSSL = checkBox(u"chkSSL"_s, u"Use SSL"_s);
    m_chkSSL->setToolTip(
        u"Connect to the news server over TLS (on port 563 unless the server names one)"_s);
    connect(m_chkSSL, &QCheckBox::toggled, this, [this](bool on) { m_live.useSSL = on; });
    // Row 3 places the switch between the password (row 2) and the note (row 4).
    news->addWidget(m_chkSSL, 3, 0, 1, 2);

    auto *fraProxy = frame(u"fraProxy"_s, u"Proxy Settings"_s);
    auto *proxy = new QGridLayout(fraProxy);
    // The proxy fields have no change handlers: only cmdOK_Click writes them to the store and to
    // m_live.
    m_txtHost = lineEdit(u"txtHost"_s);
    m_txtPort = lineEdit(u"txtPort"_s);
    m_txtPort->setValidator(new PortValidator(m_txtPort));
    field(proxy, 0, u"lblHost"_s, u"Address"_s, m_txtHost);
    field(proxy, 1, u"lblPort"_s, u"Port"_s, m_txtPort);

    auto *fraFTP = frame(u"fraFTP"_s, u"              FTP Application"_s);
    auto *ftp = new QGridLayout(fraFTP);
    m_txtFTP = lineEdit(u"txtFTP"_s);
    // Read-only, so the client changes only through cmdSelect_Click.
    m_txtFTP->setReadOnly(true);
    m_cmdSelect = new QPushButton(u"&Select"_s);
    m_cmdSelect->setObjectName(u"cmdSelect"_s);
    m_cmdSelect->setAutoDefault(false);
    connect(m_cmdSelect, &QPushButton::clicked, this, &frmCfg::cmdSelect_Click);
    ftp->addWidget(m_txtFTP, 0, 0, 1, 2);
    ftp->addWidget(m_cmdSelect, 0, 2);
    m_txtEmail = lineEdit(u"txtEmail"_s);
    // Filtered for FocusOut, which runs txtEmail_LostFocus.
    m_txtEmail->installEventFilter(this);
    connect(m_txtEmail, &QLineEdit::textChanged, this,
            [this](const QString &text) { m_live.email = text; });
    field(ftp, 1, u"lblEmail"_s, u"Email Address"_s, m_txtEmail);
    ftp->addWidget(note(u"lblFTPNote"_s,
        u"Please choose an FTP client.  This will allow you to browse verified FTP sites, "
        "upload and download using your favorite client."_s), 2, 0, 1, 3);

    auto *fraVerify = frame(u"fraVerify"_s, u"Verify Options"_s);
    m_chkFindSitesG = checkBox(u"chkFindSitesG"_s, u"Add GREEN FTP Sites during Verify"_s);
    m_chkFindSitesB = checkBox(u"chkFindSitesB"_s, u"Add BLUE FTP Sites during Verify"_s);
    m_chkFindSitesP = checkBox(u"chkFindSitesP"_s, u"Add PURPLE Sites during Verify"_s);
    m_chkAutoVerify = checkBox(u"chkAutoVerify"_s, u"Auto Verify after Search"_s);
    auto *verify = new QVBoxLayout(fraVerify);
    for (QCheckBox *box : {m_chkFindSitesG, m_chkFindSitesB, m_chkFindSitesP, m_chkAutoVerify})
        verify->addWidget(box);
    connect(m_chkFindSitesG, &QCheckBox::toggled, this,
            [this](bool on) { m_live.ftpFindSitesG = on; });
    connect(m_chkFindSitesB, &QCheckBox::toggled, this,
            [this](bool on) { m_live.ftpFindSitesB = on; });
    connect(m_chkFindSitesP, &QCheckBox::toggled, this,
            [this](bool on) { m_live.ftpFindSitesP = on; });
    connect(m_chkAutoVerify, &QCheckBox::toggled, this,
            [this](bool on) { m_live.autoVerify = on; });

    m_chkB = checkBox(u"chkB"_s, u"Use Browser for Downloading"_s);
    connect(m_chkB, &QCheckBox::toggled, this, [this](bool on) { m_live.chkB = on; });

    auto *layout = new QGridLayout(page);
    layout->addWidget(fraNews, 0, 0);
    layout->addWidget(fraProxy, 1, 0);
    layout->addWidget(fraFTP, 0, 1);
    layout->addWidget(fraVerify, 1, 1);
    layout->addWidget(m_chkB, 2, 0, 1, 2);
    return page;
}

// Puts every control back in line with m_live and the store: engine fields closed, folder tree on
// the install drive, then each tab's controls.
void frmCfg::fillControls()
{
    // Highlight only: the fields stay closed until an engine is clicked.
    ItemList &list = m_engines.lstEngines();
    if (list.count() > 0)
        list.setCurrentIndex(0);
    // -1 means no engine is open; Save, Delete, StoreEngine and the Use Explorer box act only when
    // it is 0 or above.
    m_engine = -1;
    m_txtName->clear();
    m_txtAddress->clear();
    setEngineFieldsEnabled(false);

    m_DriveDest->setCurrentIndex(m_DriveDest->findText(installDrive()));
    // Watching starts at the drive root so the tree can show it as its top level.
    m_folders->setRootPath(m_DriveDest->currentText());
    m_DirDest->setRootIndex(m_folders->index(m_DriveDest->currentText()));
    QString dest = m_live.destDir;
    // The model's paths have no trailing slash, so one is dropped for the lookups and comparisons:
    // "/home/u/dl/" becomes "/home/u/dl", while "/" stays as it is.
    if (dest.size() > 1 && dest.endsWith(u'/'))
        dest.chop(1);
    m_openFolder = dest;
    // The label shows destDir exactly as stored, including any trailing slash.
    m_lblDest->setText(m_live.destDir);
    const QModelIndex open = m_folders->index(dest);
    m_DirDest->setCurrentIndex(open);
    m_DirDest->scrollTo(open);

    m_chkFTP->setChecked(m_live.chkFTP != 0);
    m_chkHTTP->setChecked(m_live.chkHTTP != 0);
    m_chkNNTP->setChecked(m_live.chkNNTP != 0);
    m_chkAdv->setChecked(m_live.chkAdv != 0);
    syncTypeOptions();
    m_txtHelp->clear();

    m_txtMul->setText(QString::number(m_live.connections));
    m_txtServer->setText(m_live.nntpServer);
    m_txtUID->setText(m_live.nntpUid);
    m_txtPW->setText(m_live.nntpPassword);
    m_chkSSL->setChecked(m_live.useSSL != 0);
    // The proxy fields show the stored text as it was typed.
    m_txtHost->setText(m_store.read(Settings::Key::ProxyHost));
    // Without a stored port the field shows 1080.
    m_txtPort->setText(m_store.read(Settings::Key::ProxyPort, u"1080"_s));
    // An empty client shows the default client's name.
    m_txtFTP->setText(m_live.ftpClient.isEmpty() ? QString(Settings::kDefaultFtpClient)
                                                 : m_live.ftpClient);
    m_txtEmail->setText(m_live.email);
    m_chkFindSitesG->setChecked(m_live.ftpFindSitesG != 0);
    m_chkFindSitesB->setChecked(m_live.ftpFindSitesB != 0);
    m_chkFindSitesP->setChecked(m_live.ftpFindSitesP != 0);
    m_chkAutoVerify->setChecked(m_live.autoVerify != 0);
    m_chkB->setChecked(m_live.chkB != 0);
}

// Turns on the hidden all-types option when optALLT is set; otherwise it turns on each option
// whose type's settingsKey is true in fileTypes. Options with no MediaType stay off.
void frmCfg::syncTypeOptions()
{
    // At most one option is on; a group selection leaves them all off, which an exclusive
    // group would not allow.
    m_typeOptions->setExclusive(false);
    for (QAbstractButton *option : m_typeOptions->buttons()) {
        bool on = false;
        if (option == m_optALLT) {
            on = m_live.optALLT;
        } else if (const MediaType *type = MediaCatalogue::bySetupOption(option->objectName())) {
            on = !m_live.optALLT && m_live.fileTypes.value(type->settingsKey);
        }
        option->setChecked(on);
    }
    // Exclusivity is restored so user clicks again switch between single options.
    m_typeOptions->setExclusive(true);
}

// Reapplies the type selection, since m_live may have changed while the dialog was hidden, then
// shows the dialog at full size and brings it to the front.
void frmCfg::showSetup()
{
    syncTypeOptions();
    // The engines tab is forced only on the first show after building or rebuildFromStore; later
    // shows keep the last tab.
    if (!m_shownBefore)
        m_tabs->setCurrentIndex(kEnginesTab);
    m_shownBefore = true;
    // The whole dialog wherever it fits; the show event makes it smaller where it does not.
    setFixedSize(m_naturalSize);
    show();
    raise();
    activateWindow();
}

// Commits in order: the connection count, the open engine (cmdSave_Click), the proxy text and its
// parsed port, then all settings and the engine file, before hiding and telling the owner.
void frmCfg::cmdOK_Click()
{
    if (const std::optional<int> count = SetupRules::connectionsOnSave(m_txtMul->text()))
        m_live.connections = *count;
    cmdSave_Click();

    m_store.write(Settings::Key::ProxyHost, m_txtHost->text());
    // The raw text is stored as typed, while m_live gets the value SetupRules::proxyPortValue
    // parses from it.
    m_store.write(Settings::Key::ProxyPort, m_txtPort->text());
    m_live.proxyHost = m_txtHost->text();
    m_live.proxyPort = SetupRules::proxyPortValue(m_txtPort->text());

    Settings::SaveSettings(m_store, m_live);
    m_engines.SaveEngines();
    hide();
    Q_EMIT settingsSaved();
}

void frmCfg::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Only shows the program asks for, such as show() in showSetup, are placed by WindowFit
    // relative to the parent; shows sent by the window system are not.
    if (!event->spontaneous())
        WindowFit::place(this, parentWidget());
}

// Closing saves exactly as OK does, then reloads from the store so the next show starts from saved
// values on the engines tab.
void frmCfg::closeEvent(QCloseEvent *event)
{
    cmdOK_Click();
    rebuildFromStore();
    event->accept();
}

void frmCfg::reject()
{
    // Escape closes the dialog as its close box does.
    close();
}

// Loads the stored settings into a fresh LiveSettings and copies back only the fields this dialog
// edits.
void frmCfg::rebuildFromStore()
{
    LiveSettings stored;
    Settings::loadSettings(m_store, m_paths, stored);
    // Only what the dialog shows comes back; window metrics and the file type belong to
    // the main window.
    m_live.proxyHost = stored.proxyHost;
    m_live.proxyPort = stored.proxyPort;
    m_live.destDir = stored.destDir;
    m_live.connections = stored.connections;
    m_live.email = stored.email;
    m_live.nntpServer = stored.nntpServer;
    m_live.nntpUid = stored.nntpUid;
    m_live.nntpPassword = stored.nntpPassword;
    m_live.useSSL = stored.useSSL;
    m_live.ftpFindSitesG = stored.ftpFindSitesG;
    m_live.ftpFindSitesB = stored.ftpFindSitesB;
    m_live.ftpFindSitesP = stored.ftpFindSitesP;
    m_live.autoVerify = stored.autoVerify;
    m_live.chkHTTP = stored.chkHTTP;
    m_live.chkFTP = stored.chkFTP;
    m_live.chkNNTP = stored.chkNNTP;
    m_live.chkB = stored.chkB;
    m_live.ftpClient = stored.ftpClient;
    // The advanced search box is set to 0 rather than read back, so it comes up off after every
    // close.
    m_live.chkAdv = 0;
    fillControls();
    m_tabs->setCurrentIndex(kEnginesTab);
    m_shownBefore = false;
}

bool frmCfg::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    if (auto *option = qobject_cast<QAbstractButton *>(watched);
        option && m_typeOptions->buttons().contains(option)) {
        // Entering a type option always shows its help; gaining focus does so only for the names
        // in kHelpOnFocus.
        if (type == QEvent::Enter
            || (type == QEvent::FocusIn && kHelpOnFocus.contains(option->objectName())))
            showHelpFor(option);
    } else if (type == QEvent::MouseMove
               && (watched->objectName().startsWith(u"tab")
                   || watched->objectName() == u"fraTypes")) {
        // Moves over the pages (names starting with "tab") or the types frame go to pointerMoved,
        // which decides by the widget actually under the pointer.
        pointerMoved(static_cast<QMouseEvent *>(event)->globalPosition().toPoint());
    } else if (watched == m_picHelp || watched == m_lblClickHere) {
        auto *label = static_cast<QLabel *>(watched);
        if (type == QEvent::MouseButtonPress) {
            label->setCursor(Qt::ClosedHandCursor);
        } else if (type == QEvent::MouseButtonRelease) {
            label->setCursor(Qt::PointingHandCursor);
            // The link opens only if the button is released inside the label, so dragging off
            // before release cancels it.
            if (label->rect().contains(static_cast<QMouseEvent *>(event)->position().toPoint()))
                m_openTarget(watched == m_picHelp ? m_productPage : m_newsProviderPage);
        }
    } else if (watched == m_DirDest && type == QEvent::KeyPress
               && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Delete) {
        deleteHighlightedFolder();
        // The Delete key is consumed here so the tree view does not handle it too.
        return true;
    } else if (watched == m_txtMul && type == QEvent::FocusOut) {
        // FocusOut is not consumed and still reaches the line edit.
        txtMul_LostFocus();
    } else if (watched == m_txtEmail && type == QEvent::FocusOut) {
        txtEmail_LostFocus();
    }
    return QDialog::eventFilter(watched, event);
}

void frmCfg::mouseMoveEvent(QMouseEvent *event)
{
    pointerMoved(event->globalPosition().toPoint());
    QDialog::mouseMoveEvent(event);
}

// Shows help for the type option under the pointer, clears it over the dialog, the tab widget, a
// page or the types frame, and leaves it as it is over any other widget, such as the help box
// itself.
void frmCfg::pointerMoved(QPoint global)
{
    // A move over a type option also reaches the frame, the page and the dialog behind
    // it (the option does not track the mouse, so Qt hands the move on): what counts is
    // what the pointer is over.
    QWidget *under = QApplication::widgetAt(global);
    if (auto *option = qobject_cast<QAbstractButton *>(under);
        option && m_typeOptions->buttons().contains(option)) {
        showHelpFor(option);
    } else if (under == this || under == m_tabs
               || (under && (under->objectName().startsWith(u"tab")
                             || under->objectName() == u"fraTypes"))) {
        m_txtHelp->clear();
    }
}

// Turns the clicked option into a type name, applies it to m_live through
// MediaCatalogue::chooseFileType, and passes the name on to the owner.
void frmCfg::typeOptionClicked(QAbstractButton *option)
{
    const MediaType *type = MediaCatalogue::bySetupOption(option->objectName());
    const QString name = type ? type->displayName : MediaCatalogue::kAllTypes;
    Settings::applyTypeSelection(m_live, MediaCatalogue::chooseFileType(name));
    Q_EMIT fileTypeClicked(name);
}

void frmCfg::showHelpFor(QObject *option)
{
    // A button without a MediaType leaves the help text unchanged.
    if (const MediaType *type = MediaCatalogue::bySetupOption(option->objectName()))
        m_txtHelp->setPlainText(MediaCatalogue::helpText(type->helpKey));
}

// The appended slash keeps prefixes honest: with home "/home/u", an install folder of
// "/home/u/app" gives "/home/u", while "/home/user2" gives "/".
QString frmCfg::installDrive() const
{
    const QString home = QDir::homePath();
    const QString install = m_paths.installFolder();
    return install == home || install.startsWith(home + u'/') ? home : u"/"_s;
}

// m_openFolder keeps the plain path for the delete and create checks; destDir gets the form
// Settings::asDownloadFolder gives it.
void frmCfg::openFolder(const QString &path)
{
    m_openFolder = path;
    m_live.destDir = Settings::asDownloadFolder(path);
    m_lblDest->setText(m_live.destDir);
}

// An unreadable choice reports an error and falls back to the install drive; either way the tree
// is rerooted and its root highlighted. The open folder and destDir are left as they are.
void frmCfg::driveChosen(int index)
{
    const QString drive = m_DriveDest->itemText(index);
    const QDir dir(drive);
    if (!dir.exists() || !dir.isReadable()) {
        m_prompts.message(u"Invalid Drive or Drive Unavailable."_s, Prompts::Icon::Critical);
        m_DriveDest->setCurrentIndex(m_DriveDest->findText(installDrive()));
    }
    const QString root = m_DriveDest->currentText();
    m_folders->setRootPath(root);
    m_DirDest->setRootIndex(m_folders->index(root));
    m_DirDest->setCurrentIndex(m_folders->index(root));
}

void frmCfg::cmdCreate_Click()
{
    const std::optional<QString> answer =
        m_prompts.input(u"Create Directory:"_s, u"Enter Directory Name:"_s);
    if (!answer || answer->isEmpty())
        return;
    // The new folder goes under the highlighted folder, or under the open folder when nothing is
    // highlighted: highlighted "/home/u/dl" plus "mp3" gives "/home/u/dl/mp3".
    QString parent = m_DirDest->currentIndex().isValid()
        ? m_folders->filePath(m_DirDest->currentIndex()) : m_openFolder;
    if (!parent.endsWith(u'/'))
        parent += u'/';
    const QString path = parent + *answer;
    // A name that climbs out ("..", "a/../..") or already exists is no new folder.
    if (answer->contains(u'/') || *answer == u"." || *answer == u".."
        || QFileInfo::exists(path) || !QDir().mkdir(path)) {
        m_prompts.message(u"Could not create directory."_s, Prompts::Icon::Critical);
        return;
    }
    const QModelIndex created = m_folders->index(path);
    // The new folder is highlighted, not opened, so downloads still go to the open folder.
    m_DirDest->setCurrentIndex(created);
    m_DirDest->scrollTo(created);
}

void frmCfg::deleteHighlightedFolder()
{
    // Only a highlighted folder is a candidate for deletion.
    const QModelIndex highlighted = m_DirDest->currentIndex();
    if (!highlighted.isValid())
        return;
    const QString path = m_folders->filePath(highlighted);
    const QString root = m_DriveDest->currentText();
    // The open folder, the drive itself and anything holding the open folder stay.
    if (path == m_openFolder || path == root || m_openFolder.startsWith(path + u'/')
        || !path.startsWith(root == u"/" ? root : root + u'/'))
        return;
    // QDir::rmdir removes only an empty directory, so a folder with contents produces the error.
    if (!QDir().rmdir(path)) {
        m_prompts.message(u"Could not remove directory."_s, Prompts::Icon::Critical);
        return;
    }
    // After removal the parent folder is highlighted.
    m_DirDest->setCurrentIndex(m_folders->index(QFileInfo(path).path()));
}

void frmCfg::setEngineFieldsEnabled(bool on)
{
    m_txtName->setEnabled(on);
    m_txtAddress->setEnabled(on);
}

// Opens the highlighted engine for editing: its text and tag fill the fields, and Use Explorer
// comes from the first EngineTable record whose Address equals the tag, or stays off if none
// matches.
void frmCfg::engineClicked()
{
    const ItemList &list = m_engines.lstEngines();
    const int i = list.currentIndex();
    if (i < 0 || i >= list.count())
        return;
    m_engine = i;
    setEngineFieldsEnabled(true);
    m_txtName->setText(list.text(i));
    m_txtAddress->setText(list.tag(i));
    bool explorer = false;
    for (const EngineRecord &record : m_engines.EngineTable()) {
        if (record.Address == list.tag(i)) {
            explorer = record.UseExplorer != 0;
            break;
        }
    }
    m_chkExplorer->setChecked(explorer);
}

// Stores the open engine, if any, then always saves the engine file, so each engine action reaches
// the file at once.
void frmCfg::copyEngineToRecord()
{
    if (m_engine >= 0)
        m_engines.StoreEngine(m_engine, m_chkExplorer->isChecked());
    m_engines.SaveEngines();
}

void frmCfg::toggleEngine()
{
    ItemList &list = m_engines.lstEngines();
    const int i = list.currentIndex();
    if (i < 0 || i >= list.count())
        return;
    // The engine is opened first so that StoreEngine below writes to the toggled row.
    if (m_engine != i)
        engineClicked();
    // SetupRules decides the new number and picture, whether to tick the NNTP box, and whether the
    // Usenet notes are due.
    const SetupRules::EngineToggle toggled =
        SetupRules::toggleEngine(list.itemNumber(i), list.text(i), m_usenetNotesShown);
    list.setItemNumber(i, toggled.number);
    list.setPicture(i, toggled.picture);
    if (toggled.tickNntp)
        m_chkNNTP->setChecked(true);
    if (toggled.showUsenetNotes) {
        m_usenetNotesShown = true;
        m_prompts.message(kUsenetNote1, Prompts::Icon::Information);
        m_prompts.message(kUsenetNote2, Prompts::Icon::Information);
    }
    copyEngineToRecord();
}

void frmCfg::chkExplorer_Click()
{
    // Without an open engine the box change is not stored.
    if (m_engine >= 0)
        copyEngineToRecord();
}

void frmCfg::cmdNew_Click()
{
    ItemList &list = m_engines.lstEngines();
    // The table has room for 51 engines; a 52nd would have no row to be stored in.
    if (list.count() >= EngineList::kRows)
        return;
    // Appends an empty unchecked entry numbered kNewEngineNumber, makes it the only selected item,
    // opens it for editing and stores it at once with Use Explorer off.
    m_txtName->clear();
    m_txtAddress->clear();
    const int i = list.appendItem(QString());
    list.setItemNumber(i, SetupRules::kNewEngineNumber);
    list.setPicture(i, EngineList::kUncheckedPicture);
    list.deselectAll();
    list.setCurrentIndex(i);
    list.setSelected(i, true);
    m_engine = i;
    m_chkExplorer->setChecked(false);
    setEngineFieldsEnabled(true);
    m_txtName->setFocus();
    copyEngineToRecord();
}

void frmCfg::cmdSave_Click()
{
    // Save also commits a valid connection count, since Enter in the engine fields leads here.
    if (const std::optional<int> count = SetupRules::connectionsOnSave(m_txtMul->text()))
        m_live.connections = *count;
    ItemList &list = m_engines.lstEngines();
    // Without an open, in-range engine only the file is saved.
    if (m_engine >= 0 && m_engine < list.count()) {
        // Line breaks and control characters would break the engine file's lines: they
        // are dropped, and the fields show what was kept.
        const QString name = SetupRules::engineField(m_txtName->text());
        const QString address = SetupRules::engineField(m_txtAddress->text());
        m_txtName->setText(name);
        m_txtAddress->setText(address);
        list.setTag(m_engine, address);
        list.setText(m_engine, name);
    }
    copyEngineToRecord();
}

void frmCfg::cmdDelete_Click()
{
    // With no open engine, or when deleteEngine refuses, the file is simply saved.
    if (m_engine >= 0 && m_engines.deleteEngine(m_engine) != EngineList::Change::Refused) {
        m_engine = -1;
        m_txtName->clear();
        m_txtAddress->clear();
        setEngineFieldsEnabled(false);
        return; // deleteEngine has saved the file
    }
    m_engines.SaveEngines();
}

void frmCfg::cmdNone_Click()
{
    // An empty list has nothing to clear.
    if (m_engines.lstEngines().count() == 0)
        return;
    m_engines.clearSelection();
}

void frmCfg::txtMul_LostFocus()
{
    // connectionsOnLeave gives the corrected text and count; the store already has each edit, so
    // it is rewritten only when the text was corrected.
    const SetupRules::Connections rule = SetupRules::connectionsOnLeave(m_txtMul->text());
    if (rule.text != m_txtMul->text()) {
        m_txtMul->setText(rule.text);
        Settings::writeConnectionText(m_store, rule.text);
    }
    m_live.connections = rule.count;
    // The warning appears on every departure from the field, even when nothing changed.
    m_prompts.message(kWinsockNote, Prompts::Icon::Critical);
}

void frmCfg::txtEmail_LostFocus()
{
    // Clearing the field fires textChanged, which also empties m_live.email.
    if (!SetupRules::isAcceptableEmail(m_txtEmail->text())) {
        m_prompts.message(u"Invalid Email Address."_s, Prompts::Icon::Critical);
        m_txtEmail->clear();
    }
}

void frmCfg::cmdSelect_Click()
{
    // Programs on this platform have no extension: the filter shows executable files.
    const QString chosen = m_prompts.openFileName(u"Select FTP Client"_s,
        m_txtFTP->text() == Settings::kDefaultFtpClient ? u"/usr/bin"_s : m_txtFTP->text(),
        u"FTP Client (executable files)|*"_s);
    // A cancelled dialog (empty result) falls back to the default client, and the choice is
    // written to the store at once, without waiting for OK.
    m_txtFTP->setText(chosen.isEmpty() ? QString(Settings::kDefaultFtpClient) : chosen);
    m_live.ftpClient = m_txtFTP->text();
    Settings::writeFtpClient(m_store, m_live.ftpClient);
}
