#pragma once

#include <QRect>
#include <QString>

class QWidget;

// What the window manager of an XSession did to a window, for the tests under
// tests/desktop/.

// A window manager carries out a request in several steps (state, then size, then its
// frame); the geometry counts as settled once it has not changed for `quietMs`.
bool waitSettled(const QWidget *w, int quietMs = 400, int timeoutMs = 5000);

// The frame the window manager put around `w`, from the extents it announces on the
// window: Qt learns them a moment later, not always before a test looks. In the program's
// pixels (those of QT_SCALE_FACTOR). Invalid while the window has no frame.
QRect wmFrame(const QWidget *w);

// Shown, framed and settled: what a user sees once a window has opened.
bool waitFramed(const QWidget *w);

// The folder the desktop tests leave their screen grabs in (made when missing).
QString grabDir();
