// The request builders: every request the wizard broadcasts, byte for byte.
#include "protocol/PacketProcess.h"
#include "protocol/WindowSide.h"

#include "platform/Thread.h"

namespace PacketProcess {

namespace {
// Attribute type codes, as the 16-bit reading of their two wire bytes.
constexpr quint16 kAttrLoginID = 0x0003;
constexpr quint16 kAttrPassword = 0x0103;
constexpr quint16 kAttrSection = 0x0000;
constexpr quint16 kAttrHostName = 0x0102;
constexpr quint16 kAttrAddressMode = 0x0001;
constexpr quint16 kAttrAddress = 0x0201;
constexpr quint16 kAttrGateway = 0x0301;
constexpr quint16 kAttrNetmask = 0x0401;
constexpr quint16 kAttrDNS = 0x0601;
constexpr quint16 kAttrAccount = 0x0203;
constexpr quint16 kAttrNewPassword = 0x0303;
constexpr quint16 kAttrPhase = 0x000B;

// Writes a six-byte head, two bytes of type and four of length, and then the value. An empty value
// still gets its head, with length 0.
void appendAttribute(QByteArray& payload, quint16 type, QByteArrayView value)
{
    // The type goes out low byte first whatever LittleEndian says; only the length follows that
    // flag. 0x0103 becomes the bytes 03 01.
    payload.append(char(type & 0xFF));
    payload.append(char(type >> 8));
    const quint32 length = quint32(value.size());
    // A length of 5 goes out as 00 00 00 05, or as 05 00 00 00 when LittleEndian is true.
    for (int i = 0; i < 4; ++i)
        payload.append(char(length >> (LittleEndian ? 8 * i : 8 * (3 - i))));
    payload.append(value);
    platform::giveWay();
}

void appendByte(QByteArray& payload, quint16 type, quint8 value)
{
    // The view points at this local, which works because appendAttribute copies the byte into
    // payload before it returns.
    const char byte = char(value);
    appendAttribute(payload, type, QByteArrayView(&byte, 1));
}

// Header, scrambled payload and check bytes of a request to the chosen unit.
QByteArray scrambledRequest(quint8 cls, quint8 msg, const QByteArray& payload)
{
    QByteArray datagram;
    datagram.reserve(22 + payload.size());
    datagram.append(char(cls));
    datagram.append(char(msg));
    // Both fields have a fixed width, 6 and 8 bytes, even when unset. That puts the length at
    // offset 2 + 6 + 8 = 16 and the payload at 20, the offsets at which replies are read too.
    datagram.append(current_target.byte_mac());
    datagram.append(current_target.byte_key());
    // The full length, as the replies carry it, so a long payload is never
    // announced cut.
    const quint32 length = quint32(payload.size());
    // Low byte first in every case, unlike the attribute lengths: 300 goes out as 2C 01 00 00.
    for (int i = 0; i < 4; ++i)
        datagram.append(char(length >> (8 * i)));
    // Rotates by the same byte_key that the header carries and keeps the size, so the length
    // written above stays right. The check bytes cover the scrambled form, as unscrambledPayload
    // expects of replies.
    const QByteArray scrambled = pkt_encode(payload);
    datagram.append(scrambled);
    datagram.append(check_bytes(scrambled));
    return datagram;
}

// Every line end (CR LF, CR or LF) as CR LF.
QByteArray crlfLines(const QByteArray& text)
{
    QByteArray out;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\r' || c == '\n') {
            out.append("\r\n");
            // Skips the LF of a CR LF pair; taken as a line end of its own, it would add an empty
            // line.
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
                ++i;
        } else {
            out.append(c);
        }
    }
    return out;
}
} // namespace

QByteArray discovery_request()
{
    // Goes to no particular unit: the MAC, key and length stay zero, and so do the last two bytes,
    // which hold no digest here.
    QByteArray datagram(22, '\0');
    datagram[0] = 0x01;
    datagram[1] = 0x01;
    return datagram;
}

QByteArray info_request(const QString& id, const QString& pw)
{
    current_target.hdd_bays = 5;
    QByteArray payload;
    appendAttribute(payload, kAttrLoginID, id.toUtf8());
    appendAttribute(payload, kAttrPassword, pw.toUtf8());
    // Kept uncut for upgrade_request, and for m_process_info_resp, which copies them into the
    // record once the unit accepts the login.
    current_ID = id;
    current_PW = pw;
    const QByteArray datagram = scrambledRequest(0x02, 0x01, payload);
    current_target.req_ok = true;
    return datagram;
}

QByteArray conf_request(const QString& kind)
{
    // Uses the login stored by an accepted info reply, so that exchange has to come first.
    const QByteArray id = current_target.str_ID.bytes();
    QByteArray payload;
    appendAttribute(payload, kAttrLoginID, id);
    if (WindowSide* side = windowSide())
        side->append_LB1(QStringLiteral("ID:") + current_target.str_ID());
    appendAttribute(payload, kAttrPassword, current_target.str_PW.bytes());
    // Any other kind gives a request with just the two login attributes.
    if (kind == u"IP") {
        appendByte(payload, kAttrSection, 0x01);
        appendAttribute(payload, kAttrHostName, current_target.set_hostname.bytes());
        // A prefix test on the text that otherwise holds the address. With DHCP the host name is
        // still sent, but no address, gateway, netmask or DNS.
        if (current_target.set_IP.bytes().startsWith("DHCP")) {
            appendByte(payload, kAttrAddressMode, 0x01);
        } else {
            appendByte(payload, kAttrAddressMode, 0x00);
            // str_to_ip gives four bytes for any text, so an empty field is sent as four zeros and
            // not left out.
            appendAttribute(payload, kAttrAddress, str_to_ip(current_target.set_IP()));
            appendAttribute(payload, kAttrGateway, str_to_ip(current_target.set_gw()));
            appendAttribute(payload, kAttrNetmask, str_to_ip(current_target.set_mask()));
            appendAttribute(payload, kAttrDNS, crlfLines(current_target.set_dns.bytes()));
        }
    } else if (kind == u"SECURITY") {
        appendByte(payload, kAttrSection, 0x04);
        appendAttribute(payload, kAttrAccount, "admin");
        appendAttribute(payload, kAttrNewPassword, current_target.str_PW_change_to.bytes());
    }
    const QByteArray datagram = scrambledRequest(0x02, 0x03, payload);
    // Raised as soon as the request is built; m_process_conf_resp replaces it with the real
    // outcome.
    current_target.req_ok = true;
    return datagram;
}

QByteArray upgrade_request(int phase)
{
    QByteArray payload;
    appendAttribute(payload, kAttrLoginID, current_ID.toUtf8());
    appendAttribute(payload, kAttrPassword, current_PW.toUtf8());
    appendByte(payload, kAttrPhase, quint8(phase & 0xFF));
    const QByteArray datagram = scrambledRequest(0x05, 0x01, payload);
    // decode_upgrade reads no phase from the reply, so m_process_upgrade_resp relies on this value
    // to know which request was answered. It keeps the full int, while the wire carries only the
    // low 8 bits.
    upg_phase = phase;
    current_target.req_ok = true;
    return datagram;
}

} // namespace PacketProcess
