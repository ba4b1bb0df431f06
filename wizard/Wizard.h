#pragma once

#include <QString>
#include <QtGlobal>

class Main;
struct OutgoingDatagram;
class QByteArray;

// What the wizard window's handlers share among themselves.
namespace wizard {

constexpr quint16 kRequestPort = 11000;
constexpr quint16 kReplyPort = 11001;

// What the network can make the wizard hold of the datagrams it reads on the
// reply port. Every LAN host can send there, so none of it is left to the
// sender.
constexpr qint64 kMaxReplyBytes = 8192;   // a unit's reply is a few hundred bytes; longer ones go unread
constexpr qsizetype kBacklogCount = 4096; // read and not yet handled
constexpr qint64 kBacklogBytes = 4 * 1024 * 1024;
// At the time-out, what the socket holds arrived in time: it is read up to
// the backlog's bound, within this time, before the time-out acts.
constexpr qint64 kTimeoutReadNs = 20'000'000;

// The datagrams read and not yet handled, with the most held at once since
// the window opened.
struct ReplyBacklog
{
    qsizetype count = 0;
    qint64 bytes = 0;
    qsizetype peakCount = 0;
    qint64 peakBytes = 0;
};
ReplyBacklog replyBacklog(Main& w);

// A request to every unit: to 255.255.255.255, the units' port.
OutgoingDatagram broadcastDatagram(const QByteArray& data);

// The computer had a network interface when the window opened; without one
// nothing is bound or sent.
bool hasInterface(const Main& w);

// Binds the reply port, unless it is bound already. When it cannot be bound
// (another program holds it), the end of the discovery window says so, and
// every later discovery tries again.
void bindReplyPort(Main& w);

// The discovery sequence: empties and disables the unit list, broadcasts
// one discovery request through every interface and collects the answers
// for windowMs milliseconds.
void discover(Main& w, int windowMs);

// Rescan and "Setup other device": the discovery sequence of 4000 ms, after
// another try at the reply port, which another program may have held until
// now.
void rediscover(Main& w);

// The dotted form without leading zeros of an address that Check_IP
// accepts; empty for any other text.
QString canonicalAddress(const QString& text);

// A configuration or firmware run is going on.
bool runActive(const Main& w);

// The password fields take at most 32 bytes and no line break or NUL, so a
// password is never sent cut.
void installPasswordRules(Main& w);

} // namespace wizard
