#pragma once

#include <QString>

class Main;
struct OutgoingDatagram;
class QByteArray;

// What the wizard window's handlers share among themselves.
namespace wizard {

constexpr quint16 kRequestPort = 11000;
constexpr quint16 kReplyPort = 11001;

// A request to every unit: to 255.255.255.255, the units' port.
OutgoingDatagram broadcastDatagram(const QByteArray& data);

// The discovery sequence: empties and disables the unit list, broadcasts one
// discovery request through every interface and collects the answers for
// windowMs milliseconds.
void discover(Main& w, int windowMs);

// The dotted form without leading zeros of an address that Check_IP
// accepts; empty for any other text.
QString canonicalAddress(const QString& text);

// A configuration or firmware run is going on.
bool runActive(const Main& w);

// The password fields take at most 32 bytes and no line break or NUL, so a
// password is never sent cut.
void installPasswordRules(Main& w);

} // namespace wizard
