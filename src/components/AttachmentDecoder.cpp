/*
 * Decodes one input into the output as a stream: decode() resets the per-call state, opens the
 * input and hands it to run(), which cuts each read block into lines for handleLine or, inside a
 * yEnc part, passes raw bytes to decodeYencBlock. The Stage value shared by all handlers chooses
 * how each line is treated, moving from Search into Base64, uuencode or yEnc data and on to Done.
 * Decoded bytes are placed with room() and taken with commit(), and flush() writes them out. yEnc
 * parts are checked in startYencPart and endYencPart and kept in the Assembly map, which
 * checkAssembly walks for gaps and the combined CRC. fail() keeps only the first error, so later
 * failures during cleanup never replace its cause.
 */
#include "components/AttachmentDecoder.h"

#include "components/Utf8Text.h"

#include <QDir>
#include <QFileInfo>
#include <QStringList>

#include <algorithm>
#include <cstring>

using namespace EncodedText;
using namespace Qt::StringLiterals;

namespace {

// Room for one block of decoded bytes waiting to be written, plus the most a single step
// may add to it (a Base64 piece of kMaxLineBytes + kBlockBytes, a yEnc chunk + 8).
constexpr qsizetype kPendingBytes
    = 2 * AttachmentDecoder::kBlockBytes + AttachmentDecoder::kMaxLineBytes + 64;

// An empty line counts as blank too, since all_of holds on an empty range; such a line ends a MIME
// header block.
bool isBlankLine(QByteArrayView line)
{
    return std::all_of(
        line.begin(), line.end(), [](char c) { return c == ' ' || c == '\t' || c == '\r'; });
}

// A Base64 line that can begin or resume data on its own: whole groups of four.
bool isWholeGroupsLine(QByteArrayView line)
{
    if (!isBase64Line(line))
        return false;
    // Spaces, tabs and CR are not counted, so "QUJD\r" has length 4 and qualifies while "QUJDRA"
    // has 6 and does not.
    qsizetype length = 0;
    for (char c : line)
        length += (c != ' ' && c != '\t' && c != '\r');
    return length % 4 == 0;
}

// A line for a description: at most 60 characters, byte for byte.
QString shown(QByteArrayView line)
{
    const QByteArrayView text = withoutCr(line);
    // The CR is cut first so it never takes one of the 60 places; Latin-1 turns every byte into
    // one character.
    return QString::fromLatin1(text.first(std::min<qsizetype>(text.size(), 60)));
}

QString hex(quint32 crc)
{
    // Zero-padded to eight lowercase hex digits: 0x1a2b gives "00001a2b".
    return u"%1"_s.arg(crc, 8, 16, QLatin1Char('0'));
}

QString byteRange(qint64 first, qint64 last)
{
    // A one-byte range prints as one number: (5, 5) gives "5", (1, 100) gives "1-100".
    return first == last ? QString::number(first) : u"%1-%2"_s.arg(first).arg(last);
}

} // namespace

AttachmentDecoder::AttachmentDecoder(QObject *parent)
    : QObject(parent)
{
}

AttachmentDecoder::~AttachmentDecoder() = default;

AttachmentDecoder::Kind AttachmentDecoder::kindForEncoding(const QString &encoding)
{
    // Trimmed and lowercased first, so " Base64 " and "X-YENC" match.
    const QString name = encoding.trimmed().toLower();
    if (name == "base64"_L1)
        return Base64;
    if (name == "x-uuencode"_L1 || name == "uuencode"_L1 || name == "x-uue"_L1)
        return Uuencode;
    if (name == "x-yenc"_L1 || name == "yenc"_L1)
        return Yenc;
    return Auto;
}

void AttachmentDecoder::setOutputFile(const QString &path)
{
    // Parts collected for one file never continue in another.
    if (path != m_outputFile || !m_outputFolder.isEmpty())
        resetParts();
    m_outputFile = path;
    m_outputFolder.clear();
    // With the rule cleared, openOutput uses m_outputFile as the path as it stands.
    m_nameRule = nullptr;
}

void AttachmentDecoder::setOutputFolder(const QString &folder, NameRule rule)
{
    if (folder != m_outputFolder || !m_outputFile.isEmpty())
        resetParts();
    m_outputFolder = folder;
    m_nameRule = std::move(rule);
    m_outputFile.clear();
}

