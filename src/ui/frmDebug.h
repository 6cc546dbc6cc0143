#pragma once

#include <QRect>
#include <QSize>
#include <QString>
#include <QWidget>

#include <chrono>

class QPlainTextEdit;
class QTimer;

// The debug window: one read-only text box, "txtDebug", showing what a page-fetch
// connection has received so far of its current page. It is made once and reused: closing
// it only hides it and emits closed(), so the owner can clear its menu check mark.
// Resizable and modeless; centred on its parent (or the screen when it has none) the first
// time it is shown, unless it was placed before.
//
// showText() may come for every piece of a page several megabytes long, so the box takes
// the latest text at most once per kRefreshInterval. A text that only extends the one in
// the box is appended, which keeps the reader's scroll position; any other text replaces
// it. While the window is hidden the latest text is only kept, and goes into the box when
// the window is shown.
class frmDebug final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(frmDebug)

public:
    // The whole window, frame included, in twips.
    static constexpr QSize kDefaultSize { 7000, 6000 };
    // The layout rule counts the window's outer size; Qt gives the client area alone. A
    // sizeable frame took 4 pixels on each side and an 18-pixel caption (in twips).
    static constexpr QSize kFrame { 120, 390 };
    static constexpr std::chrono::milliseconds kRefreshInterval { 100 };

    explicit frmDebug(QWidget *parent = nullptr);

    // Where txtDebug goes in a window of `windowTwips` (frame included), in twips relative
    // to the client area: 10 twips in from the top left, 150 twips narrower and 400 twips
    // shorter than the window, never negative.
    static QRect textBoxRect(QSize windowTwips);

    // Replaces the whole text of the box (at the next refresh, see above).
    void showText(const QString &text);
    // What the box holds now.
    QString shownText() const;
    // Puts a text still waiting for its refresh into the box at once.
    void flush();

Q_SIGNALS:
    // The window was closed (frame, window system or close()); it is hidden, not deleted.
    void closed();

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void arrange();
    void placeFirstTime();

    QPlainTextEdit *m_txtDebug;
    QTimer *m_refresh;
    QString m_pending;
    bool m_hasPending = false;
    // The text last put into the box as given (the box turns "\r\n" into one line break).
    QString m_applied;
    bool m_placed = false;
};
