// The wizard's opening, the discovery road and the unit list, driven through
// the real window on the in-memory network.

#include "WizardFixture.h"

#include "platform/Testing.h"
#include "platform/Thread.h"
#include "protocol/PacketProcess.h"
#include "shell/Controls.h"
#include "shell/Quenda1.h"
#include "shell/Set_Window.h"
#include "support/ThreadCpu.h"
#include "wizard/UnitList.h"
#include "wizard/Wizard.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRandomGenerator>
#include <QStyledItemDelegate>
#include <QTimer>

#include <chrono>


using namespace wizard_test;
using unitwire::UnitInfo;

namespace {

const QByteArray kDiscoveryRequest = QByteArray::fromHex("0101") + QByteArray(20, '\0');

UnitInfo unitAt(int i, const QString& ip)
{
    UnitInfo u;
    u.host = QStringLiteral("unit-%1").arg(i);
    u.ip = ip;
    u.mac = QByteArray::fromHex("02BB000000") + QByteArray(1, char(i));
    return u;
}

// A unit of a flood: distinct MACs past 65,536 units.
UnitInfo floodUnit(int i)
{
    UnitInfo u = unitAt(0, QStringLiteral("198.51.100.%1").arg(10 + i % 200));
    u.host = QStringLiteral("flood-%1").arg(i);
    u.mac = QByteArray::fromHex("02CC") + QByteArray(1, char(i >> 24)) + QByteArray(1, char(i >> 16)) +
            QByteArray(1, char(i >> 8)) + QByteArray(1, char(i));
    return u;
}

// The longest the window's thread worked without coming back to the event
// loop to run a 1 ms timer, in CPU time of that thread: what the wizard
// itself holds the window for, whoever else shares the machine's cores.
class StallWatch : public QObject
{
public:
    StallWatch()
    {
        connect(&m_timer, &QTimer::timeout, this, [this] {
            const qint64 now = threadCpuMs();
            longest = qMax(longest, now - m_last);
            m_last = now;
        });
        m_timer.start(1);
        m_last = threadCpuMs();
    }
    // Forgets what came before: the test's own delivery of a flood is no
    // stall of the wizard's.
    void restart()
    {
        longest = 0;
        m_last = threadCpuMs();
    }
    qint64 longest = 0;

private:
    QTimer m_timer;
    qint64 m_last = 0;
};

FakeUnit answering(const UnitInfo& info)
{
    FakeUnit u;
    u.info = info;
    return u;
}

} // namespace

class Discovery : public QObject
{
    Q_OBJECT

private slots:
    void opensOneSocketPerInterface();
    void opensWithoutInterfaces();
    void opensWithTheWindowSetUp();
    void listsEveryUnitOnceInArrivalOrder();
    void showsControlCharactersAsSpaces_data();
    void showsControlCharactersAsSpaces();
    void readsEveryPendingDatagram();
    void dropsWhatIsNotADiscoveryAnswer_data();
    void dropsWhatIsNotADiscoveryAnswer();
    void dropsAnswersAfterTheWindow();
    void handlesAnswersReceivedBeforeTheTimeout();
    void progressBarFillsAndStops();
    void nextNeedsAClickedRow();
    void doubleClickInTheListIsNext_data();
    void doubleClickInTheListIsNext();
    void sortsByAddressAsNumber_data();
    void sortsByAddressAsNumber();
    void sortsByArrivalPastNineHundred();
    void sortsOtherColumnsByText();
    void rescanStartsOver();
    void setupOtherDeviceStartsOver();
    void closingEndsTheWindowQuietly();
    void floodsStayBounded_data();
    void floodsStayBounded();
    void timeoutWaitsForTheBacklogInSlices_data();
    void timeoutWaitsForTheBacklogInSlices();
    void heldReplyPortIsSaidAndListenedAgain_data();
    void heldReplyPortIsSaidAndListenedAgain();
};

void Discovery::opensOneSocketPerInterface()
{
    WizardFixture f({QHostAddress(QStringLiteral("192.168.1.10")), QHostAddress(QStringLiteral("10.0.0.5"))});
    Main* w = f.open();
    QCOMPARE(w->Wizard_IP, (QStringList{QStringLiteral("192.168.1.10"), QStringLiteral("10.0.0.5")}));
    QCOMPARE(int(w->udps_array.size()), 2);
    QCOMPARE(w->udps_array[0]->localAddress(), QHostAddress(QStringLiteral("192.168.1.10")));
    QCOMPARE(w->udps_array[1]->localAddress(), QHostAddress(QStringLiteral("10.0.0.5")));
    QCOMPARE(f.transport.boundSocketCount(11001), 1);
    QCOMPARE(w->UDPR->localAddress(), QHostAddress(QHostAddress::AnyIPv4));

    // The first request leaves once through each interface, in their order.
    QCOMPARE(f.transport.sent.size(), 2);
    for (int i = 0; i < 2; ++i) {
        const auto& s = f.transport.sent[i];
        QCOMPARE(s.from, QHostAddress(w->Wizard_IP[i]));
        QCOMPARE(s.to, QHostAddress(QHostAddress::Broadcast));
        QCOMPARE(s.toPort, quint16(11000));
        QCOMPARE(s.data, kDiscoveryRequest);
    }
    QCOMPARE(PacketProcess::waitfor, quint16(0x0201));
    QVERIFY(w->Timer1->isCounting());
    QCOMPARE(w->Timer1->period(), 3000);
    QVERIFY(!w->ListBox1->isEnabled());
    QVERIFY(!w->ReloadBTN->isEnabled());
    QVERIFY(!w->NextBTN->isEnabled());
    QVERIFY(w->EndBTN->isEnabled());
}

