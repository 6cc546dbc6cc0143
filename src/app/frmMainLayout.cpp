#include "app/frmMain.h"

#include "app/MainLayout.h"
#include "app/Settings.h"
#include "app/WindowPlacement.h"
#include "ui/ItemListView.h"
#include "ui/WindowFit.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QProgressBar>
#include <QScopedValueRollback>
#include <QScreen>
#include <QStatusBar>

#include <algorithm>
#include <cmath>

namespace {

using ML = MainLayout;

// The layout rule counts the window's full height, title and menu bar included, which took
// about 800 twips above the client area; the central widget is the client area alone.
constexpr int kAboveClient = 800;

// Progress bar at the right end of the results band.
constexpr QSize kProgressBarPixels {150, 14};

// Edges are rounded rather than sizes, so rectangles that touch in twips still touch.
QRect toPixels(const QRect &twips)
{
    const QPoint topLeft(ML::toPixels(twips.x()), ML::toPixels(twips.y()));
    const QPoint end(ML::toPixels(twips.x() + twips.width()),
                     ML::toPixels(twips.y() + twips.height()));
    return {topLeft, QSize(end.x() - topLeft.x(), end.y() - topLeft.y())};
}

// A window keeps the size it was given, whatever its position rounds to.
QRect windowToPixels(const QRect &twips)
{
    return {ML::toPixels(twips.x()), ML::toPixels(twips.y()), ML::toPixels(twips.width()),
            ML::toPixels(twips.height())};
}

QRect toTwips(const QRect &pixels)
{
    return {ML::toTwips(pixels.x()), ML::toTwips(pixels.y()), ML::toTwips(pixels.width()),
            ML::toTwips(pixels.height())};
}

// The rule's list rectangle counts on a caption about 200 twips high; the real one depends
// on the font and the style, so the list starts below the frame's caption and border.
QRect insideFrame(const QRect &list, const QGroupBox *frame)
{
    const QRect inside = frame->contentsRect();
    QRect placed = list;
    placed.setLeft(std::max(list.left(), inside.left()));
    placed.setTop(std::max(list.top(), inside.top()));
    placed.setRight(std::min(list.right(), inside.right()));
    placed.setBottom(std::min(list.bottom(), inside.bottom()));
    return placed;
}

int roundTwips(double value)
{
    return int(std::lround(value));
}

} // namespace

void frmMain::resizeEvent(QResizeEvent *event)
{
    QMainWindow::resizeEvent(event);
    keepPlaced();
    rememberNormalGeometry();
}

void frmMain::moveEvent(QMoveEvent *event)
{
    QMainWindow::moveEvent(event);
    keepPlaced();
    rememberNormalGeometry();
}

void frmMain::rememberNormalGeometry()
{
    // Not while closing: showNormal() then reports the maximised size as a normal one.
    // Before the first show it counts: the placement from the settings is normal.
    if (m_closingToNormal
        || windowState() & (Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen))
        return;
    m_normalOuter = QRect(pos(), size());
}

void frmMain::keepPlaced()
{
    if (m_placing)
        return;
    const QScreen *screen = this->screen();
    if (!screen)
        return;
    // Placement is relative to the screen's free area, so a second monitor or a panel
    // along the top edge moves the 100-twip margin with it.
    const QRect area = screen->availableGeometry();
    const ML::WindowState state = isMinimized() ? ML::WindowState::Minimised
        : isMaximized()                         ? ML::WindowState::Maximised
                                                : ML::WindowState::Normal;
    const QRect now = toTwips(QRect(pos() - area.topLeft(), size()));
    const QRect placed =
        ML::placeWindow(now, QSize(ML::toTwips(area.width()), ML::toTwips(area.height())), state);
    QRect target = windowToPixels(placed).translated(area.topLeft());
    // Wherever the program places the window, the whole window is on the screen. It did
    // so before the window manager framed the window, with a guess at the frame: the
    // first move with the real frame places it once more. A window the user moved partly
    // off the bottom or right edge stays there.
    const bool framedNow = !m_framedFit && geometry() != frameGeometry();
    if (state == ML::WindowState::Normal && (placed != now || framedNow)) {
        if (framedNow)
            m_framedFit = true;
        target = wholeOnScreen(target, area);
    }
    if (target == QRect(pos(), size()))
        return;
    const QScopedValueRollback placing(m_placing, true);
    if (target.topLeft() != pos())
        move(target.topLeft());
    if (target.size() != size())
        resize(target.size());
}

