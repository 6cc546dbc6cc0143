// Decoding speed of AttachmentDecoder beside the decoders Debian ships, on the same input in
// the same run: a uuencoded, a Base64 and a yEnc file of about 200 MB each (MB = 10^6
// bytes, counted on the encoded input), decoded from the page cache to a file.
//
//   bench_decode [MB] [ROUNDS]      (defaults 200 and 3; the median round is printed)
//
// Compared with `uudeview -i -o -q -f` (all three kinds; `scripts/install-deps --bench`
// installs it) and `base64 -d` (Base64). The Base64 input is bare lines of 76 characters
// ending in LF alone, which all three read; the decoder is told the kind there, as the
// download code does when it has cut the MIME headers off. Every output is checked against
// the CRC32 of the original before a figure is printed. Two more rows per kind tell where
// the time goes: the decoder writing to /dev/null, and a plain copy of the input in the
// decoder's block size (reading and writing the page cache, the ceiling of any decoder
// here). The inputs are made fresh in a temporary folder (TMPDIR).

#include "EncodedTextWriter.h"
#include "components/AttachmentDecoder.h"
#include "components/EncodedText.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <optional>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

struct Input
{
    QString label;
    QString path;
    AttachmentDecoder::Kind kind = AttachmentDecoder::Auto;
    qint64 encodedBytes = 0;
    qint64 decodedBytes = 0;
    quint32 crc = 0;
};

// Writes an encoded file of about `megabytes` MB: random data encoded a block at a time.
Input makeInput(const QString &folder, AttachmentDecoder::Kind kind, qint64 megabytes)
{
    Input input;
    input.kind = kind;
    const qint64 target = megabytes * 1000 * 1000;
    QByteArray block(57 * 18000, Qt::Uninitialized); // whole lines for all three
    QRandomGenerator random(kind);
    EncodedTextWriter::YencWriter yenc(128);

    const char *file = kind == AttachmentDecoder::Uuencode ? "input.uu"
        : kind == AttachmentDecoder::Base64                ? "input.b64"
                                                           : "input.yenc";
    input.path = QDir(folder).filePath(QString::fromLatin1(file));
    QFile out(input.path);
    if (!out.open(QIODevice::WriteOnly)) {
        std::fprintf(stderr, "bench_decode: cannot write %s\n", qPrintable(input.path));
        std::exit(1);
    }
    // The yEnc header needs the size: the blocks are counted first.
    const double perByte = kind == AttachmentDecoder::Uuencode ? 63.0 / 45
        : kind == AttachmentDecoder::Base64                    ? 77.0 / 57
                                                               : 1.02 + 2.0 / 128;
    const qint64 blocks = std::max<qint64>(1, qint64(target / perByte / block.size()));
    const qint64 size = blocks * block.size();
    if (kind == AttachmentDecoder::Uuencode)
        out.write("begin 644 bench.bin\r\n");
    else if (kind == AttachmentDecoder::Yenc)
        out.write("=ybegin line=128 size=" + QByteArray::number(size) + " name=bench.bin\r\n");
    QByteArray text;
    for (qint64 i = 0; i < blocks; ++i) {
        random.fillRange(reinterpret_cast<quint32 *>(block.data()), block.size() / 4);
        input.crc = EncodedText::crc32(block, input.crc);
        text.clear();
        if (kind == AttachmentDecoder::Uuencode)
            text = EncodedTextWriter::uuLines(block);
        else if (kind == AttachmentDecoder::Base64)
            text = EncodedTextWriter::base64Lines(block, "\n"); // base64 -d takes no CR
        else
            yenc.encode(block, text);
        out.write(text);
    }
    if (kind == AttachmentDecoder::Uuencode) {
        out.write("`\r\nend\r\n");
    } else if (kind == AttachmentDecoder::Yenc) {
        text.clear();
        yenc.finish(text);
        out.write(text + "=yend size=" + QByteArray::number(size)
            + " crc32=" + QByteArray::number(input.crc, 16).rightJustified(8, '0') + "\r\n");
    }
    out.close();
    input.decodedBytes = size;
    input.encodedBytes = QFileInfo(input.path).size();
    input.label = kind == AttachmentDecoder::Uuencode ? u"uuencode"_s
        : kind == AttachmentDecoder::Base64           ? u"Base64"_s
                                                      : u"yEnc"_s;
    return input;
}

