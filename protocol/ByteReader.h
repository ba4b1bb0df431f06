#pragma once
// The one way received bytes are read: every access is checked against the
// end of the view, and a byte beyond it reads as zero. A datagram's length
// fields can therefore never steer a read outside it.

#include <QByteArray>
#include <QByteArrayView>

namespace PacketProcess {

class ByteReader
{
public:
    explicit ByteReader(QByteArrayView bytes) : m_bytes(bytes) {}

    qsizetype size() const { return m_bytes.size(); }

    quint8 u8(qsizetype at) const { return at >= 0 && at < m_bytes.size() ? quint8(m_bytes[at]) : 0; }
    quint16 u16(qsizetype at, bool littleEndian) const
    {
        return littleEndian ? quint16(u8(at) | u8(at + 1) << 8) : quint16(u8(at) << 8 | u8(at + 1));
    }
    quint32 u32(qsizetype at, bool littleEndian) const
    {
        quint32 v = 0;
        for (int i = 0; i < 4; ++i)
            v |= quint32(u8(at + i)) << (littleEndian ? 8 * i : 8 * (3 - i));
        return v;
    }
    // Up to length bytes from at, cut at the end; at most the bytes there are.
    QByteArrayView slice(qsizetype at, quint64 length) const
    {
        if (at < 0 || at >= m_bytes.size())
            return {};
        const quint64 left = quint64(m_bytes.size() - at);
        return m_bytes.sliced(at, qsizetype(qMin(length, left)));
    }
    // Exactly count bytes from at, zero where they lie beyond the end.
    QByteArray fixed(qsizetype at, int count) const
    {
        QByteArray out(count, '\0');
        for (int i = 0; i < count; ++i)
            out[i] = char(u8(at + i));
        return out;
    }

private:
    QByteArrayView m_bytes;
};

// One attribute of a payload: its type, claimed length and where its value starts.
struct Attribute
{
    quint16 type = 0;
    quint32 length = 0;
    qsizetype value_at = 0;
};

// Walks an attribute list: a head is read while at least 6 bytes remain; an
// attribute that claims more than remains is the last one; the walk always
// moves forward and ends.
class AttributeWalk
{
public:
    AttributeWalk(const ByteReader& payload, bool littleEndian) : m_payload(payload), m_littleEndian(littleEndian) {}

    bool next(Attribute& attribute)
    {
        const qsizetype remaining = m_payload.size() - m_position;
        if (m_done || remaining < 6)
            return false;
        attribute.type = m_payload.u16(m_position, m_littleEndian);
        attribute.length = m_payload.u32(m_position + 2, m_littleEndian);
        attribute.value_at = m_position + 6;
        if (quint64(attribute.length) + 6 > quint64(remaining))
            m_done = true;
        else
            m_position += 6 + qsizetype(attribute.length);
        return true;
    }

    // The attribute's value as text bytes, cut at the payload's end.
    QByteArrayView value(const Attribute& attribute) const
    {
        return m_payload.slice(attribute.value_at, attribute.length);
    }
    // The byte at the value's start, whatever the length says; zero past the end.
    quint8 first_byte(const Attribute& attribute) const { return m_payload.u8(attribute.value_at); }
    QByteArray fixed(const Attribute& attribute, int count) const { return m_payload.fixed(attribute.value_at, count); }

private:
    const ByteReader& m_payload;
    bool m_littleEndian;
    qsizetype m_position = 0;
    bool m_done = false;
};

} // namespace PacketProcess