void Discovery::opensWithoutInterfaces()
{
    WizardFixture f(QList<QHostAddress>{});
    Main* w = f.open();
    QVERIFY(w->Wizard_IP.isEmpty());
    QVERIFY(w->udps_array.empty());
    QCOMPARE(f.transport.boundSocketCount(11001), 0);
    QVERIFY(WizardFixture::discoveryEnded(w));
    QVERIFY(f.transport.sent.isEmpty());
    QCOMPARE(w->ListBox1->topLevelItemCount(), 0);
    QVERIFY(w->ReloadBTN->isEnabled());
    QVERIFY(!w->NextBTN->isEnabled());
    QCOMPARE(PacketProcess::waitfor, quint16(0xFFFF));
    QVERIFY(f.dialogs.isEmpty());
}

void Discovery::opensWithTheWindowSetUp()
{
    WizardFixture f;
    Main* w = f.open();
    QCOMPARE(w->PH3_Y_ORG, 180);
    QCOMPARE(w->PH6_Y_ORG, 473);
    QCOMPARE(w->PH7_Y_ORG, 528);
    QCOMPARE(w->Set_Window_PW_STR_Y_ORG, 134);
    QCOMPARE(w->Title_Text->x(), 209);
    QCOMPARE(w->current_phase, 0);
    QVERIFY(w->VersionText->text().startsWith(QStringLiteral("Version: ")));
    QVERIFY(w->VersionText->toolTip().contains(QRegularExpression(QStringLiteral("^Build \\d{4}-\\d\\d-\\d\\d$"))));
    QVERIFY(platform::findShared<Set_Window>());
    QVERIFY(platform::findShared<Set_Window>()->isHidden());
    for (QWidget* page : {w->PH2_Canvas, w->PH3_Canvas, w->PH6_Canvas, w->PH7_Canvas})
        QCOMPARE(page->pos(), QPoint(250, 90));

    QTreeWidget* list = w->ListBox1;
    QCOMPARE(list->columnCount(), 14);
    QVERIFY(!list->isHeaderHidden());
    const QStringList headings{"No",
                               "Host Name",
                               "IP",
                               "MAC",
                               "Gateway",
                               "Netmask",
                               "Broadcast Address",
                               "DNS",
                               "LAN Port",
                               "Model Name",
                               "Firmware Version",
                               "Mode",
                               "IP Value",
                               "Index Value"};
    for (int c = 0; c < 14; ++c)
        QCOMPARE(list->headerItem()->text(c), headings[c]);
    const int widths[] = {30, 90, 90, 120, 90, 90, 115, 90, 90, 95, 130, 90};
    for (int c = 0; c < 12; ++c)
        QCOMPARE(list->columnWidth(c), widths[c]);
    QVERIFY(list->isColumnHidden(12));
    QVERIFY(list->isColumnHidden(13));
    QCOMPARE(list->header()->sectionResizeMode(10), QHeaderView::Interactive);
    QCOMPARE(list->selectionMode(), QAbstractItemView::SingleSelection);

    QCOMPARE(w->HDD_List->columnCount(), 5);
    QCOMPARE(w->HDD_List->headerItem()->text(1), QStringLiteral("Capacity"));
}

void Discovery::listsEveryUnitOnceInArrivalOrder()
{
    WizardFixture f;
    FakeUnit twice = answering(unitAt(1, QStringLiteral("198.51.100.21")));
    twice.discoveryCopies = 2;
    FakeUnit other = answering(unitAt(2, QStringLiteral("198.51.100.22")));
    other.info.mode = 1;
    other.info.lan = "eth1";
    other.info.dns = "198.51.100.53";
    f.lan.units = {twice, other};
    Main* w = f.openAndDiscover();

    QCOMPARE(WizardFixture::column(w, 0), (QStringList{"1", "2"}));
    QCOMPARE(WizardFixture::column(w, 2), (QStringList{"198.51.100.21", "198.51.100.22"}));
    QCOMPARE(WizardFixture::column(w, 13), (QStringList{"100", "101"}));
    QTreeWidgetItem* row = w->ListBox1->topLevelItem(0);
    const QStringList expected{"1",
                               "unit-1",
                               "198.51.100.21",
                               "02-BB-00-00-00-01",
                               "198.51.100.254",
                               "255.255.255.0",
                               "198.51.100.255",
                               "198.51.100.53,198.51.100.54",
                               "LAN1",
                               "QN-4200",
                               "2.1.7",
                               "FixedIP",
                               QString::number(qint32(0xC6336415u)),
                               "100"};
    for (int c = 0; c < 14; ++c)
        QCOMPARE(row->text(c), expected[c]);
    QCOMPARE(w->ListBox1->topLevelItem(1)->text(11), QStringLiteral("DHCP"));
    QCOMPARE(w->ListBox1->topLevelItem(1)->text(8), QStringLiteral("LAN2"));
    QCOMPARE(w->ListBox1->topLevelItem(0)->textAlignment(2), int(Qt::AlignCenter));

    QVERIFY(w->ListBox1->isEnabled());
    QVERIFY(w->ReloadBTN->isEnabled());
    QVERIFY(!w->NextBTN->isEnabled());
    QVERIFY(!w->start_browser_1->isEnabled());
    QVERIFY(w->PgBar->isHidden());
}