quint32 crcOfFile(const QString &path, qint64 *size)
{
    QFile file(path);
    quint32 crc = 0;
    *size = 0;
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    QByteArray block(1 << 20, Qt::Uninitialized);
    qint64 n;
    while ((n = file.read(block.data(), block.size())) > 0) {
        crc = EncodedText::crc32(QByteArrayView(block.constData(), n), crc);
        *size += n;
    }
    return crc;
}

// Reads and writes in the decoder's block size, decoding nothing.
bool copyFile(const QString &from, const QString &to)
{
    QFile in(from);
    QFile out(to);
    if (!in.open(QIODevice::ReadOnly | QIODevice::Unbuffered)
        || !out.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return false;
    QByteArray block(AttachmentDecoder::kBlockBytes, Qt::Uninitialized);
    qint64 n;
    while ((n = in.read(block.data(), block.size())) > 0)
        out.write(block.constData(), n);
    return true;
}

bool runTool(const QString &program, const QStringList &arguments, const QString &stdoutFile = {})
{
    QProcess process;
    if (!stdoutFile.isEmpty())
        process.setStandardOutputFile(stdoutFile);
    process.start(program, arguments);
    return process.waitForFinished(-1) && process.exitStatus() == QProcess::NormalExit
        && process.exitCode() == 0;
}

// Processor seconds (user and system) of this thread and of the children waited for.
double cpuSeconds()
{
    const auto seconds = [](const rusage &usage) {
        return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec
            + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    };
    rusage self {};
    rusage children {};
    getrusage(RUSAGE_THREAD, &self);
    getrusage(RUSAGE_CHILDREN, &children);
    return seconds(self) + seconds(children);
}

// Median wall and processor seconds of `rounds` runs. The processor time shows what the
// work costs when other programs share the machine and stretch the wall time.
struct Timing
{
    double wall = 0;
    double cpu = 0;
};

// Runs `work` `rounds` times; nothing when it failed or `output` (when given) was wrong.
std::optional<Timing> measure(
    const Input &input, int rounds, const QString &output, const std::function<bool()> &work)
{
    std::vector<double> walls;
    std::vector<double> cpus;
    for (int round = 0; round < rounds; ++round) {
        if (!output.isEmpty())
            QFile::remove(output);
        QElapsedTimer clock;
        const double cpuBefore = cpuSeconds();
        clock.start();
        if (!work())
            return std::nullopt;
        walls.push_back(clock.nsecsElapsed() / 1e9);
        cpus.push_back(cpuSeconds() - cpuBefore);
        if (output.isEmpty())
            continue;
        qint64 size = 0;
        if (crcOfFile(output, &size) != input.crc || size != input.decodedBytes) {
            std::fprintf(stderr, "bench_decode: %s is not the original\n", qPrintable(output));
            return std::nullopt;
        }
    }
    std::sort(walls.begin(), walls.end());
    std::sort(cpus.begin(), cpus.end());
    return Timing { walls[walls.size() / 2], cpus[cpus.size() / 2] };
}

void printRow(const Input &input, const QString &decoder, std::optional<Timing> timing,
    std::optional<Timing> ours = std::nullopt)
{
    if (!timing) {
        std::printf("  %-9s %-24s failed\n", qPrintable(input.label), qPrintable(decoder));
        return;
    }
    const double mb = input.encodedBytes / 1e6;
    std::printf("  %-9s %-24s %7.3f s %7.0f MB/s %8.3f s %7.0f MB/s", qPrintable(input.label),
        qPrintable(decoder), timing->wall, mb / timing->wall, timing->cpu,
        timing->cpu > 0 ? mb / timing->cpu : 0.0);
    if (ours)
        std::printf("   ours %.1fx as fast (wall), %.1fx (processor)", timing->wall / ours->wall,
            timing->cpu / ours->cpu);
    std::printf("\n");
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const qint64 megabytes = args.size() > 1 ? args.at(1).toLongLong() : 200;
    const int rounds = args.size() > 2 ? std::max(1, args.at(2).toInt()) : 3;

    QTemporaryDir dir;
    if (!dir.isValid() || megabytes <= 0) {
        std::fprintf(stderr, "usage: bench_decode [MB] [ROUNDS]\n");
        return 1;
    }
    const QString uudeview = QStandardPaths::findExecutable(u"uudeview"_s);
    const QString base64 = QStandardPaths::findExecutable(u"base64"_s);
    const QString toolFolder = dir.filePath(u"tool"_s);
    QDir().mkpath(toolFolder);

    std::printf("bench_decode: about %lld MB of encoded input per kind, median of %d rounds;\n"
                "MB/s of encoded input per wall second and per processor second (user + system)\n",
        qlonglong(megabytes), rounds);
    std::printf(
        "  %-9s %-24s %9s %12s %10s %12s\n", "kind", "decoder", "wall", "", "processor", "");
    if (uudeview.isEmpty())
        std::printf("  (uudeview is not installed: scripts/install-deps --bench)\n");

    bool allGood = true;
    for (auto kind :
        { AttachmentDecoder::Uuencode, AttachmentDecoder::Base64, AttachmentDecoder::Yenc }) {
        const Input input = makeInput(dir.path(), kind, megabytes);
        std::printf("  %s: %.1f MB encoded, %.1f MB decoded\n", qPrintable(input.label),
            input.encodedBytes / 1e6, input.decodedBytes / 1e6);

        const QString ourOutput = dir.filePath(u"ours.bin"_s);
        AttachmentDecoder decoder;
        decoder.setInputFile(input.path);
        decoder.setOutputFile(ourOutput);
        // Bare Base64 lines carry no header to tell the kind; the others are found.
        decoder.setKind(kind == AttachmentDecoder::Base64 ? kind : AttachmentDecoder::Auto);
        const auto ours
            = measure(input, rounds, ourOutput, [&decoder] { return decoder.decode(); });
        if (!ours)
            std::fprintf(stderr, "bench_decode: %s\n", qPrintable(decoder.errorDescription()));
        printRow(input, u"AttachmentDecoder"_s, ours);
        QFile::remove(ourOutput);
        allGood = allGood && ours;

        // Where the time goes: the same decoding without the page cache taking the output,
        // and reading and writing alone (the ceiling of any decoder here).
        decoder.setOutputFile(u"/dev/null"_s);
        printRow(input, u"  output to /dev/null"_s,
            measure(input, rounds, {}, [&decoder] { return decoder.decode(); }));
        const QString copy = dir.filePath(u"copy.bin"_s);
        printRow(input, u"  copy, no decoding"_s, measure(input, rounds, {}, [&] {
            QFile::remove(copy);
            return copyFile(input.path, copy);
        }));
        QFile::remove(copy);

        if (!uudeview.isEmpty()) {
            // uudeview names the file itself: bench.bin, or UNKNOWN.001 for bare Base64.
            const QString toolOutput
                = QDir(toolFolder)
                      .filePath(
                          kind == AttachmentDecoder::Base64 ? u"UNKNOWN.001"_s : u"bench.bin"_s);
            printRow(input, u"uudeview"_s,
                measure(input, rounds, toolOutput,
                    [&] {
                        return runTool(uudeview,
                            { u"-i"_s, u"-o"_s, u"-q"_s, u"-f"_s, u"-p"_s, toolFolder,
                                input.path });
                    }),
                ours);
            QFile::remove(toolOutput);
        }
        if (kind == AttachmentDecoder::Base64 && !base64.isEmpty()) {
            const QString toolOutput = QDir(toolFolder).filePath(u"base64.bin"_s);
            printRow(input, u"base64 -d"_s,
                measure(input, rounds, toolOutput,
                    [&] {
                        return runTool(base64, { u"-d"_s, input.path }, toolOutput);
                    }),
                ours);
            QFile::remove(toolOutput);
        }
        QFile::remove(input.path);
    }
    return allGood ? 0 : 1;
}
