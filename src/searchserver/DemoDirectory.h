#pragma once

#include <QByteArray>
#include <QString>
#include <QVector>

// The demo folder the search server carries, so a fresh machine has something to find,
// check and download without the internet: a handful of tones (ToneWave) under "/demo/",
// listed the way a plain web server lists a folder ("Index of /demo/"), which the crawler
// reads like any other open directory.
namespace DemoDirectory {

inline constexpr char kPath[] = "/demo/";

struct DemoFile
{
    QString name;
    QVector<double> frequencies; // Hz, played together
    int durationMs = 1000;
};

const QVector<DemoFile> &files();
// The file of that exact name, or nullptr.
const DemoFile *find(const QString &name);
// The file's bytes (a WAV file); the same every time.
QByteArray content(const DemoFile &file);
// The folder's listing page: the files as relative links with their exact sizes.
QByteArray listingPage();

} // namespace DemoDirectory