void Discovery::showsControlCharactersAsSpaces_data()
{
    QTest::addColumn<int>("column");
    QTest::addColumn<QByteArray>("sent"); // as the unit sends it, UTF-8
    QTest::addColumn<QString>("shown");
    QTest::newRow("LF") << 1 << QByteArray("nas\none") << QStringLiteral("nas one");
    QTest::newRow("CR LF") << 1 << QByteArray("nas\r\none") << QStringLiteral("nas  one");
    QTest::newRow("TAB, VT, FF") << 1 << QByteArray("a\tb\vc\fd") << QStringLiteral("a b c d");
    QTest::newRow("NUL") << 1 << QByteArray("nas\0one", 7) << QStringLiteral("nas one");
    QTest::newRow("DEL") << 1 << QByteArray("nas\x7Fone") << QStringLiteral("nas one");
    QTest::newRow("NEL") << 1 << QByteArray("nas\xC2\x85one") << QStringLiteral("nas one");
    QTest::newRow("line separator") << 1 << QByteArray("nas\xE2\x80\xA8one") << QStringLiteral("nas one");
    QTest::newRow("paragraph separator") << 1 << QByteArray("nas\xE2\x80\xA9one") << QStringLiteral("nas one");
    QTest::newRow("LF in the firmware version") << 10 << QByteArray("2.1\n7") << QStringLiteral("2.1 7");
}

void Discovery::showsControlCharactersAsSpaces()
{
    QFETCH(int, column);
    QFETCH(QByteArray, sent);
    QFETCH(QString, shown);
    WizardFixture f;
    UnitInfo odd = unitAt(2, QStringLiteral("198.51.100.22"));
    if (column == 1)
        odd.host = QString::fromUtf8(sent);
    else
        odd.firmware = sent;
    f.lan.units = {answering(unitAt(1, QStringLiteral("198.51.100.21"))), answering(odd)};
    Main* w = f.openAndDiscover();
    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w));
    QTreeWidget* list = w->ListBox1;
    QCOMPARE(list->topLevelItemCount(), 2);

    // The cell keeps the text as received: the pages take it from there.
    QCOMPARE(list->topLevelItem(1)->text(column), QString::fromUtf8(sent));
    // One line, so the row is as tall as a plain one.
    QCOMPARE(list->visualItemRect(list->topLevelItem(1)).height(),
             list->visualItemRect(list->topLevelItem(0)).height());
    const QModelIndex cell = list->model()->index(1, column);
    auto* delegate = qobject_cast<QStyledItemDelegate*>(list->itemDelegateForIndex(cell));
    QVERIFY(delegate);
    QCOMPARE(delegate->displayText(cell.data(), QLocale()), shown);
}

void Discovery::readsEveryPendingDatagram()
{
    // Five answers queued before the socket's one event: all are listed.
    WizardFixture f;
    Main* w = f.open();
    for (int i = 0; i < 5; ++i)
        f.transport.deliver(unitwire::discoveryReply(unitAt(i, QStringLiteral("198.51.100.%1").arg(30 + i)),
                                                     QStringLiteral("198.51.100.1")),
                            11001);
    QTRY_COMPARE(w->ListBox1->topLevelItemCount(), 5);
    QCOMPARE(WizardFixture::column(w, 1), (QStringList{"unit-0", "unit-1", "unit-2", "unit-3", "unit-4"}));
}

void Discovery::dropsWhatIsNotADiscoveryAnswer_data()
{
    QTest::addColumn<QByteArray>("datagram");
    const UnitInfo u = unitAt(7, QStringLiteral("198.51.100.27"));
    const QString me = QStringLiteral("198.51.100.1");
    QByteArray badCheck = unitwire::discoveryReply(u, me);
    badCheck[badCheck.size() - 1] = char(badCheck.at(badCheck.size() - 1) ^ 0x01);
    QByteArray excluded;
    {
        UnitInfo x = u;
        x.model = "VXR3978";
        excluded = unitwire::discoveryReply(x, me);
    }
    QTest::newRow("check bytes one bit off") << badCheck;
    QTest::newRow("another computer's request") << unitwire::discoveryReply(u, QStringLiteral("198.51.100.99"));
    QTest::newRow("a login reply") << unitwire::reply(0x02, 0x02, me, unitwire::discoveryPayload(u));
    QTest::newRow("shorter than it claims") << unitwire::discoveryReply(u, me).left(40);
    QTest::newRow("an excluded model") << excluded;
}

void Discovery::dropsWhatIsNotADiscoveryAnswer()
{
    QFETCH(QByteArray, datagram);
    WizardFixture f;
    Main* w = f.open();
    f.transport.deliver(datagram, 11001);
    // A good answer after it shows that the bad one was looked at first.
    f.transport.deliver(
        unitwire::discoveryReply(unitAt(8, QStringLiteral("198.51.100.28")), QStringLiteral("198.51.100.1")), 11001);
    QVERIFY(WizardFixture::discoveryEnded(w));
    QCOMPARE(WizardFixture::column(w, 1), QStringList{QStringLiteral("unit-8")});
    QVERIFY(f.dialogs.isEmpty());
}

