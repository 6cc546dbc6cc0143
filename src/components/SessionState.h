#pragma once

#include <QString>

// The state texts the program's protocol components (FTP, NNTP) show and compare with.
// Connection: 0 "Disconnected", 1 "Resolving", 2 "Connecting", 4 "Connected".
// Protocol: 0 "Base" (no session), 1 "Authorization" (login expected), 2 "Transaction".
namespace SessionState {

QString connectionText(int state);
QString protocolText(int state);

} // namespace SessionState
