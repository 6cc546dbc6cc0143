/*
 * Builds the quick help window. A picture and an enlarged bold heading sit above a tab widget
 * whose five pages tabPage fills from lists of Topic entries, and an OK button sits below it. Once
 * the pages exist, the constructor adds a "CLICK HERE" label to the Usenet page, just below its
 * last heading. The label has no click signal of its own, so eventFilter catches the mouse release
 * on it and emits openRequested with the stored page. showEvent centres the frame each time the
 * program shows the window.
 */
#include "ui/frmQuickHelp.h"

#include "ui/Artwork.h"
#include "ui/WindowFit.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QShowEvent>
#include <QTabWidget>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

namespace {

// Every text label is fixed at this width and wraps inside it, so all tabs break their lines alike
// and the fixed-size layout takes the dialog's width from it.
constexpr int kTextWidth = 520;

// One heading and the text under it; a null text gives a heading with nothing below, as the last
// Usenet topic uses.
struct Topic
{
    QString heading;
    QString text;
    // Writing {} in the lists below default-constructs the colour, which is invalid, so the
    // heading keeps the palette's text colour.
    QColor colour; // of the heading; invalid for the text colour
};

// Fills one tab page from topics and returns it, so the caller can add more widgets. Object names
// join the page name, a role and the topic's 1-based index, e.g. "tabSearchingHeading1" and
// "tabSearchingText1".
QWidget *tabPage(QTabWidget *tabs, const QString &name, const QString &caption,
                 const QList<Topic> &topics)
{
    auto *page = new QWidget(tabs);
    page->setObjectName(name);
    auto *layout = new QVBoxLayout(page);
    int index = 0;
    for (const Topic &topic : topics) {
        // Incrementing first numbers the first topic 1 and puts no spacing above it.
        if (++index > 1)
            layout->addSpacing(6); // each topic stands apart from the text above it
        auto *heading = new QLabel(topic.heading, page);
        heading->setObjectName(name + u"Heading"_s + QString::number(index));
        heading->setTextFormat(Qt::PlainText);
        // Starts from the label's own font so only the weight changes and the inherited family and
        // size stay.
        QFont bold = heading->font();
        bold.setBold(true);
        heading->setFont(bold);
        if (topic.colour.isValid()) {
            // Each label gets its own palette copy, so the colour reaches this heading only.
            QPalette palette = heading->palette();
            palette.setColor(QPalette::WindowText, topic.colour);
            heading->setPalette(palette);
        }
        layout->addWidget(heading);
        // isNull rather than isEmpty: only a QString() skips the text label, while an empty ""
        // text would still add an empty label.
        if (topic.text.isNull())
            continue;
        auto *text = new QLabel(topic.text, page);
        text->setObjectName(name + u"Text"_s + QString::number(index));
        // Plain text keeps the help texts from being read as rich text markup.
        text->setTextFormat(Qt::PlainText);
        text->setWordWrap(true);
        text->setFixedWidth(kTextWidth);
        layout->addWidget(text);
    }
    // The trailing stretch keeps the topics at the top of the page; the link insertion below
    // relies on it being the page layout's last item.
    layout->addStretch();
    tabs->addTab(page, caption);
    return page;
}

} // namespace

