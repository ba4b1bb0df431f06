#pragma once
// What each reply says, decoded from its payload alone; the handlers in
// PacketProcess.h act on these. Decoding reads only through ByteReader.

#include <QByteArrayView>
#include <QString>
#include <QStringList>

#include <optional>

namespace PacketProcess {

// Columns of the unit list.
enum UnitColumn {
    ColNo,
    ColHostName,
    ColIP,
    ColMAC,
    ColGateway,
    ColNetmask,
    ColBroadcast,
    ColDNS,
    ColLanPort,
    ColModel,
    ColFirmware,
    ColMode,
    ColIPValue,
    ColIndexValue,
    UnitColumnCount
};

struct DiscoverReply
{
    QString host_name, ip, mac, gateway, netmask, broadcast, dns, lan_port, model, firmware, mode;
    bool excluded_model = false; // any model occurrence named an excluded model
    QStringList macs;            // every MAC occurrence, in order, for the duplicate check

    // The 14 cells of the row at index row, after last_index was the last row added.
    QStringList cells(int row, int last_index) const;
};
DiscoverReply decode_discover(QByteArrayView payload, bool littleEndian);

struct InfoReply
{
    bool accepted = false;
    qint32 http_port = 80;
    qint32 https_port = 443;
    bool use_https = false;
    std::optional<bool> initialised; // set only when the reply carries 0x010B
};
InfoReply decode_info(QByteArrayView plain, bool littleEndian);

struct ConfReply
{
    int result = 0;
    bool authenticated = false;
    std::optional<QString> address; // set only when the reply carries 0x0201
};
ConfReply decode_conf(QByteArrayView plain, bool littleEndian);

struct UpgradeReply
{
    int result = 0;
    bool authenticated = false;
    int status = 0;
};
UpgradeReply decode_upgrade(QByteArrayView plain, bool littleEndian);

// "[Auth OK][r]" or "[Auth Fail][r]".
QString auth_log_line(bool authenticated, int result);

} // namespace PacketProcess
