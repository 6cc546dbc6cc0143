#pragma once

#include <QDialog>
#include <QPixmap>

#include <functional>

class QLabel;
class QTimer;

// The start-up splash: the program's picture on white, no caption, no frame buttons,
// centred, not in the task bar. exec() shows it modally; once its one-shot timer
// ("Timer1") fires, it runs the start-up steps it was given and closes, which lets
// exec() return.
//
// The steps run at most once. A splash closed before the timer fires (by the program or
// the window system; Escape does nothing) stops the timer, and the steps never run.
// While the steps run, a request to close is held back: the splash closes when they end.
class frmSplash final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(frmSplash)

public:
    static constexpr int kDefaultDelayMs = 2000;

    explicit frmSplash(
        std::function<void()> steps, int delayMs = kDefaultDelayMs, QWidget *parent = nullptr);

    // Drawn at the device pixel ratio of the window's screen.
    QPixmap picture() const;

    void done(int result) override;

protected:
    void showEvent(QShowEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void drawPicture();
    void Timer1_Timer();

    std::function<void()> m_steps;
    QLabel *m_picture;
    QTimer *m_timer;
    bool m_stepsStarted = false;
    bool m_stepsRunning = false;
};
