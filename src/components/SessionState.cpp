/*
 * Turns the numeric connection and protocol states into their display texts; each function is a
 * plain switch, and numbers it does not list fall back to the idle text.
 */
#include "components/SessionState.h"

QString SessionState::connectionText(int state)
{
    switch (state) {
    case 1:
        return QStringLiteral("Resolving");
    case 2:
        return QStringLiteral("Connecting");
    case 4:
        return QStringLiteral("Connected");
    // 3, like any other unlisted or negative number, reads as Disconnected.
    default:
        return QStringLiteral("Disconnected");
    }
}

QString SessionState::protocolText(int state)
{
    switch (state) {
    case 1:
        return QStringLiteral("Authorization");
    case 2:
        return QStringLiteral("Transaction");
    default:
        return QStringLiteral("Base");
    }
}
