#pragma once

#include <QMainWindow>

// The main window. For now it only carries the program's caption; its modes, menus,
// tool bar and lists come with the main-window work.
class frmMain final : public QMainWindow
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(frmMain)

public:
    explicit frmMain(QWidget *parent = nullptr);

    static QString caption();
};
