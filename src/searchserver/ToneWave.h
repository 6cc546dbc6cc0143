#pragma once

#include <QByteArray>
#include <QVector>

// Short sound files the project makes itself (the demo folder needs media that nobody else
// owns): a RIFF/WAVE file, 16-bit PCM mono, holding the sum of sine tones.
namespace ToneWave {

inline constexpr int kSampleRate = 22050;
// Fade in and out so the tone starts and stops without a click.
inline constexpr int kFadeMs = 10;

// `frequencies` in Hz, played together at equal loudness for `durationMs`. The same input
// always gives the same bytes.
QByteArray wav(const QVector<double> &frequencies, int durationMs, int sampleRate = kSampleRate);

} // namespace ToneWave
