#pragma once

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QObject>
#include <QPair>
#include <QString>

#include <memory>

class HttpClient;

// The output object of an HttpClient: what the data event hands its receivers.
//
// During a data event it describes the event (state code, sizes, the piece that has just
// arrived); between events it keeps the last values. The caller sets the output file name
// and may empty the header collection; everything else is written by the client only.
class HttpDocument final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(HttpDocument)

public:
    // State codes of the data event.
    enum State {
        None = 0,
        Begins = 1, // the reply's headers are in; headers() and totalSize() are set
        Piece = 3, // data()/getData() hold the piece that has just arrived
        Failed = 4, // the request failed; the error event follows
        Ends = 5, // the whole body has arrived (and is on disk when a file was named)
    };

    using Header = QPair<QByteArray, QByteArray>;

    explicit HttpDocument(QObject *parent = nullptr);
    ~HttpDocument() override;

    // When not empty, the body is also written to this file: it is created (or truncated)
    // when the document begins and closed before the Ends or Failed event. The file is
    // streamed, not written through QSaveFile: a download's caller watches it grow and
    // deletes it itself when the transfer fails.
    QString outputFileName() const { return m_outputFileName; }
    void setOutputFileName(const QString &fileName) { m_outputFileName = fileName; }

    // The headers of the latest reply, replaced when a document begins.
    const QList<Header> &headers() const { return m_headers; }
    QByteArray header(const QByteArray &name) const;
    void clearHeaders() { m_headers.clear(); }

    int state() const { return m_state; }
    // Content-Length of the reply; -1 when the server did not say.
    qint64 totalSize() const { return m_totalSize; }
    qint64 bytesSoFar() const { return m_bytesSoFar; }

    // The piece that has just arrived, as text: each byte becomes the character with the
    // same code (Latin-1), so no byte is lost or changed whatever the page's encoding, and
    // getData().toLatin1() gives the bytes back. data() gives the bytes themselves.
    QString getData() const { return QString::fromLatin1(m_piece); }
    QByteArray data() const { return m_piece; }

private:
    friend class HttpClient;

    void begin(QList<Header> headers, qint64 totalSize);
    // Opens the output file when one is named; false with *error set when it cannot.
    bool openOutput(QString *error);
    // Reads what `source` holds as the next piece: counts it, keeps it for data() and
    // writes it to the output file when one is open. The piece's buffer is reused from
    // piece to piece unless a receiver keeps a copy.
    bool takePiece(QIODevice *source, QString *error);
    void closeOutput();
    void reset();
    // Only a Piece event carries data.
    void setState(State state)
    {
        m_state = state;
        if (state != Piece)
            m_piece.resize(0);
    }

    QString m_outputFileName;
    QList<Header> m_headers;
    State m_state = None;
    qint64 m_totalSize = -1;
    qint64 m_bytesSoFar = 0;
    QByteArray m_piece;
    std::unique_ptr<QFile> m_file;
};
