/*
 * Keeps what the client reports about one reply. begin() stores the headers and size, and
 * openOutput() creates the named file. Each takePiece() reads a chunk into the reused piece
 * buffer, counts it and streams it to the file. closeOutput() or reset() ends the reply.
 */
#include "components/HttpDocument.h"

HttpDocument::HttpDocument(QObject *parent)
    : QObject(parent)
{
}

HttpDocument::~HttpDocument() = default;

QByteArray HttpDocument::header(const QByteArray &name) const
{
    // Scans the headers in order, ignoring letter case, so the first match wins; an absent name
    // gives an empty array.
    for (const Header &h : m_headers) {
        if (h.first.compare(name, Qt::CaseInsensitive) == 0)
            return h.second;
    }
    return {};
}

void HttpDocument::reset()
{
    closeOutput();
    m_state = None;
    m_totalSize = -1;
    m_bytesSoFar = 0;
    m_piece.resize(0);
}

void HttpDocument::begin(QList<Header> headers, qint64 totalSize)
{
    m_headers = std::move(headers);
    m_totalSize = totalSize;
    m_bytesSoFar = 0;
    m_piece.resize(0);
}

bool HttpDocument::openOutput(QString *error)
{
    closeOutput();
    if (m_outputFileName.isEmpty())
        return true;
    auto file = std::make_unique<QFile>(m_outputFileName);
    // Unbuffered: every piece is one large write, a second copy through QFile's buffer
    // would only cost time.
    if (!file->open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered)) {
        *error = file->errorString();
        return false;
    }
    m_file = std::move(file);
    return true;
}

bool HttpDocument::takePiece(QIODevice *source, QString *error)
{
    const qint64 available = source->bytesAvailable();
    m_piece.resize(available);
    const qint64 got = source->read(m_piece.data(), available);
    // A failed read returns -1, and clamping it to 0 leaves an empty piece rather than a negative
    // size.
    m_piece.resize(qMax<qint64>(got, 0));
    m_bytesSoFar += m_piece.size();
    if (m_file && m_file->write(m_piece) != m_piece.size()) {
        *error = m_file->errorString();
        return false;
    }
    return true;
}

void HttpDocument::closeOutput()
{
    if (m_file) {
        m_file->close();
        m_file.reset();
    }
}
