#include "app/frmMain.h"

frmMain::frmMain(QWidget *parent)
    : QMainWindow(parent)
{
    setObjectName(QStringLiteral("frmMain"));
    setWindowTitle(caption());
    resize(8115 / 15, 6900 / 15);
}

QString frmMain::caption()
{
    return QStringLiteral("Haulwave!") + QStringLiteral(" v") + QStringLiteral("3.1");
}
