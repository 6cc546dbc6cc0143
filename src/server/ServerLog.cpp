/*
 * Each record is the UTC time with milliseconds, a space, the text and a newline, written and
 * flushed to stderr under one lock.
 */
#include "server/ServerLog.h"

#include <QDateTime>

#include <cstdio>
#include <mutex>

namespace ServerLog {

void line(const QString &text)
{
    static std::mutex lock;
    // The record is built before the lock is taken, so the lock covers only the write.
    const QByteArray record = (QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs)
                               + u' ' + text + u'\n')
                                  .toUtf8();
    const std::lock_guard guard(lock);
    std::fwrite(record.constData(), 1, size_t(record.size()), stderr);
    std::fflush(stderr);
}

} // namespace ServerLog
