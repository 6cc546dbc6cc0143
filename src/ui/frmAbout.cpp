#include "ui/frmAbout.h"

#include "ui/WindowFit.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QResizeEvent>
#include <QTimer>
#include <QVBoxLayout>

namespace {

constexpr int kMargin = 8;

} // namespace

frmAbout::frmAbout(const QPixmap &picture, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
    , m_given(picture)
    , m_picture(new QLabel(this))
    , m_cmdSupport(new QPushButton(tr("&Support"), this))
    , m_cmdOK(new QPushButton(tr("&OK"), this))
{
    setObjectName(QStringLiteral("frmAbout"));
    setWindowTitle(tr("About"));
    setAutoFillBackground(true);
    QPalette white = palette();
    white.setColor(QPalette::Window, Qt::white);
    setPalette(white);

    m_cmdSupport->setObjectName(QStringLiteral("cmdSupport"));
    connect(m_cmdSupport, &QPushButton::clicked, this, &frmAbout::supportRequested);
    m_cmdOK->setObjectName(QStringLiteral("cmdOK"));
    m_cmdOK->setDefault(true);
    connect(m_cmdOK, &QPushButton::clicked, this, &QDialog::accept);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_cmdSupport);
    buttons->addWidget(m_cmdOK);

    const QSize room(
        kSize.width() - 2 * kMargin, kSize.height() - 3 * kMargin - m_cmdOK->sizeHint().height());
    m_picture->setObjectName(QStringLiteral("Picture1"));
    m_picture->setAlignment(Qt::AlignCenter);
    m_picture->setFixedSize(room);
    fitPicture();

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(kMargin, kMargin, kMargin, kMargin);
    layout->setSpacing(kMargin);
    layout->addWidget(m_picture);
    layout->addLayout(buttons);

    setFixedSize(kSize);
}

QPixmap frmAbout::shownPicture() const
{
    return m_picture->pixmap();
}

void frmAbout::fitPicture()
{
    if (m_given.isNull())
        return;
    // Sizes in device-independent pixels: the given picture may carry a ratio of its own.
    const QSize room = m_picture->size();
    const QSizeF given = m_given.deviceIndependentSize();
    if (given.width() <= room.width() && given.height() <= room.height()) {
        m_picture->setPixmap(m_given);
        return;
    }
    // Shrunk to the device pixels it will cover, so a scaled screen shows all of them
    // instead of a picture shrunk to the room's size in device-independent pixels and then
    // blown up again.
    const qreal ratio = devicePixelRatioF();
    if (m_picture->pixmap().devicePixelRatio() == ratio && !m_picture->pixmap().isNull())
        return;
    const QSize shown = given.scaled(room, Qt::KeepAspectRatio).toSize();
    QPixmap fitted
        = m_given.scaled(QSize(qRound(shown.width() * ratio), qRound(shown.height() * ratio)),
            Qt::KeepAspectRatio, Qt::SmoothTransformation);
    fitted.setDevicePixelRatio(ratio);
    m_picture->setPixmap(fitted);
}

void frmAbout::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // The window's screen is only certain now.
    fitPicture();
    // The frame, caption included, is what sits in the middle of the screen.
    WindowFit::place(this, nullptr);
}

void frmAbout::resizeEvent(QResizeEvent *event)
{
    QDialog::resizeEvent(event);
    // A window system that ignores the fixed size can still force another one on us.
    if (event->size() != kSize)
        QTimer::singleShot(0, this, [this] {
            if (size() != kSize)
                resize(kSize);
        });
}