QString AttachmentDecoder::foundName() const
{
    return Utf8Text::decodeOrLatin1(m_foundName);
}

bool AttachmentDecoder::decode()
{
    // Each per-call field starts afresh so nothing of an earlier decode() shows in this one's
    // results; only the Assembly can outlive the call, and only with collectParts on.
    m_detected = Auto;
    m_foundName.clear();
    m_writtenFile.clear();
    m_bytesWritten = 0;
    m_errorNumber = 0;
    m_errorDescription.clear();
    m_stage = Stage::Search;
    m_sawInput = false;
    m_createdOutput = false;
    // The pending buffer exists only for the call and is released at the end, so an idle decoder
    // holds no block memory.
    m_pending.assign(size_t(kPendingBytes), 0);
    m_pendingBytes = 0;
    m_base64 = {};
    m_blockIsBase64 = false;
    m_blockFileName.reset();
    m_blockName.reset();
    m_ybegin = {};
    m_yencState = {};
    m_partDuplicate = false;
    m_partsThisCall = 0;
    if (!m_collectParts)
        resetParts();

    bool ok;
    if (m_inputFile.isEmpty()) {
        ok = fail(InputError, tr("No input file is set"));
    } else if (m_outputFile.isEmpty() && m_outputFolder.isEmpty()) {
        ok = fail(OutputError, tr("No output file or folder is set"));
    } else {
        QFile input(m_inputFile);
        if (!input.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
            ok = fail(InputError, tr("Cannot open %1: %2").arg(m_inputFile, input.errorString()));
        else
            ok = run(input);
    }
    // Flushed only on success; after a failure the pending bytes are not written.
    if (ok && m_output.isOpen())
        ok = flush();
    if (m_output.isOpen()) {
        m_output.close();
        // Checked after close so that a write error which shows only at close still fails the
        // call.
        if (ok && m_output.error() != QFileDevice::NoError)
            ok = fail(
                OutputError, tr("Cannot write %1: %2").arg(m_writtenFile, m_output.errorString()));
    }
    // Only a file this call opened with truncate is removed; a file reopened ReadWrite for parts
    // of earlier calls stays. If the collection was being built in the removed file, its parts are
    // forgotten as well, since their bytes are gone.
    if (!ok && m_createdOutput) {
        QFile::remove(m_writtenFile);
        m_writtenFile.clear();
        if (m_assembly.active && m_assembly.path == m_output.fileName())
            resetParts();
    }
    m_pending.clear();
    m_pending.shrink_to_fit();

    if (!ok)
        Q_EMIT error(m_errorNumber, m_errorDescription);
    // Raised on both outcomes, after the error event when the call failed.
    Q_EMIT decodeFinished(ok);
    return ok;
}

bool AttachmentDecoder::finishParts()
{
    m_errorNumber = 0;
    m_errorDescription.clear();
    // With no active assembly there is nothing to judge; either way the collection is reset
    // afterwards, so the next part begins a new file.
    const bool ok = m_assembly.active ? checkAssembly()
                                      : fail(PartsMissing, tr("No yEnc part has been decoded"));
    resetParts();
    if (!ok)
        Q_EMIT error(m_errorNumber, m_errorDescription);
    return ok;
}

void AttachmentDecoder::resetParts()
{
    m_assembly = Assembly();
}

// Reads the input block by block. Lines go to handleLine whole (a line longer than
// kMaxLineBytes in pieces, see LineTail); inside a yEnc part the bytes go straight to the
// decoder, which needs no lines, until it stops at the "=y" line that ends the part.
bool AttachmentDecoder::run(QFile &input)
{
    // Holds up to kMaxLineBytes of an unfinished line plus one freshly read block; begin and end
    // mark the unread bytes within it.
    std::vector<char> buffer(size_t(kMaxLineBytes + kBlockBytes));
    char *const data = buffer.data();
    qsizetype begin = 0;
    qsizetype end = 0;
    bool eof = false;
    LineTail tail = LineTail::None;

    // A line, or the last piece of an overlong one.
    const auto takeLine = [&](QByteArrayView line) {
        // The tail mark applies only to the piece it was set for, so it is cleared before that
        // piece is handled.
        const LineTail was = std::exchange(tail, LineTail::None);
        if (was == LineTail::Drop)
            return true;
        if (was == LineTail::Feed) {
            // Reserves size / 4 * 3 + 3 bytes; a piece of 1,000,000 characters reserves 750,003.
            char *out = room(line.size() / 4 * 3 + 3);
            if (!out)
                return false;
            const qsizetype n = decodeBase64(line, m_base64, out);
            if (m_base64.finished)
                m_stage = Stage::Done;
            return commit(n);
        }
        return handleLine(line);
    };

    while (m_stage != Stage::Done) {
        bool needMore = false;
        if (m_stage == Stage::YencData) {
            // At most one block goes to the yEnc decoder per step; endOfInput is true only when
            // this chunk takes every unread byte and the file is exhausted.
            const qsizetype chunk = std::min(end - begin, kBlockBytes);
            qsizetype used = 0;
            bool atKeyword = false;
            if (!decodeYencBlock(QByteArrayView(data + begin, chunk), eof && chunk == end - begin,
                    used, atKeyword))
                return false;
            begin += used;
            // Without a keyword: decode on while bytes remain and the last step made progress,
            // stop at eof, otherwise read more. At a keyword the "=y" line stays in the buffer and
            // goes down the line path to handleYencKeyword.
            if (!atKeyword) {
                if (begin < end && used > 0)
                    continue;
                if (eof)
                    break;
                needMore = true;
            }
        }
        if (!needMore && begin < end) {
            const auto *lf
                = static_cast<const char *>(std::memchr(data + begin, '\n', size_t(end - begin)));
            if (lf) {
                const QByteArrayView line(data + begin, lf - (data + begin));
                // begin moves past the LF before the line is handled, so a handler that changes
                // stage continues from the byte after it.
                begin = lf - data + 1;
                if (!takeLine(line))
                    return false;
                continue;
            }
        }
        if (eof) {
            // A last line without a closing LF is still handled.
            if (begin < end) {
                const QByteArrayView line(data + begin, end - begin);
                begin = end;
                if (!takeLine(line))
                    return false;
            }
            break;
        }
        // At least kMaxLineBytes unread and no LF among them: the buffer cannot grow, so these
        // bytes are treated as one piece of an overlong line.
        if (end - begin >= kMaxLineBytes) {
            // An overlong line: Base64 data goes on in pieces, anything else is dropped.
            const bool feed = tail == LineTail::Feed || m_stage == Stage::Base64Data;
            if (feed) {
                tail = LineTail::Feed;
                if (!takeLine(QByteArrayView(data + begin, end - begin)))
                    return false;
            }
            // After a fed piece the rest of the line keeps going to the Base64 decoder unless that
            // piece ended the data; in every other case the rest, up to the next LF, is dropped.
            tail = feed && m_stage != Stage::Done ? LineTail::Feed : LineTail::Drop;
            begin = end;
        }
        // Unread bytes move to the front so the read below always has kBlockBytes of room behind
        // what is kept.
        std::memmove(data, data + begin, size_t(end - begin));
        end -= begin;
        begin = 0;
        const qint64 n = input.read(data + end, kBlockBytes);
        if (n < 0)
            return fail(InputError, tr("Cannot read %1: %2").arg(m_inputFile, input.errorString()));
        if (n == 0)
            eof = true;
        else
            m_sawInput = true;
        end += n;
    }
    return finishInput();
}

bool AttachmentDecoder::handleLine(QByteArrayView line)
{
    switch (m_stage) {
    case Stage::Search:
        return handleSearchLine(line);
    case Stage::Base64Data:
    case Stage::Base64Gap:
        return handleBase64Line(line);
    case Stage::UuData:
        return handleUuLine(line);
    case Stage::YencPartLine:
        // After "=ybegin part=" the very next line must parse as =ypart; any other line fails.
        if (const auto part = parseYpart(line))
            return startYencPart(part->begin, part->end);
        return fail(BadHeader,
            tr("\"=ybegin part=%1\" of \"%2\" is not followed by a usable "
               "=ypart line (\"%3\")")
                .arg(m_ybegin.part)
                .arg(foundName(), shown(line)));
    case Stage::YencData:
        return handleYencKeyword(line);
    case Stage::Done:
        return true;
    }
    return true;
}

bool AttachmentDecoder::handleSearchLine(QByteArrayView line)
{
    const QByteArrayView text = withoutCr(line);
    // =ybegin is tested first, so a yEnc header wins over uuencode and Base64 markers. A line such
    // as "=ybeginx" is not an error: only "=ybegin" alone or followed by a space is judged
    // unusable.
    if ((m_kind == Auto || m_kind == Yenc) && text.startsWith("=ybegin")) {
        if (const auto begin = parseYbegin(text))
            return startYencFile(*begin);
        if (text.startsWith("=ybegin ") || text == "=ybegin")
            return fail(BadHeader, tr("Unusable yEnc header: \"%1\"").arg(shown(text)));
        return true;
    }
    // Once a yEnc file is under way only its next =ybegin matters.
    if (m_partsThisCall > 0)
        return true;

    // A begin line switches to uuencode at once; the name comes from that line.
    if (m_kind == Auto || m_kind == Uuencode) {
        if (const auto begin = parseUuBegin(text)) {
            m_detected = Uuencode;
            m_foundName = begin->name;
            m_stage = Stage::UuData;
            return true;
        }
    }
    if (m_kind == Auto || m_kind == Base64) {
        // A blank line closes a header block: if it declared base64 the data starts here, named by
        // filename=, else name=, else nothing. The block's facts are cleared either way, so one
        // block's headers never carry into the next.
        if (isBlankLine(text)) {
            if (m_blockIsBase64)
                startBase64(m_blockFileName.value_or(m_blockName.value_or(QByteArray())));
            m_blockIsBase64 = false;
            m_blockFileName.reset();
            m_blockName.reset();
            return true;
        }
        if (isBase64TransferEncoding(text))
            m_blockIsBase64 = true;
        // The first filename= and the first name= of a block are kept; later ones do not replace
        // them.
        if (!m_blockFileName)
            m_blockFileName = mimeParameter(text, "filename");
        if (!m_blockName)
            m_blockName = mimeParameter(text, "name");
        // The caller may have cut the headers off: data without them starts at whole groups.
        if (m_kind == Base64 && !m_blockIsBase64 && isWholeGroupsLine(text)) {
            startBase64(QByteArray());
            return handleBase64Line(line);
        }
    }
    return true;
}

void AttachmentDecoder::startBase64(const QByteArray &name)
{
    m_detected = Base64;
    m_foundName = name;
    m_base64 = {};
    m_stage = Stage::Base64Data;
}

bool AttachmentDecoder::handleBase64Line(QByteArrayView line)
{
    // A line beginning "--" is a MIME boundary or signature and ends the data when it cannot be
    // decoded.
    const bool boundary = withoutCr(line).startsWith("--");
    // In a gap only a whole-groups line resumes decoding; other lines are skipped, and a boundary
    // ends the data.
    if (m_stage == Stage::Base64Gap && !isWholeGroupsLine(line)) {
        if (boundary)
            m_stage = Stage::Done;
        return true;
    }
    char *out = room(line.size() / 4 * 3 + 3);
    if (!out)
        return false;
    const qsizetype n = decodeBase64Line(line, m_base64, out);
    // Zero or more means the line was data; a negative result means it was not, and it is then
    // judged as boundary or gap below.
    if (n >= 0) {
        m_stage = m_base64.finished ? Stage::Done : Stage::Base64Data;
        return commit(n);
    }
    // Before any group was decoded a non-data line leaves the stage at Base64Data, so data may
    // still start later.
    if (boundary)
        m_stage = Stage::Done;
    else if (m_base64.groups > 0)
        m_stage = Stage::Base64Gap;
    return true;
}

bool AttachmentDecoder::handleUuLine(QByteArrayView line)
{
    if (isUuEnd(line)) {
        m_stage = Stage::Done;
        // An "end" line with no data before it still creates an empty output, so success always
        // leaves a file.
        return m_output.isOpen() || openOutput(true);
    }
    char *out = room(kUuMaxLineBytes);
    if (!out)
        return false;
    const int n = decodeUuLine(line, out);
    if (n > 0)
        return commit(n);
    // A begin line before any data: the earlier one was text that only looked like one.
    if (n < 0 && m_bytesWritten == 0) {
        if (const auto begin = parseUuBegin(line))
            m_foundName = begin->name;
    }
    return true;
}

bool AttachmentDecoder::startYencFile(const YencBegin &begin)
{
    // A part belongs to the collected file when both its name and its size match.
    const bool sameFile = begin.name == m_assembly.name && begin.size == m_assembly.size;
    if (m_assembly.active && !sameFile) {
        // Within one call, another file after finished parts ends decoding quietly; before any
        // part of this call it fails, since the collection belongs to a different file.
        if (m_partsThisCall > 0) {
            m_stage = Stage::Done; // the next file of the input: not ours to decode
            return true;
        }
        return fail(BadHeader,
            tr("\"%1\" (%2 bytes) is not the file whose parts are being "
               "collected, \"%3\" (%4 bytes)")
                .arg(Utf8Text::decodeOrLatin1(begin.name))
                .arg(begin.size)
                .arg(Utf8Text::decodeOrLatin1(m_assembly.name))
                .arg(m_assembly.size));
    }
    m_detected = Yenc;
    m_foundName = begin.name;
    m_ybegin = begin;
    if (!m_output.isOpen()) {
        // Opening with truncate starts a new assembly; an active assembly from earlier calls
        // reopens its file ReadWrite so written parts stay, and must be at the same path.
        const bool fresh = !m_assembly.active;
        if (!openOutput(fresh))
            return false;
        if (fresh) {
            m_assembly = Assembly();
            m_assembly.active = true;
            m_assembly.name = begin.name;
            m_assembly.size = begin.size;
            m_assembly.path = m_writtenFile;
        } else if (m_writtenFile != m_assembly.path) {
            return fail(BadHeader,
                tr("The parts of \"%1\" are being collected in %2, not in %3")
                    .arg(foundName(), m_assembly.path, m_writtenFile));
        }
    }
    // part > 0 means a multipart posting whose range comes from =ypart; otherwise the whole file
    // is one part, bytes 1 to size.
    if (begin.part > 0) {
        m_stage = Stage::YencPartLine;
        return true;
    }
    return startYencPart(1, begin.size);
}

bool AttachmentDecoder::startYencPart(qint64 first, qint64 last)
{
    const qint64 size = m_assembly.size;
    // Offsets are 1-based and inclusive: in a 100-byte file a part 1..100 passes, 0..50 or 50..101
    // fails. A part with last < first passes here and skips the overlap check.
    if (first < 1 || last > size)
        return fail(BadHeader,
            tr("Part %1 of \"%2\" claims bytes %3 of a file of %4 bytes")
                .arg(m_ybegin.part)
                .arg(foundName(), byteRange(first, last))
                .arg(size));
    m_partDuplicate = false;
    if (last >= first) {
        // Overlapping ranges would overwrite each other's bytes: refuse before writing.
        auto next = m_assembly.pieces.lower_bound(first);
        // A range already recorded exactly is a duplicate: it is decoded and checked but not
        // written again.
        if (next != m_assembly.pieces.end() && next->first == first && next->second.end == last) {
            m_partDuplicate = true;
        } else {
            const Piece *clash = nullptr;
            qint64 clashFirst = 0;
            // lower_bound gives the first recorded part starting at or after first, which clashes
            // if it starts by last; otherwise the part before clashes if it reaches first. With
            // 1..50 recorded, 40..80 finds no next part, but the previous ends at 50 >= 40, so it
            // clashes.
            if (next != m_assembly.pieces.end() && next->first <= last) {
                clash = &next->second;
                clashFirst = next->first;
            } else if (next != m_assembly.pieces.begin() && std::prev(next)->second.end >= first) {
                clash = &std::prev(next)->second;
                clashFirst = std::prev(next)->first;
            }
            if (clash)
                return fail(BadHeader,
                    tr("Part %1 of \"%2\" (bytes %3) overlaps part %4 (bytes %5)")
                        .arg(m_ybegin.part)
                        .arg(foundName(), byteRange(first, last))
                        .arg(clash->part)
                        .arg(byteRange(clashFirst, clash->end)));
        }
    }
    // Pending bytes belong to the previous position, so they must be written before any seek.
    if (!flush())
        return false;
    // The file offset is first - 1; a duplicate writes nothing, so it never moves the position.
    if (!m_partDuplicate && m_output.pos() != first - 1 && !m_output.seek(first - 1))
        return fail(
            OutputError, tr("Cannot write %1: %2").arg(m_writtenFile, m_output.errorString()));
    m_partFirst = first;
    m_partLast = last;
    m_partBytes = 0;
    m_partCrc = 0;
    // Each part starts the yEnc decoder from a fresh state.
    m_yencState = {};
    m_stage = Stage::YencData;
    return true;
}

bool AttachmentDecoder::decodeYencBlock(
    QByteArrayView chunk, bool endOfInput, qsizetype &consumed, bool &atKeyword)
{
    // Reserves the chunk's size plus 8 bytes, as the comment on kPendingBytes allows for.
    char *out = room(chunk.size() + 8);
    if (!out)
        return false;
    const YencStep step = decodeYenc(chunk, m_yencState, out, endOfInput);
    consumed = step.consumed;
    atKeyword = step.atKeyword;
    if (step.written == 0)
        return true;
    m_partBytes += step.written;
    // A part never writes beyond its own range, where another part's bytes belong.
    if (m_partBytes > m_partLast - m_partFirst + 1)
        return fail(SizeMismatch,
            tr("Part %1 of \"%2\" holds more than the %3 bytes its header "
               "announces")
                .arg(m_ybegin.part)
                .arg(foundName())
                .arg(m_partLast - m_partFirst + 1));
    // The CRC is taken over the bytes as they lie in the pending buffer, before commit, so a
    // duplicate is checked as well.
    m_partCrc = crc32(QByteArrayView(out, step.written), m_partCrc);
    // A duplicate's bytes are never committed, so the next room() call writes over them.
    return m_partDuplicate || commit(step.written);
}

bool AttachmentDecoder::handleYencKeyword(QByteArrayView line)
{
    const QByteArrayView text = withoutCr(line);
    // The keyword line was taken through the line path, so the yEnc decoder is told the next byte
    // starts a line.
    m_yencState.lineStart = true;
    if (const auto end = parseYend(text))
        return endYencPart(*end);
    if (text.startsWith("=yend"))
        return fail(BadHeader, tr("Unusable yEnc trailer: \"%1\"").arg(shown(text)));
    if (text.startsWith("=ybegin"))
        return fail(Truncated,
            tr("Part %1 of \"%2\" breaks off after %3 bytes: a new =ybegin "
               "comes before its =yend")
                .arg(m_ybegin.part)
                .arg(foundName())
                .arg(m_partBytes));
    return true; // another "=y" line: none that this decoder knows carries data
}

bool AttachmentDecoder::endYencPart(const YencEnd &end)
{
    const bool multi = m_ybegin.part > 0;
    const qint64 expected = m_partLast - m_partFirst + 1;
    const QString what = multi ? tr("Part %1 of \"%2\"").arg(m_ybegin.part).arg(foundName())
                               : tr("\"%1\"").arg(foundName());
    // Checks run in order: decoded count, =yend size=, part number, pcrc32=, crc32=; the first to
    // fail decides the error.
    if (m_partBytes != expected)
        return fail(SizeMismatch,
            tr("%1 decodes to %2 bytes, its header announces %3: the data "
               "is damaged or cut short")
                .arg(what)
                .arg(m_partBytes)
                .arg(expected));
    if (end.size != expected)
        return fail(SizeMismatch,
            tr("%1: =yend size=%2 disagrees with the %3 bytes its header "
               "announces")
                .arg(what)
                .arg(end.size)
                .arg(expected));
    // A part number of 0 in =yend is accepted, as is one equal to the =ybegin part.
    if (multi && end.part != 0 && end.part != m_ybegin.part)
        return fail(BadHeader, tr("%1 ends as part %2").arg(what).arg(end.part));
    if (end.partCrc && *end.partCrc != m_partCrc)
        return fail(CrcMismatch,
            tr("%1 fails its CRC32 check: pcrc32=%2, the data gives %3")
                .arg(what, hex(*end.partCrc), hex(m_partCrc)));
    if (end.fileCrc) {
        // For a single part the file CRC is the part's own CRC; for parts it is only remembered,
        // every part giving one must agree, and checkAssembly checks it at the end.
        if (!multi && *end.fileCrc != m_partCrc)
            return fail(CrcMismatch,
                tr("%1 fails its CRC32 check: crc32=%2, the data gives %3")
                    .arg(what, hex(*end.fileCrc), hex(m_partCrc)));
        if (multi && m_assembly.fileCrc && *m_assembly.fileCrc != *end.fileCrc)
            return fail(BadHeader,
                tr("The parts of \"%1\" disagree on the file's CRC32 (%2, %3)")
                    .arg(foundName(), hex(*m_assembly.fileCrc), hex(*end.fileCrc)));
        if (multi)
            m_assembly.fileCrc = end.fileCrc;
    }
    // Only new parts with at least one byte enter the map; a duplicate was verified but adds
    // nothing.
    if (!m_partDuplicate && expected > 0)
        m_assembly.pieces[m_partFirst] = Piece { m_partLast, m_partCrc, m_ybegin.part };
    // handleSearchLine uses this count to ignore non-yEnc lines, and startYencFile to stop quietly
    // at another file.
    ++m_partsThisCall;
    m_stage = Stage::Search;
    return true;
}

bool AttachmentDecoder::checkAssembly()
{
    const Assembly &a = m_assembly;
    const QString name = Utf8Text::decodeOrLatin1(a.name);
    QStringList gaps;
    // Walks parts in offset order, next being the first byte not yet covered: with 1..40 and
    // 61..100 of 100 bytes, "41-60" is reported. The file CRC is built by appending each part's
    // CRC over its length, so no byte is read again.
    qint64 next = 1;
    quint32 crc = 0;
    for (const auto &[first, piece] : a.pieces) {
        if (first > next)
            gaps << byteRange(next, first - 1);
        crc = crc32Combine(crc, piece.crc, piece.end - first + 1);
        next = piece.end + 1;
    }
    // Bytes missing after the last part, or a file with no parts at all, give a final gap up to
    // the size.
    if (next <= a.size)
        gaps << byteRange(next, a.size);
    if (!gaps.isEmpty()) {
        return fail(PartsMissing,
            tr("\"%1\" is incomplete: %2 parts in, bytes %3 of %4 missing")
                .arg(name)
                .arg(a.pieces.size())
                .arg(gaps.join(u", "_s))
                .arg(a.size));
    }
    // Checked only when some part's =yend gave crc32=.
    if (a.fileCrc && *a.fileCrc != crc) {
        return fail(CrcMismatch,
            tr("\"%1\" fails its CRC32 check: crc32=%2, the parts give %3")
                .arg(name, hex(*a.fileCrc), hex(crc)));
    }
    return true;
}

bool AttachmentDecoder::finishInput()
{
    // yEnc between parts or done counts as success, but without collectParts the file must be
    // complete now; with it, finishParts gives the verdict.
    if (m_detected == Yenc && (m_stage == Stage::Search || m_stage == Stage::Done)) {
        if (!m_collectParts && !checkAssembly())
            return false;
        return true;
    }
    switch (m_stage) {
    case Stage::Search:
        // m_sawInput tells an empty input from one with text but no data of the wanted kind.
        if (!m_sawInput)
            return fail(NoEncodedData, tr("The input %1 is empty").arg(m_inputFile));
        return fail(NoEncodedData, tr("No %1 data in %2").arg(kindText(), m_inputFile));
    case Stage::UuData:
        return fail(Truncated,
            tr("The uuencoded data of \"%1\" ends before its \"end\" line: "
               "the file is incomplete")
                .arg(foundName()));
    case Stage::YencPartLine:
        return fail(Truncated,
            tr("Part %1 of \"%2\" breaks off after its =ybegin line")
                .arg(m_ybegin.part)
                .arg(foundName()));
    case Stage::YencData:
        return fail(Truncated,
            tr("Part %1 of \"%2\" breaks off after %3 of %4 bytes, without "
               "its =yend line")
                .arg(m_ybegin.part)
                .arg(foundName())
                .arg(m_partBytes)
                .arg(m_partLast - m_partFirst + 1));
    case Stage::Base64Data:
    case Stage::Base64Gap:
    // These stages need no complaint here; Base64 data still has its last group to finish below.
    case Stage::Done:
        break;
    }
    if (m_detected == Base64) {
        // Base64 was detected but not one group was decoded.
        if (m_base64.groups == 0)
            return fail(
                NoEncodedData, tr("The Base64 attachment in %1 holds no data").arg(m_inputFile));
        char *out = room(4);
        if (!out)
            return false;
        // Writes out the group held back from the last line; a negative result means the data
        // ended inside a group.
        const int n = finishBase64(m_base64, out);
        if (n < 0)
            return fail(Truncated,
                tr("The Base64 data of \"%1\" breaks off inside a group: "
                   "the file is incomplete")
                    .arg(foundName()));
        if (!commit(n))
            return false;
    }
    // Makes sure an output exists even when the data decoded to nothing.
    return m_output.isOpen() || openOutput(true);
}

bool AttachmentDecoder::openOutput(bool truncate)
{
    QString path = m_outputFile;
    if (path.isEmpty()) {
        // In folder mode the rule turns the raw name into the file name; without a rule the raw
        // name is used as it stands.
        const QString name = m_nameRule ? m_nameRule(foundName()) : foundName();
        // The answer must be one plain entry of the folder: an empty name, ".", "..", "a/b" or a
        // NUL fails before anything is created.
        if (name.isEmpty() || name == "."_L1 || name == ".."_L1 || name.contains(u'/')
            || name.contains(QChar(0)))
            return fail(OutputError,
                tr("\"%1\" gives no plain file name in %2").arg(foundName(), m_outputFolder));
        path = QDir(m_outputFolder).filePath(name);
    }
    const QFileInfo target(path);
    // Canonical paths exist only for existing files, so the comparison also catches a link to the
    // input or another spelling of its path.
    if (target.exists() && target.canonicalFilePath() == QFileInfo(m_inputFile).canonicalFilePath())
        return fail(OutputError, tr("The output %1 is the input itself").arg(path));

    m_output.setFileName(path);
    const QIODevice::OpenMode mode
        = truncate ? QIODevice::WriteOnly | QIODevice::Truncate : QIODevice::ReadWrite;
    if (!m_output.open(mode | QIODevice::Unbuffered))
        return fail(OutputError, tr("Cannot write %1: %2").arg(path, m_output.errorString()));
    m_writtenFile = path;
    // Only a file opened with truncate counts as created here, and only such a file may decode()
    // remove.
    m_createdOutput = truncate;
    return true;
}

// Where the next decoded bytes go: the pending block, written out first when full or when
// `needed` bytes would not fit. Nothing on a write failure.
char *AttachmentDecoder::room(qsizetype needed)
{
    // Writes out when a whole block is pending, so the output grows in blocks of about
    // kBlockBytes, or when the request would not fit behind the pending bytes.
    if (m_pendingBytes >= kBlockBytes || m_pendingBytes + needed > qsizetype(m_pending.size())) {
        if (!flush())
            return nullptr;
    }
    Q_ASSERT(m_pendingBytes + needed <= qsizetype(m_pending.size()));
    return m_pending.data() + m_pendingBytes;
}

// Takes n bytes that the last step decoded into room().
bool AttachmentDecoder::commit(qsizetype n)
{
    if (n <= 0)
        return true;
    // The output opens on the first decoded byte unless a yEnc header opened it already, so a
    // failure before any data creates no file.
    if (!m_output.isOpen() && !openOutput(true))
        return false;
    m_pendingBytes += n;
    // Counts bytes once committed, even before flush() writes them.
    m_bytesWritten += n;
    return true;
}

bool AttachmentDecoder::flush()
{
    if (m_pendingBytes == 0)
        return true;
    const qint64 written = m_output.write(m_pending.data(), m_pendingBytes);
    // A short write counts as a failure just like an error.
    if (written != m_pendingBytes)
        return fail(
            OutputError, tr("Cannot write %1: %2").arg(m_writtenFile, m_output.errorString()));
    m_pendingBytes = 0;
    return true;
}

bool AttachmentDecoder::fail(int number, const QString &description)
{
    // Only the first failure is kept; later ones, such as those during cleanup, only return false.
    if (m_errorNumber == 0) {
        m_errorNumber = number;
        m_errorDescription = description;
    }
    return false;
}

QString AttachmentDecoder::kindText() const
{
    switch (m_kind) {
    case Base64:
        return tr("Base64");
    case Uuencode:
        return tr("uuencoded");
    case Yenc:
        return tr("yEnc");
    case Auto:
        break;
    }
    // Auto looks for all three kinds, so the message names them all.
    return tr("uuencoded, Base64 or yEnc");
}
