/*
 * Runs the product-updates dialog from layout to sign-up. The constructor builds a fixed-size
 * window of picture, icon, text, two fields and two buttons. showEvent marks each showing as one
 * whose close must be counted, redraws the picture at the screen's pixel ratio and centres the
 * window. cmdOK_Click checks the fields, then blocks in waitWhile until the HTTP connection reads
 * "Disconnected" or m_stopWaiting is set by the timer or by done(). done() is the single exit:
 * during a sign-up it only ends the wait, otherwise it counts the close once and closes.
 */
#include "ui/frmEmail.h"

#include "app/Settings.h"
#include "app/SignUpRequest.h"
#include "components/HttpClient.h"
#include "components/Prompts.h"
#include "components/SettingsStore.h"
#include "components/waitWhile.h"
#include "ui/Artwork.h"
#include "ui/WindowFit.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QTimer>
#include <QVBoxLayout>

#include <utility>

namespace {

// Width handed to Artwork::splashPicture for the picture at the top of the window.
constexpr int kPictureWidth = 320;
// The icon label is fixed to this size, and showEvent renders the window icon at the same size.
constexpr int kIconSize = 32;

} // namespace

// CustomizeWindowHint with only the title and close hints leaves a tool window with a caption and
// a close box and no other frame buttons.
frmEmail::frmEmail(Prompts &prompts, SettingsStore &store, QString makerHost, QString proxyHost,
    int proxyPort, std::chrono::milliseconds signUpTimeout, QWidget *parent)
    : QDialog(parent,
        Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
    , m_prompts(prompts)
    , m_store(store)
    , m_makerHost(std::move(makerHost))
    , m_proxyHost(std::move(proxyHost))
    , m_proxyPort(proxyPort)
    , m_picture(new QLabel(this))
    , m_imgIcon(new QLabel(this))
    , m_txtName(new QLineEdit(this))
    , m_txtEmail(new QLineEdit(this))
    , m_cmdOK(new QPushButton(tr("&OK"), this))
    , m_cmdCancel(new QPushButton(tr("&Cancel"), this))
    , m_http(new HttpClient(this))
    , m_signUpTimer(new QTimer(this))
{
    setObjectName(QStringLiteral("frmEmail"));
    setWindowTitle(tr("Product Updates"));

    m_picture->setObjectName(QStringLiteral("Picture1"));
    m_picture->setAlignment(Qt::AlignCenter);
    // Gives the layout a picture to size itself by before the first show; showEvent redraws it if
    // the screen's ratio turns out different.
    drawPicture();

    m_imgIcon->setObjectName(QStringLiteral("imgIcon"));
    m_imgIcon->setFixedSize(kIconSize, kIconSize);

    auto *lblInfo = new QLabel(
        tr("Please take a moment to let us know who you are so you can receive special "
           "offers and updates."),
        this);
    lblInfo->setObjectName(QStringLiteral("lblInfo"));
    lblInfo->setWordWrap(true);

    m_txtName->setObjectName(QStringLiteral("txtName"));
    m_txtEmail->setObjectName(QStringLiteral("txtEmail"));
    auto *lblName = new QLabel(tr("Name"), this);
    lblName->setObjectName(QStringLiteral("lblName"));
    lblName->setBuddy(m_txtName);
    auto *lblEmail = new QLabel(tr("Email Address"), this);
    lblEmail->setObjectName(QStringLiteral("lblEmail"));
    lblEmail->setBuddy(m_txtEmail);

    auto *lblNote = new QLabel(
        tr("*This information will not be sold or distributed under any circumstances."), this);
    lblNote->setObjectName(QStringLiteral("lblNote"));
    lblNote->setWordWrap(true);
    QFont small = lblNote->font();
    // The note is drawn at 80% of the label's normal point size.
    small.setPointSizeF(small.pointSizeF() * 0.8);
    lblNote->setFont(small);

    m_cmdOK->setObjectName(QStringLiteral("cmdOK"));
    m_cmdCancel->setObjectName(QStringLiteral("cmdCancel"));
    // Enter signs up from the e-mail field only, so neither button may take Enter for
    // itself (a dialog's buttons would otherwise do so from any field).
    m_cmdOK->setAutoDefault(false);
    m_cmdCancel->setAutoDefault(false);
    connect(m_cmdOK, &QPushButton::clicked, this, &frmEmail::cmdOK_Click);
    connect(m_txtEmail, &QLineEdit::returnPressed, this, &frmEmail::cmdOK_Click);
    connect(m_cmdCancel, &QPushButton::clicked, this, &QDialog::reject);

    m_signUpTimer->setObjectName(QStringLiteral("tmrSignUp"));
    m_signUpTimer->setSingleShot(true);
    m_signUpTimer->setInterval(signUpTimeout);
    // The timer is single-shot and started only by cmdOK_Click, so its time-out can only end that
    // call's wait.
    connect(m_signUpTimer, &QTimer::timeout, this, [this] { m_stopWaiting = true; });

    auto *intro = new QHBoxLayout;
    intro->addWidget(m_imgIcon, 0, Qt::AlignTop);
    intro->addWidget(lblInfo, 1);

    auto *fields = new QFormLayout;
    fields->addRow(lblName, m_txtName);
    fields->addRow(lblEmail, m_txtEmail);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_cmdOK);
    buttons->addWidget(m_cmdCancel);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_picture);
    layout->addLayout(intro);
    layout->addLayout(fields);
    layout->addWidget(lblNote);
    layout->addLayout(buttons);
    // The dialog takes its layout's size and cannot be resized by the user.
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

