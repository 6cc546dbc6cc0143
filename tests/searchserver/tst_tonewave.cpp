/*
 * Checks the demo tones a search server serves and the folder listing they appear in.
 * ToneWave::wav must produce a 16-bit mono PCM WAV file with a 44-byte header, a sample count set
 * by duration and rate, the same bytes on every call, the pitch asked for, zero at both ends and a
 * peak that does not clip. The last test parses DemoDirectory's listing page with the crawler's
 * HttpListing parser and checks that it names every demo file with its exact size and that find
 * returns the same entry.
 */
#include "crawl/HttpListing.h"
#include "searchserver/DemoDirectory.h"
#include "searchserver/ToneWave.h"

#include <QTest>
#include <QtEndian>

#include <cmath>

using namespace Qt::StringLiterals;

namespace {

// These helpers read little-endian fields, as RIFF/WAVE stores them, at a byte offset that must
// leave room for the whole field.
quint32 u32(const QByteArray &data, int at)
{
    return qFromLittleEndian<quint32>(data.constData() + at);
}

quint16 u16(const QByteArray &data, int at)
{
    return qFromLittleEndian<quint16>(data.constData() + at);
}

// Sample i follows the 44-byte header at 44 + 2 * i, two bytes per mono 16-bit sample; e.g. index
// 3 is bytes 50 and 51.
qint16 sample(const QByteArray &data, qsizetype index)
{
    return qFromLittleEndian<qint16>(data.constData() + 44 + 2 * index);
}

} // namespace

class tst_ToneWave : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void header_data();
    void header();
    void toneHasItsPitch_data();
    void toneHasItsPitch();
    void fadesInAndStaysInRange();
    void demoListingReadsAsAFolder();
};

void tst_ToneWave::header_data()
{
    QTest::addColumn<int>("durationMs");
    QTest::addColumn<int>("sampleRate");
    QTest::addColumn<int>("samples");

    // samples = durationMs * sampleRate / 1000: 250 ms at 8000 Hz gives 2000, and 0 ms leaves only
    // the header.
    QTest::newRow("one second") << 1000 << 22050 << 22050;
    QTest::newRow("a quarter second at 8 kHz") << 250 << 8000 << 2000;
    QTest::newRow("empty") << 0 << 22050 << 0;
}

void tst_ToneWave::header()
{
    QFETCH(int, durationMs);
    QFETCH(int, sampleRate);
    QFETCH(int, samples);
    const QByteArray wav = ToneWave::wav({440.0}, durationMs, sampleRate);
    QCOMPARE(wav.size(), 44 + 2 * samples);
    QCOMPARE(wav.first(4), QByteArray("RIFF"));
    // The RIFF size counts everything after its own 8 bytes: one second at 22050 Hz gives 44 +
    // 44100 - 8 = 44128.
    QCOMPARE(u32(wav, 4), quint32(wav.size() - 8));
    QCOMPARE(wav.mid(8, 8), QByteArray("WAVEfmt "));
    QCOMPARE(u32(wav, 16), 16u);
    QCOMPARE(u16(wav, 20), quint16(1));  // PCM
    QCOMPARE(u16(wav, 22), quint16(1));  // mono
    QCOMPARE(u32(wav, 24), quint32(sampleRate));
    // Byte rate is the sample rate times 2 bytes per frame, followed by a block align of 2 and 16
    // bits per sample.
    QCOMPARE(u32(wav, 28), quint32(2 * sampleRate));
    QCOMPARE(u16(wav, 32), quint16(2));
    QCOMPARE(u16(wav, 34), quint16(16));
    QCOMPARE(wav.mid(36, 4), QByteArray("data"));
    QCOMPARE(u32(wav, 40), quint32(2 * samples));
    QCOMPARE(ToneWave::wav({440.0}, durationMs, sampleRate), wav); // the same bytes each time
}

// The pitch, counted as rising zero crossings over one second.
void tst_ToneWave::toneHasItsPitch_data()
{
    QTest::addColumn<double>("frequency");
    QTest::newRow("110 Hz") << 110.0;
    QTest::newRow("440 Hz") << 440.0;
    QTest::newRow("1 kHz") << 1000.0;
}

void tst_ToneWave::toneHasItsPitch()
{
    QFETCH(double, frequency);
    const QByteArray wav = ToneWave::wav({frequency}, 1000);
    int rising = 0;
    // The loop reads the first 22050 samples as one second; a sine of f Hz rises through zero
    // about f times in that span, and the tolerance of 2 covers the partial cycles at the edges.
    for (qsizetype i = 1; i < 22050; ++i) {
        if (sample(wav, i - 1) < 0 && sample(wav, i) >= 0)
            ++rising;
    }
    QVERIFY2(std::abs(rising - frequency) <= 2, qPrintable(QString::number(rising)));
}

void tst_ToneWave::fadesInAndStaysInRange()
{
    // Three partials sounding at once for half a second.
    const QByteArray wav = ToneWave::wav({261.63, 329.63, 392.0}, 500);
    const qsizetype samples = (wav.size() - 44) / 2;
    // The first and last samples must be exactly zero.
    QCOMPARE(sample(wav, 0), qint16(0));
    QCOMPARE(sample(wav, samples - 1), qint16(0));
    int peak = 0;
    for (qsizetype i = 0; i < samples; ++i)
        peak = std::max(peak, std::abs(int(sample(wav, i))));
    QVERIFY(peak > 8000);   // audible
    // The peak of the summed partials must lie above 8000 and at most 16384, half of the qint16
    // range.
    QVERIFY(peak <= 16384); // the chord's partials never clip
}

// The crawler's own listing parser reads the demo folder: every file, its exact size.
void tst_ToneWave::demoListingReadsAsAFolder()
{
    const HttpListing::Page page = HttpListing::parse(DemoDirectory::listingPage(),
                                                      QUrl(u"http://127.0.0.1:8470/demo/"_s));
    // Entries are compared by index, so the listing must keep the order of DemoDirectory::files().
    QCOMPARE(page.entries.size(), DemoDirectory::files().size());
    for (int i = 0; i < page.entries.size(); ++i) {
        const DemoDirectory::DemoFile &file = DemoDirectory::files().at(i);
        QCOMPARE(page.entries[i].name, file.name);
        QVERIFY(file.name.contains(u"demo"_s));
        QVERIFY(!page.entries[i].folder);
        QCOMPARE(page.entries[i].size, DemoDirectory::content(file).size());
        // The parser must read exact byte counts from the listing, not rounded figures.
        QVERIFY(!page.entries[i].sizeRounded);
        // find returns a pointer into the same list, so identity is compared, and an unknown name
        // gives nullptr.
        QCOMPARE(DemoDirectory::find(file.name), &file);
    }
    QCOMPARE(DemoDirectory::find(u"missing.wav"_s), nullptr);
}

QTEST_GUILESS_MAIN(tst_ToneWave)
#include "tst_tonewave.moc"
