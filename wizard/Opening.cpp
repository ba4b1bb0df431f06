// The wizard window's opening and closing.

#include "wizard/UnitList.h"
#include "wizard/WindowSide.h"
#include "wizard/Wizard.h"

#include "ftp/FTPUploadSocket.h"
#include "platform/Dialogs.h"
#include "protocol/PacketProcess.h"
#include "shell/App.h"
#include "shell/Controls.h"
#include "shell/Main.h"
#include "shell/Quenda1.h"
#include "shell/Set_Window.h"

#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTreeWidget>

void Main::Event_Open()
{
    wizard::attachWindowSide(*this);

    VersionText->setText(QStringLiteral("Version: ") + App::shortVersion());
    VersionText->setToolTip(QStringLiteral("Build ") + App::buildDate().toString(QStringLiteral("yyyy-MM-dd")));
    App::setAutoQuit(true);

    for (QWidget* page : {PH2_Canvas, PH3_Canvas, PH4_Canvas, PH5_Canvas, PH6_Canvas, PH7_Canvas, PH8_Canvas})
        page->move(250, 90);
    PH9_Canvas->move(ListBox1->x(), ListBox1->y());

    PH3_Y_ORG = PH3_Text->y();
    PH6_Y_ORG = PH6_Text->y();
    PH7_Y_ORG = PH7_Text->y();
    Set_Window_PW_STR_Y_ORG = platform::shared<Set_Window>()->StaticText4->y();
    Title_Text->move(Title_Text->x() - 20, Title_Text->y());

    move_to_phase(0);

    for (QWidget* ball : {PH8_Ball, PH9_Ball})
        ball->move(PH4_Ball->x(), ball->y());
    for (QWidget* text : {PH8_Text, PH9_Text})
        text->move(PH4_Text->x(), text->y());

    wizard::unitlist::setUp(ListBox1);
    wizard::unitlist::setUpDisks(HDD_List);
    wizard::installPasswordRules(*this);

    if (PacketProcess::init(512) < 512) {
        platform::message(QStringLiteral("Packet processor init failed"));
        return;
    }
    PacketProcess::LittleEndian = true;

    // One sending socket per interface address, in the platform's order;
    // Wizard_IP names them in the same order.
    const QList<QHostAddress> addresses = platform::transport().interfaceAddresses();
    if (!addresses.isEmpty()) {
        // Bound before the sending sockets, so none of them can take its port.
        wizard::bindReplyPort(*this);
        for (const QHostAddress& address : addresses) {
            Wizard_IP << address.toString();
            auto socket = platform::transport().createSocket();
            socket->bind(address, 0);
            udps_array.push_back(std::move(socket));
            platform::giveWay();
        }
    }

    wizard::discover(*this, 3000);
}

void Main::Event_Close()
{
    if (FTP1) {
        FTP1->disconnectFromHost();
        FTP1->close();
    }
    platform::closeShared<Quenda1>();
    platform::closeShared<Set_Window>();
}