void Discovery::dropsAnswersAfterTheWindow()
{
    WizardFixture f;
    Main* w = f.openAndDiscover();
    f.transport.deliver(
        unitwire::discoveryReply(unitAt(1, QStringLiteral("198.51.100.21")), QStringLiteral("198.51.100.1")), 11001);
    QVERIFY(repliesDrained(w));
    QCOMPARE(w->ListBox1->topLevelItemCount(), 0);
    QCOMPARE(PacketProcess::waitfor, quint16(0xFFFF));
}

void Discovery::handlesAnswersReceivedBeforeTheTimeout()
{
    // The time-out's event comes before the socket's: the answer that was
    // already there is listed all the same.
    WizardFixture f;
    Main* w = f.open();
    f.transport.deliver(
        unitwire::discoveryReply(unitAt(1, QStringLiteral("198.51.100.21")), QStringLiteral("198.51.100.1")), 11001);
    w->Timer1->setMode(platform::Timer::Off); // as a single-shot that fires leaves it
    w->Timer1_Action();
    // Handled in slices: on a busy machine the rest comes from the event loop.
    QVERIFY(WizardFixture::discoveryEnded(w));
    QCOMPARE(w->ListBox1->topLevelItemCount(), 1);
    QCOMPARE(PacketProcess::waitfor, quint16(0xFFFF));
}

void Discovery::progressBarFillsAndStops()
{
    WizardFixture f;
    Main* w = f.open();
    QVERIFY(w->pg_thread->isRunning());
    QVERIFY(w->PgBar->isVisible() || !w->isVisible());
    QList<int> values;
    connect(w->PgBar, &QProgressBar::valueChanged, w, [&values](int v) { values << v; });
    QVERIFY(WizardFixture::discoveryEnded(w));
    QVERIFY(!w->pg_thread->isRunning());
    QVERIFY(w->PgBar->isHidden());
    QVERIFY(!values.isEmpty());
    QVERIFY(values.last() <= 100);
    for (int i = 1; i < values.size(); ++i)
        QCOMPARE(values[i] - values[i - 1], 10);
}

void Discovery::nextNeedsAClickedRow()
{
    WizardFixture f;
    f.lan.units = {answering(unitAt(1, QStringLiteral("198.51.100.21"))),
                   answering(unitAt(2, QStringLiteral("198.51.100.22")))};
    Main* w = f.openAndDiscover();
    w->show();

    // A double-click beside the rows with nothing chosen changes nothing.
    QTest::mouseDClick(w->ListBox1->viewport(), Qt::LeftButton, {}, QPoint(10, w->ListBox1->viewport()->height() - 5));
    w->PRESS_NEXT();
    QCOMPARE(w->current_phase, 0);
    QVERIFY(PacketProcess::current_target.str_IP().isEmpty());
    QVERIFY(PacketProcess::current_target.byte_mac() == QByteArray(6, '\0'));

    // Choosing with the keyboard alone leaves Next disabled.
    w->ListBox1->setFocus();
    QTest::keyClick(w->ListBox1, Qt::Key_Down);
    QVERIFY(!w->NextBTN->isEnabled());
    QVERIFY(!w->start_browser_1->isEnabled());

    WizardFixture::clickRow(w, 1);
    QVERIFY(w->NextBTN->isEnabled());
    QVERIFY(w->start_browser_1->isEnabled());
    // A click on the empty area below the rows, or a control-click on the
    // chosen row, keeps the chosen row.
    QTest::mouseClick(w->ListBox1->viewport(), Qt::LeftButton, {}, QPoint(10, w->ListBox1->viewport()->height() - 5));
    QCOMPARE(w->ListBox1->selectedItems().size(), 1);
    const QRect r = w->ListBox1->visualItemRect(w->ListBox1->topLevelItem(1));
    QTest::mouseClick(w->ListBox1->viewport(), Qt::LeftButton, Qt::ControlModifier, QPoint(15, r.center().y()));
    QCOMPARE(w->ListBox1->selectedItems().size(), 1);
    w->NextBTN->click();
    QCOMPARE(w->current_phase, 1);
    QCOMPARE(PacketProcess::current_target.str_IP(), QStringLiteral("198.51.100.22"));
}

void Discovery::doubleClickInTheListIsNext_data()
{
    QTest::addColumn<int>("clicked"); // the row clicked first, -1 for none
    QTest::addColumn<bool>("onRow");  // on row 1, else below the rows
    QTest::addColumn<bool>("rescan"); // during a Rescan's window, the list disabled
    QTest::addColumn<QString>("chosen");
    QTest::newRow("on a row") << -1 << true << false << QStringLiteral("198.51.100.22");
    QTest::newRow("on another row than the chosen one") << 0 << true << false << QStringLiteral("198.51.100.22");
    QTest::newRow("below the rows, a row chosen") << 0 << false << false << QStringLiteral("198.51.100.21");
    QTest::newRow("below the rows, none chosen") << -1 << false << false << QString();
    QTest::newRow("the disabled list during a Rescan") << 0 << false << true << QString();
}

