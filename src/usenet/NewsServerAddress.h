#pragma once

#include <QString>

// The news server field of the setup: a host name or address, optionally followed by
// ":port" ("news.example.net:563", "127.0.0.1:11119"). An IPv6 address takes a port only
// in brackets ("[::1]:1119"): its own colons would otherwise read as one, so a bare one
// ("::1", "2001:db8::119") is a host. A suffix that is no port (anything but one to five
// digits, or a number outside 1..65535) splits nothing: the whole text is the host, and
// fails to connect as the name it is.
struct NewsServerAddress
{
    QString host;
    int port = 0; // none given: 119, or 563 over TLS

    static NewsServerAddress parse(const QString &field);
};
