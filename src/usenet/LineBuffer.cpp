#include "usenet/LineBuffer.h"

#include "components/Utf8Text.h"

void LineBuffer::clear()
{
    m_data.clear();
    m_start = 0;
    m_scanned = 0;
    m_skipping = false;
    m_dropped = 0;
}

void LineBuffer::append(QByteArrayView piece)
{
    if (piece.isEmpty())
        return;
    compact();
    m_data.append(piece);
}

std::optional<QString> LineBuffer::takeLine()
{
    for (;;) {
        const qsizetype searchFrom = m_start + m_scanned;
        const qsizetype lf = m_data.indexOf('\n', searchFrom);
        if (lf < 0) {
            m_scanned = m_data.size() - m_start;
            if (m_scanned > kMaxLineBytes) {
                // The line is already too long: its bytes are of no use, drop them now
                // and keep dropping until its end arrives.
                if (!m_skipping)
                    ++m_dropped;
                m_skipping = true;
                m_data.clear();
                m_start = 0;
                m_scanned = 0;
            }
            return std::nullopt;
        }

        qsizetype end = lf;
        if (end > m_start && m_data.at(end - 1) == '\r')
            --end;
        const qsizetype begin = m_start;
        m_start = lf + 1;
        m_scanned = 0;

        if (m_skipping) {
            m_skipping = false;
            continue;
        }
        if (end - begin > kMaxLineBytes) {
            ++m_dropped;
            continue;
        }
        return Utf8Text::decodeOrLatin1(QByteArrayView(m_data).sliced(begin, end - begin));
    }
}

void LineBuffer::compact()
{
    // Given-out bytes are removed only once they are at least half of the buffer, so each
    // byte is moved a bounded number of times.
    if (m_start > 0 && m_start * 2 >= m_data.size()) {
        m_data.remove(0, m_start);
        m_start = 0;
    }
}