void Discovery::doubleClickInTheListIsNext()
{
    QFETCH(int, clicked);
    QFETCH(bool, onRow);
    QFETCH(bool, rescan);
    QFETCH(QString, chosen);
    WizardFixture f;
    f.lan.units = {answering(unitAt(1, QStringLiteral("198.51.100.21"))),
                   answering(unitAt(2, QStringLiteral("198.51.100.22")))};
    Main* w = f.openAndDiscover();
    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w));
    if (clicked >= 0) {
        WizardFixture::clickRow(w, clicked);
        QTest::qWait(QApplication::doubleClickInterval() + 20); // a click, then a double-click
    }
    if (rescan) {
        platform::testing::setTimeScale(1.0); // a window long enough to click in; the fixture resets it
        w->ReloadBTN->click();
        QVERIFY(!w->ListBox1->isEnabled());
    }
    f.transport.sent.clear();

    QWidget* rows = w->ListBox1->viewport();
    const QRect r = w->ListBox1->visualItemRect(w->ListBox1->topLevelItem(1));
    const QPoint at = onRow ? QPoint(15, r.center().y()) : QPoint(10, rows->height() - 5);
    // A double-click as the user makes it: a click, then the second press,
    // which QTest sends as the double-click event alone.
    QTest::mouseClick(rows, Qt::LeftButton, {}, at);
    QTest::mouseDClick(rows, Qt::LeftButton, {}, at);

    // Next once: on the login page with the row, no second Next there
    // (which would ask for the password); with no row, nothing at all.
    QCOMPARE(w->current_phase, chosen.isEmpty() ? 0 : 1);
    QCOMPARE(PacketProcess::current_target.str_IP(), chosen);
    QVERIFY(f.dialogs.isEmpty());
    QVERIFY(f.transport.sent.isEmpty());
    if (!chosen.isEmpty())
        QCOMPARE(w->ListBox1->selectedItems().value(0)->text(2), chosen);
    if (rescan)
        QCOMPARE(w->Timer1->period(), 4000); // Next would have set 3000 mid-window
}

void Discovery::sortsByAddressAsNumber_data()
{
    QTest::addColumn<QStringList>("addresses");
    QTest::addColumn<QStringList>("ascending");
    QTest::newRow("one network") << QStringList{"192.168.1.10", "192.168.1.2", "192.168.1.100"}
                                 << QStringList{"192.168.1.2", "192.168.1.10", "192.168.1.100"};
    QTest::newRow("private networks mixed")
        << QStringList{"192.168.0.7", "10.0.0.20", "172.16.5.1", "10.0.0.3", "172.31.0.9"}
        << QStringList{"10.0.0.3", "10.0.0.20", "172.16.5.1", "172.31.0.9", "192.168.0.7"};
    QTest::newRow("both halves of the space")
        << QStringList{"255.255.255.255", "0.0.0.1", "128.0.0.0", "127.255.255.255"}
        << QStringList{"0.0.0.1", "127.255.255.255", "128.0.0.0", "255.255.255.255"};
}

void Discovery::sortsByAddressAsNumber()
{
    QFETCH(QStringList, addresses);
    QFETCH(QStringList, ascending);
    WizardFixture f;
    for (int i = 0; i < addresses.size(); ++i)
        f.lan.units << answering(unitAt(i, addresses[i]));
    Main* w = f.openAndDiscover();
    QHeaderView* header = w->ListBox1->header();

    emit header->sectionClicked(2);
    QCOMPARE(header->sortIndicatorSection(), 2);
    QCOMPARE(header->sortIndicatorOrder(), Qt::AscendingOrder);
    QCOMPARE(WizardFixture::column(w, 2), ascending);

    emit header->sectionClicked(2);
    QCOMPARE(header->sortIndicatorOrder(), Qt::DescendingOrder);
    QStringList descending = ascending;
    std::reverse(descending.begin(), descending.end());
    QCOMPARE(WizardFixture::column(w, 2), descending);
}

void Discovery::sortsByArrivalPastNineHundred()
{
    QList<QByteArray> burst;
    for (int i = 0; i < 1000; ++i) {
        UnitInfo u = unitAt(0, QStringLiteral("10.%1.%2.1").arg(i / 250).arg(i % 250));
        u.host = QStringLiteral("h%1").arg(999 - i, 3, 10, QLatin1Char('0'));
        u.mac = QByteArray::fromHex("02CC0000") + unitwire::le16(quint16(i));
        burst << unitwire::discoveryReply(u, QStringLiteral("198.51.100.1"));
    }
    WizardFixture f;
    Main* w = f.openAndDiscover();
    // 1,000 answers in one burst, read within the window: every one is listed.
    wizard::discover(*w, 3'000'000);
    for (const QByteArray& answer : burst)
        f.transport.deliver(answer, 11001);
    QVERIFY(repliesDrained(w));
    w->Timer1->setMode(platform::Timer::Off); // as a single-shot that fires leaves it
    w->Timer1_Action();
    QVERIFY(WizardFixture::discoveryEnded(w));
    QCOMPARE(w->ListBox1->topLevelItemCount(), 1000);

    QHeaderView* header = w->ListBox1->header();
    emit header->sectionClicked(1); // by host name: the reverse of arrival
    QCOMPARE(w->ListBox1->topLevelItem(0)->text(0), QStringLiteral("1000"));
    emit header->sectionClicked(0);
    QCOMPARE(header->sortIndicatorOrder(), Qt::AscendingOrder);
    const QStringList numbers = WizardFixture::column(w, 0);
    for (int i = 0; i < 1000; ++i)
        QCOMPARE(numbers[i], QString::number(i + 1));
    emit header->sectionClicked(0);
    QCOMPARE(w->ListBox1->topLevelItem(0)->text(0), QStringLiteral("1000"));
    QCOMPARE(w->ListBox1->topLevelItem(999)->text(0), QStringLiteral("1"));
}

