/*
 * Builds a complete 16-bit mono PCM WAV file in memory. The two helpers write the 44-byte RIFF
 * header little-endian. The samples follow, one for each tick of the sample rate. Each sample is
 * the sum of the given sine tones, scaled so the sum stays under full scale, and shaped by a short
 * linear fade at both ends.
 */
#include "searchserver/ToneWave.h"

#include <QtEndian>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace ToneWave {

namespace {

void put16(QByteArray &out, quint16 value)
{
    char bytes[2];
    qToLittleEndian(value, bytes);
    out.append(bytes, 2);
}

void put32(QByteArray &out, quint32 value)
{
    char bytes[4];
    qToLittleEndian(value, bytes);
    out.append(bytes, 4);
}

} // namespace

QByteArray wav(const QVector<double> &frequencies, int durationMs, int sampleRate)
{
    // The sample count truncates: 1000 ms at 22050 Hz gives 22050 samples, and 1 ms gives 22. A
    // negative duration gives zero samples, so only the header is written.
    const qint64 samples = std::max<qint64>(0, qint64(durationMs) * sampleRate / 1000);
    const quint32 dataBytes = quint32(samples * 2);
    QByteArray out;
    out.reserve(44 + int(dataBytes));
    out.append("RIFF", 4);
    put32(out, 36 + dataBytes);
    out.append("WAVEfmt ", 8);
    put32(out, 16);                    // format chunk size
    put16(out, 1);                     // PCM
    put16(out, 1);                     // mono
    put32(out, quint32(sampleRate));
    put32(out, quint32(sampleRate * 2)); // bytes per second
    put16(out, 2);                     // block align
    put16(out, 16);                    // bits per sample
    out.append("data", 4);
    put32(out, dataBytes);

    // Leave head room: the partials add up, and a full-scale sum would clip.
    const double amplitude = frequencies.isEmpty() ? 0.0 : 0.5 * 32767.0 / frequencies.size();
    const qint64 fade = std::max<qint64>(1, qint64(kFadeMs) * sampleRate / 1000);
    for (qint64 i = 0; i < samples; ++i) {
        const double t = double(i) / sampleRate;
        double value = 0.0;
        for (const double frequency : frequencies)
            value += std::sin(2.0 * std::numbers::pi * frequency * t);
        // The envelope is the smaller of a ramp up from the first sample and a ramp down to the
        // last. At 22050 Hz the fade is 220 samples, so sample 110 gets 0.5. The fade is at least
        // 1, so there is never a division by zero.
        const double envelope = std::min({1.0, double(i) / fade, double(samples - 1 - i) / fade});
        // Clamping to ±32767 before rounding keeps the value inside qint16. The cast to quint16
        // keeps the bit pattern for little-endian output.
        const auto sample = qint16(std::lround(std::clamp(value * amplitude * envelope, -32767.0, 32767.0)));
        put16(out, quint16(sample));
    }
    return out;
}

} // namespace ToneWave
