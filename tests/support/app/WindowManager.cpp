/*
 * Helpers that poll a window's geometry under an X window manager. waitSettled samples position
 * and size every 50 ms. wmFrame reads the frame extents through the xprop tool and converts them
 * to the program's pixels. waitFramed chains exposure, then a valid frame, then settling, so each
 * later check runs only once the earlier one holds; grabDir gives a folder under the current
 * working directory.
 */
#include "WindowManager.h"

#include <QDir>
#include <QProcess>
#include <QTest>
#include <QWidget>

#include <cmath>

bool waitSettled(const QWidget *w, int quietMs, int timeoutMs)
{
    QRect last = QRect(w->pos(), w->size());
    int quiet = 0;
    // Each pass sleeps 50 ms before sampling, so the loop waits at most timeoutMs, and any change
    // resets the quiet count; with quietMs 400, eight unchanged samples in a row are needed.
    for (int waited = 0; waited < timeoutMs; waited += 50) {
        QTest::qWait(50);
        const QRect now(w->pos(), w->size());
        quiet = now == last ? quiet + 50 : 0;
        last = now;
        if (quiet >= quietMs)
            return true;
    }
    return false;
}

QRect wmFrame(const QWidget *w)
{
    QProcess xprop;
    xprop.start(QStringLiteral("xprop"),
                {QStringLiteral("-id"), QString::number(w->winId()),
                 QStringLiteral("_NET_FRAME_EXTENTS")});
    if (!xprop.waitForFinished())
        return {};
    const QString out = QString::fromLatin1(xprop.readAllStandardOutput());
    const qsizetype equals = out.indexOf(u'=');
    // xprop prints the property as name = left, right, top, bottom; with no '=' in the output the
    // split is skipped, and the size check below returns an invalid rect.
    const QStringList parts = equals < 0 ? QStringList() : out.mid(equals + 1).split(u',');
    if (parts.size() != 4)
        return {};
    int extents[4] = {}; // left, right, top, bottom
    for (int i = 0; i < 4; ++i) {
        bool ok = false;
        extents[i] = parts.at(i).trimmed().toInt(&ok);
        if (!ok)
            return {};
    }
    // A top extent of zero counts as no frame yet, so waitFramed keeps polling.
    if (extents[2] <= 0)
        return {};
    // The extents are the display's pixels; a scaled program counts in larger ones. A
    // part of one counts whole, so a frame is never taken for smaller than it is.
    const qreal ratio = w->devicePixelRatioF();
    for (int &extent : extents)
        extent = int(std::ceil(extent / ratio));
    // The client geometry grows outward on every side; extents 2, 2, 30, 2 at a ratio of 2 become
    // 1, 1, 15, 1 after the rounding up above.
    return w->geometry().adjusted(-extents[0], -extents[2], extents[1], extents[3]);
}

bool waitFramed(const QWidget *w)
{
    return QTest::qWaitForWindowExposed(const_cast<QWidget *>(w))
        && QTest::qWaitFor([w] { return wmFrame(w).isValid(); }) && waitSettled(w);
}

QString grabDir()
{
    const QString dir = QDir::currentPath() + QStringLiteral("/desktop-grabs");
    QDir().mkpath(dir);
    return dir;
}