void Discovery::sortsOtherColumnsByText()
{
    WizardFixture f;
    UnitInfo b = unitAt(1, QStringLiteral("198.51.100.21"));
    b.host = QStringLiteral("beta");
    UnitInfo a = unitAt(2, QStringLiteral("198.51.100.22"));
    a.host = QStringLiteral("alpha");
    f.lan.units = {answering(b), answering(a)};
    Main* w = f.openAndDiscover();
    emit w->ListBox1->header()->sectionClicked(1);
    QCOMPARE(WizardFixture::column(w, 1), (QStringList{"alpha", "beta"}));
}

void Discovery::rescanStartsOver()
{
    WizardFixture f;
    f.lan.units = {answering(unitAt(1, QStringLiteral("198.51.100.21")))};
    Main* w = f.openAndDiscover();
    WizardFixture::clickRow(w, 0);
    f.lan.units = {answering(unitAt(2, QStringLiteral("198.51.100.22"))),
                   answering(unitAt(3, QStringLiteral("198.51.100.23")))};
    f.transport.sent.clear();

    w->ReloadBTN->click();
    QCOMPARE(w->ListBox1->topLevelItemCount(), 0);
    QVERIFY(!w->ListBox1->isEnabled());
    QVERIFY(!w->ReloadBTN->isEnabled());
    QVERIFY(!w->NextBTN->isEnabled());
    QVERIFY(!w->start_browser_1->isEnabled());
    QCOMPARE(w->Timer1->period(), 4000);
    QCOMPARE(f.transport.sent.size(), 1);
    QVERIFY(WizardFixture::discoveryEnded(w));
    QCOMPARE(WizardFixture::column(w, 1), (QStringList{"unit-2", "unit-3"}));
    QCOMPARE(WizardFixture::column(w, 13), (QStringList{"100", "101"}));
    QVERIFY(!w->NextBTN->isEnabled());
    QCOMPARE(w->current_phase, 0);
}

void Discovery::setupOtherDeviceStartsOver()
{
    WizardFixture f;
    f.lan.units = {answering(unitAt(1, QStringLiteral("198.51.100.21")))};
    Main* w = f.openAndDiscover();
    WizardFixture::chooseUnit(w, 0);
    w->Pass_Field->setText(QStringLiteral("typed"));
    PacketProcess::current_target.hdd_bays = 5;
    w->move_to_phase(6);

    w->Setup_other_BTN->click();
    QCOMPARE(w->current_phase, 0);
    QCOMPARE(int(PacketProcess::current_target.hdd_bays), 0);
    QVERIFY(w->Pass_Field->text().isEmpty());
    QVERIFY(PacketProcess::current_target.str_IP().isEmpty());
    QCOMPARE(w->ListBox1->topLevelItemCount(), 0);
    QVERIFY(!w->ListBox1->isEnabled());
    QCOMPARE(w->Timer1->period(), 4000);
    QVERIFY(w->ReloadBTN->isVisible() || !w->isVisible());
    QVERIFY(WizardFixture::discoveryEnded(w));
    QCOMPARE(w->ListBox1->topLevelItemCount(), 1);
}

void Discovery::closingEndsTheWindowQuietly()
{
    WizardFixture f;
    Main* w = f.open();
    QVERIFY(w->pg_thread->isRunning());
    QPointer<Main> alive(w);
    w->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!alive);
    QVERIFY(!platform::findShared<Main>());
    QVERIFY(!platform::findShared<Set_Window>());
    QVERIFY(!platform::findShared<Quenda1>()); // not created again
    // An answer that arrives now reaches no one.
    f.transport.deliver(
        unitwire::discoveryReply(unitAt(1, QStringLiteral("198.51.100.21")), QStringLiteral("198.51.100.1")), 11001);
    QTest::qWait(50);
    QVERIFY(f.dialogs.isEmpty());
}

void Discovery::floodsStayBounded_data()
{
    // How many datagrams arrive, what they are, whether a reply is awaited
    // meanwhile, and the rows the list ends with.
    QTest::addColumn<QString>("shape");
    QTest::addColumn<int>("count");
    QTest::addColumn<bool>("awaited");
    QTest::addColumn<int>("rows");
    QTest::newRow("maximum-size valid replies") << "largest" << 200000 << true << 1;
    QTest::newRow("junk") << "junk" << 1000000 << true << 1;
    QTest::newRow("distinct units, one burst") << "distinct" << 30000 << true << -1;
    QTest::newRow("distinct units past the cap") << "waves" << 3 * 2000 << true << wizard::unitlist::kMaxRows;
    QTest::newRow("while nothing is awaited") << "junk" << 1000000 << false << 0;
    QTest::newRow("valid replies while nothing is awaited") << "distinct" << 30000 << false << 0;
}

