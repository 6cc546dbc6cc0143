#pragma once

#include "components/EncodedText.h"

#include <QByteArray>
#include <QFile>
#include <QObject>
#include <QString>

#include <functional>
#include <map>
#include <optional>
#include <vector>

// Turns the text of one or more news articles (or a mail) into the file attached to them:
// uuencode, Base64 (MIME) or yEnc, read from an input file and written to an output file as
// it goes. The input is read in blocks of kBlockBytes and the output written in blocks, so a
// file of any size decodes in about 3 MiB of memory.
//
// Finding the data. The input may hold anything around the encoded data: article headers,
// text before "begin", MIME headers and boundaries, signatures after "end", and (for a
// posting of several articles) the headers of the later articles between the data. Which
// kind the data is comes from the data itself unless kind() says otherwise:
//   yEnc       a line "=ybegin ... size=S name=NAME" (then "=ypart" for a part)
//   uuencode   a line "begin MODE NAME" (MODE: three or four octal digits)
//   Base64     a header block (lines up to an empty line) holding
//              "Content-Transfer-Encoding: base64"; the data starts after that block; the
//              block's filename= (else name=) is the name. With kind() Base64 the data may
//              also start without such a block, at the first line of four, eight, ...
//              alphabet characters (the caller cut the headers off).
// The first of these decides. Within the data, lines that cannot be data are skipped
// (uuencode: see EncodedText::decodeUuLine; Base64: a line with any other character; after
// such lines Base64 resumes only at a line whose length is a multiple of four). The data
// ends at "end" (uuencode), at Base64 padding or a line beginning "--" (a MIME boundary or
// signature), at "=yend" (yEnc). One file per input: what follows its end is not read.
//
// yEnc parts. Each part is written at its "=ypart begin=" offset, so parts may come in any
// order, in one input or in several. Every part is checked before it counts: its decoded
// length against =ypart (or =ybegin size= for a single part) and =yend size=, its pcrc32=,
// and for a single part its crc32=. The whole file's crc32= (on any part) is checked when
// every part is in, from the parts' CRCs (no second read). By default one decode() is one
// whole posting: a file with parts missing at the end is an error. With collectParts on,
// parts accumulate over several decode() calls (one input per part) and finishParts()
// gives the verdict once the caller has fed them all.
//
// Names. foundName() is the name the data gives, raw: a begin line's "../../x", a yEnc
// name= with a path, a MIME filename=. The decoder never opens that as a path. The caller
// either names the output file itself (setOutputFile, after reducing the name with its own
// rule) or gives a folder and the rule (setOutputFolder): the output is then the folder
// plus the rule's answer, which must be a plain name (not empty, ".", "..", no "/"), or
// nothing is written.
//
// A failure removes the output file when this call created it (with collectParts on, a file
// begun by an earlier call stays for the caller to finish or remove), then raises the error
// event and returns false; a damaged file is never left behind as if whole.
//
// Error numbers (error event, errorNumber()):
//   1101  the input file is not set, cannot be opened or cannot be read
//   1102  no encoded data of the kind looked for (an empty input too)
//   1103  the output cannot be created or written, is not set, is the input itself, or the
//         folder's name rule gave no plain file name
//   1104  the data breaks off: no "end" line, no "=yend", a Base64 group cut short, a new
//         "=ybegin" inside a part
//   1105  yEnc size mismatch: decoded bytes against =ybegin / =ypart / =yend
//   1106  yEnc CRC32 mismatch: pcrc32= of a part, crc32= of the file
//   1107  yEnc header unusable or contradicting: an =ybegin or =yend that cannot be read,
//         no =ypart after "part=", a range outside the file, parts that overlap, parts of
//         another file, part numbers or crc32= values that disagree
//   1108  yEnc parts missing: the file is not complete
class AttachmentDecoder final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AttachmentDecoder)

