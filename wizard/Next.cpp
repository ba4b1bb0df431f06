// Next (End on the password page), the Return key of the password fields,
// and the address check of the network page.

#include "wizard/UnitList.h"
#include "wizard/Wizard.h"

#include "platform/Dialogs.h"
#include "platform/Thread.h"
#include "protocol/PacketProcess.h"
#include "shell/FW_Window.h"
#include "shell/Main.h"
#include "shell/Set_Window.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTreeWidget>

namespace {

constexpr int kDnsBytes = 64; // the unit record's DNS field

// Checks the network page and stores its settings, each address in its
// canonical form; false, with its message shown, at the first failed check.
bool takeNetworkPage(Main& w)
{
    auto& target = PacketProcess::current_target;
    // The field empties itself when it refuses a unit's host name; sent
    // empty, the section would wipe the unit's name. Unchanged, the page
    // sends no section at all.
    if (target.chg_net && w.Host_Field->text().isEmpty()) {
        platform::message(QStringLiteral("Please input the host name"));
        return false;
    }
    if (w.DHCP_BTN[0]->isChecked()) {
        const QString ip = wizard::canonicalAddress(w.IP_Field->text());
        if (ip.isEmpty()) {
            platform::message(QStringLiteral("Invalid IP address, please check"));
            return false;
        }
        const QString mask = wizard::canonicalAddress(w.MASK_field->text());
        if (mask.isEmpty()) {
            platform::message(QStringLiteral("Invalid Netmask, please check"));
            return false;
        }
        const QString gw = wizard::canonicalAddress(w.GW_Field->text());
        if (gw.isEmpty()) {
            platform::message(QStringLiteral("Invalid Gateway IP, please check"));
            return false;
        }
        // An empty field means no DNS server; otherwise every line is one
        // address, so an empty line is as wrong as a bad address.
        QStringList servers;
        const QString dnsText = w.DNS_Field->toPlainText();
        if (!dnsText.isEmpty()) {
            const QStringList lines = dnsText.split(QRegularExpression(QStringLiteral("\r\n|\r|\n")));
            for (const QString& line : lines) {
                const QString server = wizard::canonicalAddress(line);
                if (server.isEmpty()) {
                    platform::message(QStringLiteral("Invalid DNS Server, please check"));
                    return false;
                }
                servers << server;
                platform::giveWay();
            }
        }
        const QString dns = servers.join(QLatin1Char('\r'));
        if (dns.toUtf8().size() > kDnsBytes) {
            platform::message(QStringLiteral("Invalid DNS Server, please check"));
            return false;
        }
        target.set_set_IP(ip);
        target.set_set_mask(mask);
        target.set_set_gw(gw);
        target.set_set_dns(dns);
    } else {
        target.set_set_IP(QStringLiteral("DHCP"));
        target.set_set_mask(QString());
        target.set_set_gw(QString());
        target.set_set_dns(QString());
    }
    target.set_set_hostname(w.Host_Field->text());
    return true;
}

} // namespace

namespace wizard {

QString canonicalAddress(const QString& text)
{
    const QStringList pieces = text.split(QLatin1Char('.'), Qt::KeepEmptyParts);
    if (pieces.size() != 4)
        return QString();
    QStringList parts;
    for (const QString& piece : pieces) {
        if (piece.isEmpty())
            return QString();
        int value = 0;
        for (const QChar c : piece) {
            if (c < QLatin1Char('0') || c > QLatin1Char('9'))
                return QString();
            value = value * 10 + (c.unicode() - '0');
            if (value > 255) // also stops a long digit run before it can overflow
                return QString();
        }
        parts << QString::number(value);
    }
    return parts.join(QLatin1Char('.'));
}

bool runActive(const Main& w)
{
    return w.Exec_Thread->isRunning() || w.CFG_Thread->isRunning();
}

} // namespace wizard

bool Main::Check_IP(const QString& text)
{
    return !wizard::canonicalAddress(text).isEmpty();
}

void Main::NextBTN_Action()
{
    PRESS_NEXT();
}

bool Main::Pass_Field_KeyDown(const QString& key)
{
    if (key != QLatin1String("\r"))
        return false;
    PRESS_NEXT();
    return true;
}

bool Main::new_pass_field_KeyDown(const QString& key)
{
    return Pass_Field_KeyDown(key);
}

bool Main::cfm_pass_field1_KeyDown(const QString& key)
{
    return Pass_Field_KeyDown(key);
}

void Main::PRESS_NEXT()
{
    auto& target = PacketProcess::current_target;
    OutgoingDatagram datagram = wizard::broadcastDatagram({});
    Timer1->setPeriod(3000);

    switch (current_phase) {
    case 0: {
        const int row = wizard::unitlist::selectedRow(ListBox1);
        if (row < 0)
            return;
        target.set_byte_mac(PacketProcess::str_to_mac(wizard::unitlist::cell(ListBox1, row, wizard::unitlist::MAC)));
        target.set_str_IP(wizard::unitlist::cell(ListBox1, row, wizard::unitlist::IP));
        target.list_row = row;
        target.set_byte_key(PacketProcess::gen_key());
        target.req_ok = true;
        break;
    }
    case 1:
        if (Pass_Field->text().isEmpty()) {
            platform::message(QStringLiteral("Please input your password"));
            return;
        }
        datagram.data = PacketProcess::info_request(ID_Field->text(), Pass_Field->text());
        PacketProcess::waitfor = PacketProcess::kInfoReply;
        Timer1->setEnabled(true);
        Timer1->setMode(platform::Timer::Single);
        Timer1->reset();
        udps_Write(datagram);
        target.req_ok = false;
        control_buttons(0, 0, 1);
        break;
    case 2:
        if (!takeNetworkPage(*this))
            return;
        target.req_ok = true;
        control_buttons(1, 1, 1);
        break;
    case 5:
        // A second End while the run goes on would start nothing new but
        // would change what the worker reads; it is ignored.
        if (wizard::runActive(*this))
            return;
        target.req_ok = false;
        if (new_pass_field->text() != cfm_pass_field1->text()) {
            platform::message(QStringLiteral("Password mismatch!"));
            new_pass_field->clear();
            cfm_pass_field1->clear();
            return;
        }
        if (new_pass_field->text().isEmpty()) {
            target.set_str_PW_change_to(QString());
        } else {
            target.set_str_PW_change_to(new_pass_field->text());
            target.chg_pw = true;
        }
        target.req_ok = false;
        if (Upgrade_radio_btn[0]->isChecked()) {
            CFG_Thread->run();
            platform::shared<FW_Window>()->show();
        } else {
            Exec_Thread->run();
            platform::shared<Set_Window>()->show();
        }
        control_buttons(0, 0, 0);
        break;
    default:
        break;
    }

    if (current_phase == 6 || !target.req_ok)
        return;
    move_to_phase(current_phase == 2 ? 5 : current_phase + 1);
}