void Discovery::floodsStayBounded()
{
    QFETCH(QString, shape);
    QFETCH(int, count);
    QFETCH(bool, awaited);
    QFETCH(int, rows);
    const QString me = QStringLiteral("198.51.100.1");
    const UnitInfo real = unitAt(250, QStringLiteral("198.51.100.250"));
    WizardFixture f;
    Main* w = f.openAndDiscover();
    if (awaited)
        wizard::discover(*w, 3'000'000); // long enough for any flood here

    QList<QByteArray> flood;
    if (shape == "largest") {
        UnitInfo big = unitAt(1, QStringLiteral("198.51.100.21"));
        big.host = QString(65000, QLatin1Char('h'));
        flood << unitwire::discoveryReply(big, me);
        flood.first().append(QByteArray(65507 - flood.first().size(), '\0'));
        QVERIFY(flood.first().size() > wizard::kMaxReplyBytes);
    } else if (shape == "junk") {
        for (int i = 0; i < 64; ++i) {
            QByteArray junk(1000, Qt::Uninitialized);
            for (char& c : junk)
                c = char(QRandomGenerator::global()->bounded(256));
            flood << junk;
        }
    } else {
        for (int i = 0; i < count; ++i)
            flood << unitwire::discoveryReply(floodUnit(i), me);
    }
    const auto deliver = [&](int from, int to) {
        for (int i = from; i < to; ++i)
            f.transport.deliver(flood[i % flood.size()], 11001);
    };

    StallWatch stalls;
    if (shape == "waves" || shape == "distinct") {
        // The real unit answers first; the flood comes after it.
        f.transport.deliver(unitwire::discoveryReply(real, me), 11001);
        QVERIFY(repliesDrained(w));
        for (int wave = 0; wave < (shape == "waves" ? 3 : 1); ++wave) {
            deliver(wave * (count / 3), shape == "waves" ? (wave + 1) * (count / 3) : count);
            stalls.restart();
            QVERIFY(repliesDrained(w));
        }
    } else {
        // The real unit answers in the middle of the flood.
        deliver(0, count / 2);
        f.transport.deliver(unitwire::discoveryReply(real, me), 11001);
        deliver(count / 2, count);
        stalls.restart();
        QVERIFY(repliesDrained(w));
    }

    const wizard::ReplyBacklog held = wizard::replyBacklog(*w);
    QVERIFY2(held.peakCount <= wizard::kBacklogCount, qPrintable(QString::number(held.peakCount)));
    QVERIFY2(held.peakBytes <= wizard::kBacklogBytes, qPrintable(QString::number(held.peakBytes)));
    if (!awaited)
        QCOMPARE(held.peakCount, 0); // read and dropped at once
    // Reading and handling go in slices of a few milliseconds: a turn that
    // works ten times as long has read or handled without a bound.
    QVERIFY2(stalls.longest < 100, qPrintable(QString::number(stalls.longest)));
    const int listed = w->ListBox1->topLevelItemCount();
    if (rows >= 0)
        QCOMPARE(listed, rows);
    QVERIFY(listed <= wizard::unitlist::kMaxRows);
    if (awaited)
        QCOMPARE(w->ListBox1->topLevelItem(0)->text(1), real.host);
    QVERIFY(f.dialogs.isEmpty());
}

void Discovery::timeoutWaitsForTheBacklogInSlices_data()
{
    // Whether the timer is armed again (as a new request arms it) while the
    // time-out waits for the backlog, and what taking one datagram off the
    // socket costs the window thread: nothing much, or as much as on a slow
    // machine, where the time-out's own time bound ends its read.
    QTest::addColumn<bool>("rearmed");
    QTest::addColumn<int>("receiveCostUs");
    QTest::newRow("the time-out acts") << false << 0;
    QTest::newRow("the time-out acts, each read costly") << false << 100;
    QTest::newRow("re-armed meanwhile: the time-out stands down") << true << 0;
}