public:
    enum Kind { Auto = 0, Base64 = 1, Uuencode = 2, Yenc = 3 };
    enum ErrorNumber {
        InputError = 1101,
        NoEncodedData = 1102,
        OutputError = 1103,
        Truncated = 1104,
        SizeMismatch = 1105,
        CrcMismatch = 1106,
        BadHeader = 1107,
        PartsMissing = 1108,
    };
    // The rule that makes a raw name from the data a local file name (LinkParts::safeLocalName).
    using NameRule = std::function<QString(const QString &)>;

    static constexpr qsizetype kBlockBytes = 256 * 1024;
    // A longer line is skipped unless it is Base64 data (decoded in pieces) or yEnc data
    // (decoded without regard to lines); nothing else can be that long.
    static constexpr qsizetype kMaxLineBytes = 1024 * 1024;

    explicit AttachmentDecoder(QObject *parent = nullptr);
    ~AttachmentDecoder() override;

    QString inputFile() const { return m_inputFile; }
    void setInputFile(const QString &path) { m_inputFile = path; }

    // Auto (the default) detects the kind; any other looks for that kind only.
    Kind kind() const { return m_kind; }
    void setKind(Kind kind) { m_kind = kind; }
    // "base64" gives Base64, "x-uuencode" (or "uuencode", "x-uue") Uuencode, "x-yenc" (or
    // "yenc") Yenc, in any letter case; anything else Auto.
    static Kind kindForEncoding(const QString &encoding);

    // The exact output path. Setting it ends folder mode.
    QString outputFile() const { return m_outputFile; }
    void setOutputFile(const QString &path);
    // Folder mode: the output is folder + "/" + rule(foundName()). Ends setOutputFile.
    QString outputFolder() const { return m_outputFolder; }
    void setOutputFolder(const QString &folder, NameRule rule);

    bool collectParts() const { return m_collectParts; }
    void setCollectParts(bool on) { m_collectParts = on; }

    // Decodes inputFile() into the output; returns when done. True on success (the output
    // file exists, possibly empty); false after the error event. decodeFinished follows
    // either way.
    bool decode();

    // With collectParts: true when the yEnc file of the earlier calls is complete and its
    // crc32= (when any part gave one) matches; otherwise the error event (1108, 1106) and
    // false. Either way the collection starts anew afterwards; the file stays.
    bool finishParts();
    // Forgets the parts collected so far (the file stays).
    void resetParts();
    // Parts (yEnc =ypart ranges) checked and written since the collection began.
    int partsCollected() const { return int(m_assembly.pieces.size()); }

    // Of the last decode():
    Kind detectedKind() const { return m_detected; }
    QString foundName() const;
    QByteArray foundNameBytes() const { return m_foundName; }
    QString writtenFile() const { return m_writtenFile; } // empty when nothing was opened
    qint64 bytesWritten() const { return m_bytesWritten; } // decoded bytes of this call
    int errorNumber() const { return m_errorNumber; }
    QString errorDescription() const { return m_errorDescription; }

Q_SIGNALS:
    void error(int number, const QString &description);
    // Raised when decode() ends, after the error event when it failed.
    void decodeFinished(bool ok);

private:
    enum class Stage {
        Search, // before the data (and between yEnc parts)
        Base64Data, // inside Base64 data
        Base64Gap, // Base64 data interrupted by lines that are not data
        UuData, // after a begin line
        YencPartLine, // after "=ybegin part=": the =ypart line comes next
        YencData, // inside a yEnc part
        Done,
    };
    enum class LineTail { None, Drop, Feed };

    // A verified part of a yEnc file: its last byte, CRC32 and number.
    struct Piece
    {
        qint64 end = 0;
        quint32 crc = 0;
        int part = 0;
    };
    // The yEnc file being put together, over one decode() or (collectParts) several.
    struct Assembly
    {
        bool active = false;
        QByteArray name;
        qint64 size = -1;
        QString path;
        std::optional<quint32> fileCrc;
        std::map<qint64, Piece> pieces; // by first byte (from 1)
    };

    bool run(QFile &input);
    bool handleLine(QByteArrayView line);
    bool handleSearchLine(QByteArrayView line);
    bool handleBase64Line(QByteArrayView line);
    bool handleUuLine(QByteArrayView line);
    bool handleYencKeyword(QByteArrayView line);
    bool startYencFile(const EncodedText::YencBegin &begin);
    bool startYencPart(qint64 first, qint64 last);
    bool endYencPart(const EncodedText::YencEnd &end);
    bool decodeYencBlock(
        QByteArrayView chunk, bool endOfInput, qsizetype &consumed, bool &atKeyword);
    bool finishInput();
    bool checkAssembly();

    void startBase64(const QByteArray &name);
    bool openOutput(bool truncate);
    char *room(qsizetype needed);
    bool commit(qsizetype n);
    bool flush();
    bool fail(int number, const QString &description);
    QString kindText() const;

    QString m_inputFile;
    QString m_outputFile;
    QString m_outputFolder;
    NameRule m_nameRule;
    Kind m_kind = Auto;
    bool m_collectParts = false;

    // One decode():
    Kind m_detected = Auto;
    QByteArray m_foundName;
    QString m_writtenFile;
    qint64 m_bytesWritten = 0;
    int m_errorNumber = 0;
    QString m_errorDescription;
    Stage m_stage = Stage::Search;
    bool m_sawInput = false;
    QFile m_output;
    bool m_createdOutput = false;
    std::vector<char> m_pending; // decoded bytes not yet written
    qsizetype m_pendingBytes = 0;

    // Base64 between lines, and the header block being read.
    EncodedText::Base64State m_base64;
    bool m_blockIsBase64 = false;
    std::optional<QByteArray> m_blockFileName;
    std::optional<QByteArray> m_blockName;

    // yEnc between lines.
    EncodedText::YencBegin m_ybegin;
    EncodedText::YencState m_yencState;
    qint64 m_partFirst = 0;
    qint64 m_partLast = 0;
    qint64 m_partBytes = 0;
    quint32 m_partCrc = 0;
    bool m_partDuplicate = false; // a range already in: checked, not written again
    int m_partsThisCall = 0;
    Assembly m_assembly;
};
