// Scrambling, check bytes and the address conversions.
#include "protocol/PacketProcess.h"

#include "platform/Thread.h"

#include <QCryptographicHash>
#include <QRandomGenerator>

namespace PacketProcess {

// Scrambles payload bytes with a per-unit key and converts addresses between text and bytes.
// Encoding rotates each byte right and decoding rotates it left by the same key byte, so one
// undoes the other only while current_target.byte_key stays the same. The check bytes are a
// separate digest; for scrambled bodies they are taken over the scrambled form, so they can be
// tested before decoding. The text parsers report no errors: malformed input gives zeros or
// wrapped numbers.
QByteArray gen_key()
{
    QByteArray key(8, '\0');
    for (int i = 0; i < 8; ++i)
        key[i] = char(QRandomGenerator::global()->bounded(8));
    return key;
}

quint8 rotate_r(quint8 b, int c)
{
    // Only the low three bits of the count matter, so 8 leaves the byte as it is. With b = 0x01
    // and c = 1 the low bit comes round to the top: 0x80.
    c &= 7;
    return c ? quint8(b >> c | b << (8 - c)) : b;
}

quint8 rotate_l(quint8 b, int c)
{
    c &= 7;
    return c ? quint8(b << c | b >> (8 - c)) : b;
}

namespace {
template <typename Rotate> QByteArray scramble(QByteArrayView payload, Rotate rotate)
{
    // The key is taken once: a pick of another unit mid-way must not mix keys.
    const QByteArray key = current_target.byte_key();
    QByteArray out(payload.size(), '\0');
    for (qsizetype i = 0; i < payload.size(); ++i) {
        out[i] = char(rotate(quint8(payload[i]), quint8(key[i % 8])));
        platform::giveWay();
    }
    return out;
}

// The number at the start of text in the given base; digits past 32 bits wrap.
quint32 leadingNumber(QStringView text, int base)
{
    quint32 v = 0;
    for (QChar ch : text) {
        const char16_t c = ch.unicode();
        int d = -1;
        if (c >= u'0' && c <= u'9')
            d = c - u'0';
        else if (base == 16 && c >= u'a' && c <= u'f')
            d = c - u'a' + 10;
        else if (base == 16 && c >= u'A' && c <= u'F')
            d = c - u'A' + 10;
        if (d < 0)
            break;
        // "1F" in base 16 gives 1, then 1 * 16 + 15 = 31. A text without a leading digit gives 0.
        v = v * quint32(base) + quint32(d);
    }
    return v;
}
} // namespace

QByteArray pkt_encode(QByteArrayView payload)
{
    return scramble(payload, rotate_r);
}

QByteArray pkt_decode(QByteArrayView payload)
{
    return scramble(payload, rotate_l);
}

QByteArray check_bytes(QByteArrayView payload)
{
    return QCryptographicHash::hash(payload, QCryptographicHash::Md5).right(2);
}

QByteArray str_to_ip(const QString& text)
{
    const QStringList parts = text.split(u'.');
    QByteArray out(4, '\0');
    // Missing parts stay 0 and each number keeps its low 8 bits: "10.0.300" gives 10, 0, 44, 0.
    for (int i = 0; i < 4 && i < parts.size(); ++i)
        out[i] = char(leadingNumber(parts[i], 10) & 0xFF);
    return out;
}

QByteArray str_to_mac(const QString& text)
{
    const QStringList parts = text.split(u'-');
    QByteArray out(6, '\0');
    for (int i = 0; i < 6 && i < parts.size(); ++i)
        out[i] = char(leadingNumber(parts[i], 16) & 0xFF);
    return out;
}

qint32 ip_to_value(const QString& text)
{
    const QStringList parts = text.split(u'.');
    quint32 v = 0;
    // The first part ends up in the top byte, so a first part of 128 to 255 makes the result
    // negative. Unlike in str_to_ip, a part above 255 carries into the one before it.
    for (int i = 0; i < 4; ++i)
        v = v * 256 + (i < parts.size() ? leadingNumber(parts[i], 10) : 0);
    return qint32(v);
}

QString ip_text(QByteArrayView four)
{
    QStringList parts;
    for (int i = 0; i < 4; ++i)
        parts << QString::number(i < four.size() ? quint8(four[i]) : 0);
    return parts.join(u'.');
}

QString mac_text(QByteArrayView six)
{
    QStringList parts;
    for (int i = 0; i < 6; ++i)
        parts << QStringLiteral("%1").arg(i < six.size() ? quint8(six[i]) : 0, 2, 16, QChar(u'0')).toUpper();
    return parts.join(u'-');
}

} // namespace PacketProcess
