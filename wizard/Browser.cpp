// The two "Start Browser" buttons.

#include "wizard/UnitList.h"
#include "wizard/Wizard.h"

#include "platform/Dialogs.h"
#include "protocol/PacketProcess.h"
#include "shell/Main.h"

#include <QUrl>

void Main::Browser_BTN_Action()
{
    const auto& target = PacketProcess::current_target;
    // set_IP holds "DHCP" (or nothing) when the unit was not given an
    // address; the page is then still at the address it had in the list.
    const QString given = wizard::canonicalAddress(target.set_IP());
    QString host = target.chg_net && !given.isEmpty() ? given : target.str_IP();
    QString url;
    if (target.use_https) {
        if (target.https_port != 443)
            host += QLatin1Char(':') + QString::number(target.https_port);
        url = QStringLiteral("https://") + host;
    } else {
        if (target.http_port != 80)
            host += QLatin1Char(':') + QString::number(target.http_port);
        url = QStringLiteral("http://") + host;
    }
    platform::openUrl(QUrl(url));
}

void Main::start_browser_1_Action()
{
    const QString address =
        wizard::unitlist::cell(ListBox1, wizard::unitlist::selectedRow(ListBox1), wizard::unitlist::IP);
    platform::message(QStringLiteral(
        "You may not be able to connect to the NAS system if these units are not in the same network segment."));
    platform::openUrl(QUrl(QStringLiteral("http://") + address));
}
