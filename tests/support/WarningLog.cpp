/*
 * Routes Qt messages through a static handler that reaches the single live WarningLog through a
 * file-scope pointer. The constructor installs the handler and remembers the previous one, and the
 * destructor puts it back.
 */
#include "WarningLog.h"

namespace {

WarningLog *current = nullptr;

} // namespace

WarningLog::WarningLog()
{
    Q_ASSERT(!current);
    current = this;
    m_previous = qInstallMessageHandler(&WarningLog::handle);
}

WarningLog::~WarningLog()
{
    qInstallMessageHandler(m_previous);
    current = nullptr;
}

void WarningLog::handle(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    // Only warnings are stored, but every message type is passed on to the earlier handler.
    if (type == QtWarningMsg)
        current->m_warnings.append(text);
    if (current->m_previous)
        current->m_previous(type, context, text);
}
