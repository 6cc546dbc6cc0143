#include "ui/frmSplash.h"

#include "ui/Artwork.h"
#include "ui/WindowFit.h"

#include <QKeyEvent>
#include <QLabel>
#include <QTimer>
#include <QVBoxLayout>

#include <utility>

frmSplash::frmSplash(std::function<void()> steps, int delayMs, QWidget *parent)
    // A tool window, not Qt::SplashScreen: showing a splash-screen window runs the event
    // loop inside show(), where a short timer could run the steps and close the window
    // before exec() has a loop to leave, and exec() would then wait for ever.
    : QDialog(parent, Qt::Tool | Qt::FramelessWindowHint)
    , m_steps(std::move(steps))
    , m_picture(new QLabel(this))
    , m_timer(new QTimer(this))
{
    setObjectName(QStringLiteral("frmSplash"));
    setAutoFillBackground(true);
    QPalette white = palette();
    white.setColor(QPalette::Window, Qt::white);
    setPalette(white);

    m_picture->setObjectName(QStringLiteral("Picture1"));
    drawPicture();
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_picture);
    setFixedSize(Artwork::kSplashSize);

    m_timer->setObjectName(QStringLiteral("Timer1"));
    m_timer->setSingleShot(true);
    m_timer->setInterval(delayMs);
    connect(m_timer, &QTimer::timeout, this, &frmSplash::Timer1_Timer);
}

QPixmap frmSplash::picture() const
{
    return m_picture->pixmap();
}

void frmSplash::drawPicture()
{
    // At the ratio of the screen the window is on, so a scaled screen shows it sharp.
    const qreal ratio = devicePixelRatioF();
    if (m_picture->pixmap().isNull() || m_picture->pixmap().devicePixelRatio() != ratio)
        m_picture->setPixmap(Artwork::splashPicture(ratio));
}

void frmSplash::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // The window's screen is only certain now.
    drawPicture();
    // The frame, caption included, is what sits in the middle of the screen.
    WindowFit::place(this, nullptr);
    // The delay counts from the moment the splash is up, not from its construction.
    if (!m_stepsStarted && !m_timer->isActive())
        m_timer->start();
}

void frmSplash::keyPressEvent(QKeyEvent *event)
{
    // No way to skip start-up from the keyboard: the splash has nothing to cancel.
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void frmSplash::done(int result)
{
    if (m_stepsRunning)
        return;
    m_timer->stop();
    QDialog::done(result);
}

void frmSplash::Timer1_Timer()
{
    m_timer->stop();
    if (m_stepsStarted)
        return;
    m_stepsStarted = true;
    m_stepsRunning = true;
    if (m_steps)
        m_steps();
    m_stepsRunning = false;
    accept();
}