void Discovery::timeoutWaitsForTheBacklogInSlices()
{
    // At the time-out, what the socket holds came in time: the time-out reads
    // it, up to the backlog's bound, unless its own time bound ends the read
    // first. The answers it finds read or reads are listed, all of them, in
    // arrival order; the time-out acts after them, without holding the
    // window for long. What it leaves unread, and what arrives while it
    // waits, is dropped once it has acted, and kept when it stands down.
    QFETCH(bool, rearmed);
    QFETCH(int, receiveCostUs);
    const QString me = QStringLiteral("198.51.100.1");
    constexpr int kHeld = 3000;
    QList<QByteArray> answers;
    for (int i = 0; i < kHeld; ++i)
        answers << unitwire::discoveryReply(floodUnit(i), me);
    WizardFixture f;
    Main* w = f.openAndDiscover();
    f.transport.receiveCost = std::chrono::microseconds(receiveCostUs);
    // A busy machine may hold one time-out back past its time bound while
    // it has read little; three in a row it does not.
    for (int round = 0; round < 3; ++round) {
        wizard::discover(*w, 3'000'000);
        for (const QByteArray& answer : answers)
            f.transport.deliver(answer, 11001);
        StallWatch stalls;
        stalls.restart();
        w->Timer1->setMode(platform::Timer::Off); // as a single-shot that fires leaves it
        QElapsedTimer timeout;
        timeout.start();
        w->Timer1_Action();
        const qint64 took = timeout.nsecsElapsed();
        const int read = kHeld - f.transport.queuedDatagrams(11001);
        QVERIFY2(read == qMin(kHeld, int(wizard::kBacklogCount)) || took >= wizard::kTimeoutReadNs,
                 qPrintable(QStringLiteral("round %1: %2 read in %3 ms").arg(round).arg(read).arg(took / 1e6)));
        QVERIFY(!w->ListBox1->isEnabled()); // not yet: the backlog first
        if (rearmed) {
            w->Timer1->setEnabled(true);
            w->Timer1->setMode(platform::Timer::Single);
            w->Timer1->reset();
        }
        f.transport.deliver(unitwire::discoveryReply(floodUnit(4000), me), 11001);
        QVERIFY(repliesDrained(w));
        // The time-out's read and the handling after it go in bounded slices.
        QVERIFY2(stalls.longest < 100, qPrintable(QStringLiteral("round %1: %2 ms").arg(round).arg(stalls.longest)));
        const QStringList hosts = WizardFixture::column(w, 1);
        if (rearmed) {
            QCOMPARE(hosts.size(), kHeld + 1);
            QCOMPARE(hosts.last(), floodUnit(4000).host);
            QVERIFY(!w->ListBox1->isEnabled());
            QCOMPARE(PacketProcess::waitfor, PacketProcess::kDiscoverReply);
            continue;
        }
        QVERIFY(w->ListBox1->isEnabled());
        QCOMPARE(hosts.size(), read);
        for (int i = 0; i < read; ++i)
            QCOMPARE(hosts[i], floodUnit(i).host);
        QCOMPARE(PacketProcess::waitfor, PacketProcess::kNothingAwaited);
        // What comes after the time-out is dropped too.
        f.transport.deliver(unitwire::discoveryReply(floodUnit(5000), me), 11001);
        QVERIFY(repliesDrained(w));
        QCOMPARE(w->ListBox1->topLevelItemCount(), read);
    }
}

void Discovery::heldReplyPortIsSaidAndListenedAgain_data()
{
    // What starts the next discovery, and whether the other program still
    // holds the port then.
    QTest::addColumn<QString>("again");
    QTest::addColumn<bool>("stillHeld");
    QTest::newRow("Rescan, the port free again") << "Rescan" << false;
    QTest::newRow("Setup other device, the port free again") << "Setup other device" << false;
    QTest::newRow("Rescan, the port still held") << "Rescan" << true;
}

void Discovery::heldReplyPortIsSaidAndListenedAgain()
{
    QFETCH(QString, again);
    QFETCH(bool, stillHeld);
    const QString said = QStringLiteral("The units' answers cannot be received: UDP port 11001 cannot be opened "
                                        "(The bound address is already in use). Close the program that uses this "
                                        "port, then press Rescan.");
    WizardFixture f;
    f.lan.units = {answering(unitAt(1, QStringLiteral("198.51.100.21")))};
    auto holder = f.transport.createSocket(); // another program's
    QVERIFY(holder->bind(QHostAddress::AnyIPv4, 11001));
    Main* w = f.openAndDiscover();

    // The request leaves, the answer goes to the other program; once the
    // window has ended, the wizard says why the list is empty.
    QCOMPARE(f.transport.sent.size(), 1);
    QVERIFY(!w->UDPR->isBound());
    QCOMPARE(w->ListBox1->topLevelItemCount(), 0);
    QCOMPARE(f.dialogs, QStringList{said});
    QVERIFY(w->ReloadBTN->isEnabled());
    QVERIFY(!w->NextBTN->isEnabled());
    QCOMPARE(PacketProcess::waitfor, PacketProcess::kNothingAwaited);

    if (!stillHeld)
        holder->close();
    f.dialogs.clear();
    const auto discoverAgain = [&] {
        if (again == "Rescan") {
            w->ReloadBTN->click();
        } else {
            w->move_to_phase(6);
            w->Setup_other_BTN->click();
        }
        QVERIFY(!w->ListBox1->isEnabled());
        QVERIFY(WizardFixture::discoveryEnded(w));
    };
    discoverAgain();
    if (stillHeld) {
        QCOMPARE(f.dialogs, QStringList{said});
        QCOMPARE(w->ListBox1->topLevelItemCount(), 0);
        QCOMPARE(f.transport.bindsMade(11001), 1);
        return;
    }
    QVERIFY(f.dialogs.isEmpty());
    QCOMPARE(WizardFixture::column(w, 1), QStringList{QStringLiteral("unit-1")});
    QCOMPARE(f.transport.bindsMade(11001), 2);

    // A bound port is never bound again.
    discoverAgain();
    QCOMPARE(f.transport.bindsMade(11001), 2);
    QCOMPARE(WizardFixture::column(w, 1), QStringList{QStringLiteral("unit-1")});
    QVERIFY(f.dialogs.isEmpty());
}

QTEST_MAIN(Discovery)
#include "tst_discovery.moc"
