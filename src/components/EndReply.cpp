#include "components/EndReply.h"

#include <QEvent>
#include <QNetworkReply>

namespace {

// Swallows the queued calls that still arrive for an ended reply. A child of the reply, so
// it watches exactly as long as the reply lives.
class QueuedCallSink final : public QObject
{
public:
    explicit QueuedCallSink(QObject *reply)
        : QObject(reply)
    {
        reply->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        return event->type() == QEvent::MetaCall;
    }
};

} // namespace

void endReply(QNetworkReply *reply, const QObject *owner)
{
    reply->disconnect(owner);
    new QueuedCallSink(reply);
    if (!reply->isFinished())
        reply->abort();
    reply->deleteLater();
}