void frmEmail::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // A spontaneous show comes from the window system (such as a restore), not from the program,
    // so it neither starts a new counted showing nor moves the window.
    if (event->spontaneous())
        return;
    // Armed here and cleared by done(), so one showing counts as one close however many close
    // requests follow.
    m_closeToCount = true;
    // The window's screen is only certain now.
    drawPicture();
    const QIcon icon = windowIcon();
    // With no icon inherited, an empty pixmap leaves the label blank instead of showing a stale
    // picture.
    m_imgIcon->setPixmap(
        icon.isNull() ? QPixmap() : icon.pixmap(QSize(kIconSize, kIconSize), devicePixelRatioF()));
    // The frame, caption included, is what sits in the middle of the screen.
    WindowFit::place(this, nullptr);
}

void frmEmail::drawPicture()
{
    // Drawn small at the screen's ratio rather than shrunk from the splash-sized picture
    // (and blown up again on a scaled screen).
    const qreal ratio = devicePixelRatioF();
    // Redraws only when there is no picture yet or the ratio changed: drawn at 1.0 in the
    // constructor and shown on a 2.0 screen, it is redrawn; shown again on the same screen, it is
    // kept.
    if (m_picture->pixmap().isNull() || m_picture->pixmap().devicePixelRatio() != ratio)
        m_picture->setPixmap(Artwork::splashPicture(ratio, kPictureWidth));
}

void frmEmail::done(int result)
{
    // A close during the wait only sets the stop flag; cmdOK_Click then finishes and calls
    // accept(), which comes back here with m_signingUp false and counts the close.
    if (m_signingUp) {
        m_stopWaiting = true;
        return;
    }
    // std::exchange clears the flag as it reads it, so a second done() in the same showing does
    // not count again.
    if (std::exchange(m_closeToCount, false))
        SignUp::countClose(m_store);
    QDialog::done(result);
}

void frmEmail::cmdOK_Click()
{
    // A second call while a sign-up still waits returns at once instead of starting another
    // request.
    if (m_signingUp)
        return;
    const QString email = m_txtEmail->text();
    // The only address check is an "@" somewhere: "a@" passes, "ab" is refused and nothing is
    // stored.
    if (!email.contains(QLatin1Char('@'))) {
        m_prompts.message(tr("Invalid e-mail address."), Prompts::Icon::Critical);
        return;
    }
    const QString name = m_txtName->text();
    // A name of spaces alone is refused; an accepted name is sent as typed, spaces included.
    if (name.trimmed().isEmpty()) {
        m_prompts.message(tr("Invalid name."), Prompts::Icon::Critical);
        return;
    }

    // Fields and buttons stay disabled to the end, since a finished sign-up always closes the
    // window.
    setControlsEnabled(false);
    Settings::writeEmail(m_store, email);

    // The proxy is the one given at construction; an empty host means no proxy.
    m_http->useProxySetting(m_proxyHost, m_proxyPort);

    m_signingUp = true;
    // Cleared before the wait, so only this sign-up's time-out or a close request can end it.
    m_stopWaiting = false;
    m_http->fetch(SignUp::requestAddress(m_makerHost, email, name));
    m_signUpTimer->start();
    waitWhile([this] { return m_http->connectionState() != QLatin1StringView("Disconnected"); },
        &m_stopWaiting);
    // Stopped so a later time-out cannot set the stop flag after the wait has ended.
    m_signUpTimer->stop();
    // After a time-out or a close request the request may still be open; nobody reads it.
    m_http->cancel();
    m_signingUp = false;

    // EMR is stored before accept(); the close that accept() then counts comes on top of it.
    Settings::writeEmr(m_store, SignUp::kOffersBeforeSilence);
    Settings::writeEmail(m_store, email);
    accept();
}

// The four controls are switched together, so the user can neither edit nor press a button while
// the sign-up waits.
void frmEmail::setControlsEnabled(bool enabled)
{
    m_txtName->setEnabled(enabled);
    m_txtEmail->setEnabled(enabled);
    m_cmdOK->setEnabled(enabled);
    m_cmdCancel->setEnabled(enabled);
}