// CustomizeWindowHint with only the title and close hints leaves the frame with no minimise or
// maximise box.
frmQuickHelp::frmQuickHelp(const QString &supportEmail, const QString &usenetPage,
                           QWidget *parent)
    : QDialog(parent,
        Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
    , m_tabs(new QTabWidget(this))
{
    setObjectName(u"frmQuickHelp"_s);
    setWindowTitle(tr("Haulwave! - Quick Help"));

    auto *picture = new QLabel(this);
    picture->setObjectName(u"Picture1"_s);
    // Rendered at 48×48 logical pixels for the window's current device pixel ratio, so it is drawn
    // sharp on a scaled screen.
    picture->setPixmap(Artwork::toolbarImage(3).pixmap(QSize(48, 48), devicePixelRatioF()));
    auto *lblHeading = new QLabel(tr("Quick Help"), this);
    lblHeading->setObjectName(u"lblHeading"_s);
    QFont large = lblHeading->font();
    large.setBold(true);
    // 1.6 times the inherited size, e.g. a 9-point font becomes 14.4 points.
    large.setPointSizeF(large.pointSizeF() * 1.6);
    lblHeading->setFont(large);

    m_tabs->setObjectName(u"tabHelp"_s);
    // One name spliced into several texts below and into one heading.
    const QString maker = u"Norvale Technologies"_s;
    // Pages are added in order, so the Searching page is index 0, which the constructor selects
    // later.
    tabPage(m_tabs, u"tabSearching"_s, tr("Searching"), {
        {u"Searching for Files"_s,
         u"Enter band name, song name, or subject in SEARCH box and then click the SEARCH "
         "button.  If no results are returned, try a less specific or more specific "
         "phrase.  Remember that you can find more than just songs.  Movies, sound "
         "effects, audio books, radio programs and more are included in our database."_s, {}},
        {u"Searching for WebSites"_s,
         u"Use this to find websites related to band name, song name, or subject in the "
         "SEARCH box that contain multimedia files (audio/video samples, etc.)."_s, {}},
        {u"Top 100 Websites"_s,
         u"Use this option to search "_s + maker + u" database of websites that contain the "
         "greatest number of filetypes to download, regardless of subject.  For example, if "
         "you want to see websites with the most number of WAV files, select WAV file "
         "type."_s, {}},
    });
    tabPage(m_tabs, u"tabDownloading"_s, tr("Downloading"), {
        {u"FTP Download"_s,
         u"FTP sites are notorious for being either busy because of high traffic or down "
         "because they contain illegal files and have been shut down.  Don't be surprised "
         "if you have a very hard time getting files from FTP sites.  You can tell the file "
         "you are about to download is from an FTP site because the address is shown in "
         "the lower panel as FTP:// when the file is highlighted."_s, {}},
        {u"HTTP Download (Web)"_s,
         u"HTTP links are links to files on a website or webpage.  These are much more "
         "reliable because they don't easily go down or offline.  The only problem is that "
         "the webmaster can delete the files at any time."_s, {}},
        {u"NNTP Download (Usenet News)"_s,
         u"NNTP files can only be downloaded if you have access to a valid usenet news "
         "server that contains the group from which you are downloading."_s, {}},
        {u"Saved Sites"_s,
         u"If you are attempting a download from an FTP site and the site is busy or "
         "requires an upload before a download can take place (ratio), Haulwave! will add "
         "the site to the SITES list so that you can use an external FTP client to perform "
         "the download later."_s, {}},
    });
    // The last Setup text ends with the supportEmail passed to the constructor.
    tabPage(m_tabs, u"tabSetup"_s, tr("Setup"), {
        {u"Selecting File Type"_s,
         u"There are many file types to choose from depending on what you are looking for.  "
         "Remember, there are lots of formats besides MP3.  Please note that most of the "
         "'engines' that come with Haulwave! are only for MP3 and VQF so if you are looking "
         "for other types, you may want to select only the "_s + maker + u"' engine (which "
         "contains all media types) to use for searching, it will make the search much "
         "faster."_s, {}},
        {u"Configure Engines"_s,
         u"The 'engines' are used to find files.  Each engine has it's own file type it "
         "returns, for example you may not want to have a MIDI search engine selected if "
         "you are looking for REAL AUDIO files.  "_s + maker + u" engine encompasses ALL "
         "file types. Double click an engine to toggle between selected and "
         "de-selected."_s, {}},
        {maker + u" Engine"_s,
         u"Our database is constantly updated.  We have tried to provide the widest range "
         "of full multimedia content possible. If there is something you would like added "
         "please feel free to email us at "_s + supportEmail, {}},
    });
    // Each heading here is drawn in the colour it describes, so the page doubles as a legend for
    // the result list.
    tabPage(m_tabs, u"tabColors"_s, tr("Color Codes"), {
        {u"Good / Verified  Links"_s,
         u"Files in GREEN are known to be good and verified links.  All GREEN links are "
         "added to the sites list so that you can visit them with your FTP Client; more "
         "files may be available that were not found by Haulwave!"_s, QColor(0, 128, 0)},
        {u"Busy Links"_s,
         u"BLUE links indicate the FTP site is busy, full (of maximum users allowed) or "
         "requires you to upload before downloading.  All BUSY links are added to the site "
         "list so you can visit them with your FTP Client or web browser at a later "
         "time."_s, QColor(0, 0, 255)},
        {u"Bad or Invalid Links"_s,
         u"RED links indicate the link is invalid due to not being able to connect, bad "
         "ID/Password, or the file no longer exists on the FTP server you are trying to "
         "connect to."_s, QColor(255, 0, 0)},
        {u"Valid Site but No File..."_s,
         u"Haulwave! successfully connected to the FTP site but did not find the file you "
         "requested. A link to the site will be added to VERFIED FTP SITES so you can look "
         "to see what other files may be availabe."_s, QColor(128, 0, 128)},
    });
    // The page pointer is kept so the link can go into its layout; the last topic has a null text,
    // so the page ends on a bare heading.
    QWidget *usenet = tabPage(m_tabs, u"tabUsenet"_s, tr("Usenet"), {
        {u"What is Usenet?"_s,
         u"Usenet is a lesser known but actually still very alive part of the Internet that "
         "is used for exchanging messages (like a giant bulletin board) where people come "
         "to read and post messages. These 'messages' can contain attachments (like email "
         "messages sometimes do) in the form of music, video or other related content.  "
         "Messages are organized by GROUP NAME, that way if you are looking for specific "
         "discussion or content you can go to a GROUP that reflects the content in the "
         "name."_s, {}},
        {u"How Do I Download From These Groups?"_s,
         u"First, enter your news server address provided by your ISP in the USENET tab of "
         "SETUP from the main menu.  After this, choose the USENET tab from the main menu "
         "and then click the REFRESH buton next to the group list box- this will show you "
         "available groups on the server. Choose a group to view and click START.  "
         "Haulwave! will look through all messages for attachments and show them.  To "
         "download a song or attachment simply double click the entry."_s, {}},
        {u"How Do I Post and Read Other Usenet Content?"_s, QString(), {}},
    });
    // The last heading is followed by a link rather than a text.
    auto *clickHere = new QLabel(tr("CLICK HERE"), usenet);
    // eventFilter recognises the link by this object name.
    clickHere->setObjectName(u"lblClickHere"_s);
    QFont underlined = clickHere->font();
    underlined.setUnderline(true);
    clickHere->setFont(underlined);
    QPalette link = clickHere->palette();
    // Copies the style's link colour into the text role, so the label looks like a link under any
    // palette.
    link.setColor(QPalette::WindowText, link.color(QPalette::Link));
    clickHere->setPalette(link);
    clickHere->setCursor(Qt::PointingHandCursor);
    // The dialog filters the label's events, since a QLabel offers no clicked signal.
    clickHere->installEventFilter(this);
    // The static_cast holds because tabPage always gives its page a QVBoxLayout.
    auto *usenetLayout = static_cast<QVBoxLayout *>(usenet->layout());
    // count() - 1 is the stretch's index, so the link goes just above the stretch, below the last
    // heading. Usenet has three headings, two texts and two spacings plus the stretch: eight
    // items, insert at index 7.
    usenetLayout->insertWidget(usenetLayout->count() - 1, clickHere, 0, Qt::AlignLeft);
    // Held for eventFilter, which emits it on a click.
    m_usenetPage = usenetPage;
    m_tabs->setCurrentIndex(0);

    auto *cmdOK = new QPushButton(tr("&OK"), this);
    cmdOK->setObjectName(u"cmdOK"_s);
    // As the default button, Enter anywhere in the dialog closes it.
    cmdOK->setDefault(true);
    connect(cmdOK, &QPushButton::clicked, this, &QDialog::accept);

    auto *top = new QHBoxLayout;
    top->addWidget(picture);
    top->addWidget(lblHeading, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cmdOK);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(m_tabs);
    layout->addLayout(buttons);
    // The dialog is fixed at its layout's size hint and cannot be resized.
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

// Only a mouse release on the link is consumed, returning true; every other event on any watched
// object goes on to QDialog.
bool frmQuickHelp::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::MouseButtonRelease
        && watched->objectName() == u"lblClickHere"_s) {
        // The window opens nothing itself; whatever is connected to openRequested decides how the
        // page is opened.
        Q_EMIT openRequested(m_usenetPage);
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void frmQuickHelp::showEvent(QShowEvent *event)
{
    // The base class handles the event first, so the window is shown before it is placed.
    QDialog::showEvent(event);
    // A spontaneous show comes from the window system, e.g. on restoring the window, and leaves
    // the window where the user put it; only a show the program asks for re-centres it.
    if (event->spontaneous())
        return;
    // The frame, caption included, is what sits in the middle of the screen.
    WindowFit::place(this, nullptr);
}
