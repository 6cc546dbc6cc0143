/*
 * Checks the cancel flag before the condition on every turn, so a set flag wins even when the
 * condition has also ended.
 */
#include "components/waitWhile.h"

#include <QCoreApplication>
#include <QEventLoop>

bool waitWhile(const std::function<bool()> &condition, const bool *cancel)
{
    for (;;) {
        if (cancel && *cancel)
            return false;
        if (!condition())
            return true;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
}
