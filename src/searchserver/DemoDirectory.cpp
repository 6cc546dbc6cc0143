/*
 * Holds a fixed set of synthesized tone files and builds an HTML folder listing for them. files()
 * holds the list, find looks a name up in it, and content renders a file's WAV bytes through
 * ToneWave. listingPage builds the page, taking each file's size from its rendered content.
 */
#include "searchserver/DemoDirectory.h"

#include "searchserver/ToneWave.h"

using namespace Qt::StringLiterals;

namespace DemoDirectory {

// The static list is built once on first call. The returned reference, and the pointers find hands
// out, point into it.
const QVector<DemoFile> &files()
{
    // Every name holds "demo", so a search for that word finds them all.
    static const QVector<DemoFile> list = {
        {u"haulwave-demo-a440.wav"_s, {440.0}, 1500},
        {u"haulwave-demo-c-major-chord.wav"_s, {261.63, 329.63, 392.0}, 2000},
        {u"haulwave-demo-e5-bell.wav"_s, {659.25}, 1000},
        {u"haulwave-demo-fifth-a-e.wav"_s, {440.0, 659.25}, 1500},
        {u"haulwave-demo-low-hum-110hz.wav"_s, {110.0}, 1000},
    };
    return list;
}

const DemoFile *find(const QString &name)
{
    for (const DemoFile &file : files()) {
        if (file.name == name)
            return &file;
    }
    return nullptr;
}

QByteArray content(const DemoFile &file)
{
    return ToneWave::wav(file.frequencies, file.durationMs);
}

QByteArray listingPage()
{
    const QString path = QString::fromLatin1(kPath);
    QString body = u"<html>\n<head><title>Index of "_s + path
        + u"</title></head>\n<body>\n<h1>Index of "_s + path
        + u"</h1><hr><pre><a href=\"../\">../</a>\n"_s;
    for (const DemoFile &file : files()) {
        // The size comes from rendering the file, so the listing matches exactly what content
        // serves.
        const qsizetype size = content(file).size();
        // Names are padded to column 51 with at least one space. For example, a 22-character name
        // gets 29 spaces, and the size is right-justified to 20 characters.
        body += u"<a href=\""_s + file.name + u"\">"_s + file.name + u"</a>"_s
            + QString(std::max<qsizetype>(1, 51 - file.name.size()), u' ')
            + u"16-Dec-2026 12:00"_s + QString::number(size).rightJustified(20) + u'\n';
    }
    body += u"</pre><hr></body>\n</html>\n"_s;
    return body.toUtf8();
}

} // namespace DemoDirectory
