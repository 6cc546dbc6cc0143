#include "ui/frmAbout.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QResizeEvent>
#include <QScreen>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>

namespace {

constexpr int kMargin = 8;

} // namespace

frmAbout::frmAbout(const QPixmap &picture, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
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
    if (!picture.isNull())
        m_picture->setPixmap(picture.size().boundedTo(room) == picture.size()
                ? picture
                : picture.scaled(room, Qt::KeepAspectRatio, Qt::SmoothTransformation));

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

void frmAbout::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // The frame, caption included, is what sits in the middle of the screen.
    if (QScreen *s = screen())
        move(QStyle::alignedRect(
            Qt::LeftToRight, Qt::AlignCenter, frameGeometry().size(), s->availableGeometry())
                 .topLeft());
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
