/*
 * Creates the Qt application, starts the app with its production configuration and runs the event
 * loop. It exits early with the app's exit code if start fails.
 */
#include "app/Application.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Haulwave!"));
    Application haulwave(AppConfig::production());
    if (!haulwave.start())
        return haulwave.exitCode();
    return QApplication::exec();
}
