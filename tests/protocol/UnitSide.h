#pragma once
// The units' side of the wire, written apart from the module under test:
// attributes, scrambling by right rotation, and whole reply datagrams.

#include <QByteArray>
#include <QCryptographicHash>

namespace unit {

inline QByteArray le32(quint32 v)
{
    QByteArray b;
    for (int i = 0; i < 4; ++i)
        b.append(char(v >> (8 * i)));
    return b;
}

inline QByteArray attr(quint16 type, const QByteArray& value)
{
    return QByteArray(1, char(type & 0xFF)) + char(type >> 8) + le32(quint32(value.size())) + value;
}

inline QByteArray byteAttr(quint16 type, quint8 v)
{
    return attr(type, QByteArray(1, char(v)));
}

inline QByteArray scramble(const QByteArray& plain, const QByteArray& key)
{
    QByteArray out = plain;
    for (int i = 0; i < out.size(); ++i) {
        const quint8 b = quint8(out[i]);
        const int c = quint8(key[i % 8]) & 7;
        out[i] = char(c ? (b >> c | b << (8 - c)) : b);
    }
    return out;
}

inline QByteArray md5Tail(const QByteArray& payload)
{
    return QCryptographicHash::hash(payload, QCryptographicHash::Md5).right(2);
}

// A reply datagram: type bytes, the requester's address, length, payload
// as given (already scrambled where the kind is), check bytes.
inline QByteArray reply(quint8 cls, quint8 msg, const QByteArray& payload,
                        const QByteArray& requester = QByteArray::fromHex("C6336401"))
{
    return QByteArray(1, char(cls)) + char(msg) + requester + QByteArray(2, '\0') + QByteArray(8, '\0') +
           le32(quint32(payload.size())) + payload + md5Tail(payload);
}

// The body a handler receives: payload and check bytes.
inline QByteArray body(const QByteArray& payload)
{
    return payload + md5Tail(payload);
}

} // namespace unit