void frmMain::placeFromSettings()
{
    const QScreen *screen = this->screen();
    const QRect area = screen ? screen->availableGeometry() : QRect();
    // Stored positions are desktop positions; the rule works on the screen's free area.
    const QRect stored = QRect(roundTwips(m_live.left), roundTwips(m_live.top),
                               roundTwips(m_live.width), roundTwips(m_live.height))
                             .translated(-ML::toTwips(area.x()), -ML::toTwips(area.y()));
    const QRect placed =
        ML::placeWindow(stored, QSize(ML::toTwips(area.width()), ML::toTwips(area.height())),
                        ML::WindowState::Normal);
    const QScopedValueRollback placing(m_placing, true);
    const QRect target = wholeOnScreen(windowToPixels(placed).translated(area.topLeft()), area);
    move(target.topLeft());
    resize(target.size());
}

QRect frmMain::wholeOnScreen(const QRect &target, const QRect &area)
{
    // The layout rule's minimum is more than a small or scaled screen holds: the window
    // gives way there, so that its caption and status bar stay on the screen.
    const QMargins frame = WindowFit::frameMargins(this);
    const QSize minimum(ML::toPixels(ML::kMinWidth), ML::toPixels(ML::kMinHeight));
    const QSize fitting = area.isEmpty() ? minimum : minimum.boundedTo(area.size().shrunkBy(frame));
    if (minimumSize() != fitting)
        setMinimumSize(fitting);

    WindowPlacement::Request request;
    request.inside = target.size();
    request.frame = frame;
    request.area = area;
    request.frameAt = target.topLeft(); // the window's position is its frame's
    const QRect inside = WindowPlacement::place(request);
    return {inside.topLeft() - QPoint(frame.left(), frame.top()), inside.size()};
}

void frmMain::storeMetrics()
{
    QRect outer(pos(), size());
    if (m_closingToNormal && m_normalOuter.isValid()) {
        // Leaving the maximised state is asynchronous on a real desktop, and
        // normalGeometry() is the maximised one by then: the geometry remembered while
        // the window was last normal is the one it returns to.
        outer = m_normalOuter;
    } else if (m_closingToNormal) {
        // Never shown normal: Qt's normal geometry is the client area, so keep the
        // frame offset.
        const QRect normal = normalGeometry();
        outer = QRect(normal.topLeft() - (geometry().topLeft() - pos()), normal.size());
    }
    const QRect now = toTwips(outer);
    m_live.left = now.x();
    m_live.top = now.y();
    m_live.width = now.width();
    m_live.height = now.height();
    m_live.tft = m_comboFT->currentText();
    m_live.nvtOnly = m_chkE->isChecked() ? 1 : 0;
}

void frmMain::arrangeControls()
{
    ML::Input in;
    in.window = QSize(ML::toTwips(m_client->width()), ML::toTwips(m_client->height()) + kAboveClient);
    in.searchBandHeight = ML::toTwips(m_lblSearch->sizeHint().height() + 6);
    in.searchFrameHeight = ML::toTwips(m_frameTop->sizeHint().height());
    in.resultsBandHeight = ML::toTwips(m_lblSearch2->sizeHint().height() + 6);
    // The status bar sits below the central widget, not inside it.
    in.statusBarHeight = 0;
    in.progressBar = QSize(ML::toTwips(kProgressBarPixels.width()),
                           ML::toTwips(kProgressBarPixels.height()));
    in.verifyLabelWidth = ML::toTwips(m_lblV->sizeHint().width());
    const ML::Result r = ML::arrange(in);

    m_lblSearch->setGeometry(toPixels(r.searchBand));
    m_frameTop->setGeometry(toPixels(r.searchFrame));
    m_lblSearch2->setGeometry(toPixels(r.resultsBand));
    m_progBar->setGeometry(toPixels(r.progressBar));
    m_lblV->setGeometry(toPixels(r.verifyLabel));
    m_progBar->raise();
    m_lblV->raise();
    m_lstTreeView->setGeometry(toPixels(r.resultList));
    m_frameSites->setGeometry(toPixels(r.sitesFrame));
    m_frameFiles->setGeometry(toPixels(r.filesFrame));
    m_lstSitesView->setGeometry(insideFrame(toPixels(r.sitesList), m_frameSites));
    m_lstFilesView->setGeometry(insideFrame(toPixels(r.filesList), m_frameFiles));
    m_statPanel1->setFixedWidth(ML::toPixels(r.statusPanel1));
    m_statPanel2->setFixedWidth(ML::toPixels(r.statusPanel2));
}

void frmMain::closeEvent(QCloseEvent *event)
{
    // First: showNormal() delivers the maximised size as a normal-state resize at once.
    m_closingToNormal = true;
    if (windowState() & (Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen))
        showNormal();
    Q_EMIT closeRequested();
    event->accept();
}
