#pragma once

#include <QStringList>
#include <QtGlobal>

// Keeps the text of every warning written while it lives, and still hands each message on
// to the handler that was installed before it, so the test's output shows it as usual.
// One at a time: a second one while the first lives is a mistake of the test.
class WarningLog
{
    Q_DISABLE_COPY_MOVE(WarningLog)

public:
    WarningLog();
    ~WarningLog();

    const QStringList &warnings() const { return m_warnings; }

private:
    static void handle(QtMsgType type, const QMessageLogContext &context, const QString &text);

    QStringList m_warnings;
    QtMessageHandler m_previous = nullptr;
};
