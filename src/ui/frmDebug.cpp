#include "ui/frmDebug.h"

#include "app/MainLayout.h"
#include "ui/WindowFit.h"

#include <QCloseEvent>
#include <QPlainTextEdit>
#include <QTextCursor>
#include <QTimer>

#include <algorithm>
#include <utility>

namespace {

using ML = MainLayout;

constexpr int kBoxLeft = 10;
constexpr int kBoxTop = 10;
constexpr int kWidthLess = 150;
constexpr int kHeightLess = 400;

// Edges are rounded rather than sizes, so the box ends where the twips say it does.
QRect toPixels(const QRect &twips)
{
    const QPoint topLeft(ML::toPixels(twips.x()), ML::toPixels(twips.y()));
    const QPoint end(ML::toPixels(twips.x() + twips.width()),
                     ML::toPixels(twips.y() + twips.height()));
    return {topLeft, QSize(end.x() - topLeft.x(), end.y() - topLeft.y())};
}

} // namespace

frmDebug::frmDebug(QWidget *parent)
    : QWidget(parent, Qt::Window)
    , m_txtDebug(new QPlainTextEdit(this))
    , m_refresh(new QTimer(this))
{
    setObjectName(QStringLiteral("frmDebug"));
    setWindowTitle(tr("Debug Window"));
    // A tool the user opens beside the main window: closing it must never end the program.
    setAttribute(Qt::WA_QuitOnClose, false);

    m_txtDebug->setObjectName(QStringLiteral("txtDebug"));
    m_txtDebug->setReadOnly(true);
    m_txtDebug->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // Appended pieces would otherwise pile up in the undo stack of a box nobody edits.
    m_txtDebug->setUndoRedoEnabled(false);

    m_refresh->setSingleShot(true);
    m_refresh->setInterval(kRefreshInterval);
    connect(m_refresh, &QTimer::timeout, this, [this] {
        if (isVisible())
            flush();
    });

    resize(ML::toPixels(kDefaultSize.width() - kFrame.width()),
           ML::toPixels(kDefaultSize.height() - kFrame.height()));
    arrange();
}

QRect frmDebug::textBoxRect(QSize windowTwips)
{
    return {kBoxLeft, kBoxTop, std::max(0, windowTwips.width() - kWidthLess),
            std::max(0, windowTwips.height() - kHeightLess)};
}

void frmDebug::showText(const QString &text)
{
    m_pending = text;
    m_hasPending = true;
    // Not restarted by later calls, so a steady stream still refreshes every interval.
    if (isVisible() && !m_refresh->isActive())
        m_refresh->start();
}

QString frmDebug::shownText() const
{
    return m_txtDebug->toPlainText();
}

void frmDebug::flush()
{
    m_refresh->stop();
    if (!m_hasPending)
        return;
    const QString text = std::exchange(m_pending, QString());
    m_hasPending = false;
    if (text == m_applied)
        return;

    // A page arriving piece by piece only grows: appending costs the new piece, not the
    // whole page, and leaves the view where the reader has scrolled to. A "\r" at the end
    // might pair with a "\n" at the start of the new piece, which only a full
    // replacement turns into the same single line break.
    if (!m_applied.isEmpty() && text.size() > m_applied.size() && text.startsWith(m_applied)
        && !m_applied.endsWith(QLatin1Char('\r'))) {
        QTextCursor end(m_txtDebug->document());
        end.movePosition(QTextCursor::End);
        end.insertText(text.mid(m_applied.size()));
    } else {
        m_txtDebug->setPlainText(text);
    }
    m_applied = text;
}

void frmDebug::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    placeFirstTime();
    flush();
}

void frmDebug::closeEvent(QCloseEvent *event)
{
    // A close of a window already hidden (say, by the program at exit) closes nothing the
    // user sees.
    const bool wasShown = isVisible();
    event->accept();
    if (wasShown)
        Q_EMIT closed();
}

void frmDebug::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    arrange();
}

void frmDebug::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // A size given while minimised was not applied to the box.
    if (event->type() == QEvent::WindowStateChange)
        arrange();
}

void frmDebug::arrange()
{
    if (isMinimized())
        return;
    const QSize window(ML::toTwips(width()) + kFrame.width(),
                       ML::toTwips(height()) + kFrame.height());
    m_txtDebug->setGeometry(toPixels(textBoxRect(window)));
}

void frmDebug::placeFirstTime()
{
    if (m_placed)
        return;
    m_placed = true;
    // The owner may have put the window somewhere already; whole on the screen either way.
    if (testAttribute(Qt::WA_Moved))
        WindowFit::place(this, nullptr, pos());
    else
        WindowFit::place(this, parentWidget());
}
