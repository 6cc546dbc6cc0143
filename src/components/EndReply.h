#pragma once

class QNetworkReply;
class QObject;

// Ends a reply its owner is done with, once, in whatever state it is: the owner's
// connections to it go, an unfinished reply is aborted, and the reply is deleted from the
// event loop. What Qt's network thread had already queued for it (its error status, its
// end) is dropped when it arrives: abort() gave the reply its one error, and Qt warns
// "QNetworkReplyImplPrivate::error: Internal problem, this method must only be called
// once" when a second one reaches it.
void endReply(QNetworkReply *reply, const QObject *owner);
