// The two "Start Browser" buttons and the URLs they hand to the browser.

#include "WizardFixture.h"

#include "protocol/PacketProcess.h"

#include <QPushButton>

using namespace wizard_test;

class Browser : public QObject
{
    Q_OBJECT

private slots:
    void completePageUrl_data();
    void completePageUrl();
    void unitListUrlWarnsFirst();
};

void Browser::completePageUrl_data()
{
    QTest::addColumn<bool>("changed");
    QTest::addColumn<QString>("given");
    QTest::addColumn<bool>("https");
    QTest::addColumn<int>("httpPort");
    QTest::addColumn<int>("httpsPort");
    QTest::addColumn<QString>("url");
    // The unit had 198.51.100.40 in the list.
    QTest::newRow("http default port") << true << "198.51.100.41" << false << 80 << 8443 << "http://198.51.100.41";
    QTest::newRow("http other port") << true << "198.51.100.41" << false << 8080 << 443 << "http://198.51.100.41:8080";
    QTest::newRow("https default port") << true << "198.51.100.41" << true << 8080 << 443 << "https://198.51.100.41";
    QTest::newRow("https other port") << true << "198.51.100.41" << true << 80 << 8443 << "https://198.51.100.41:8443";
    QTest::newRow("only the password changed")
        << false << "198.51.100.41" << false << 80 << 443 << "http://198.51.100.40";
    QTest::newRow("DHCP: the listed address") << true << "DHCP" << false << 80 << 443 << "http://198.51.100.40";
    QTest::newRow("no address reported") << true << "" << true << 80 << 4443 << "https://198.51.100.40:4443";
}

void Browser::completePageUrl()
{
    QFETCH(bool, changed);
    QFETCH(QString, given);
    QFETCH(bool, https);
    QFETCH(int, httpPort);
    QFETCH(int, httpsPort);
    QFETCH(QString, url);
    WizardFixture f(QList<QHostAddress>{});
    Main* w = f.open();
    auto& target = PacketProcess::current_target;
    target.set_str_IP(QStringLiteral("198.51.100.40"));
    target.set_set_IP(given);
    target.chg_net = changed;
    target.use_https = https;
    target.http_port = httpPort;
    target.https_port = httpsPort;
    w->move_to_phase(6);
    w->Browser_BTN->click();
    QCOMPARE(f.urls, QStringList{url});
    QVERIFY(f.dialogs.isEmpty());
    QCOMPARE(w->current_phase, 6);
}

void Browser::unitListUrlWarnsFirst()
{
    WizardFixture f;
    FakeUnit u;
    u.info.ip = QStringLiteral("198.51.100.60");
    u.info.httpsPort = "8443";
    f.lan.units = {u};
    Main* w = f.openAndDiscover();
    w->show();
    WizardFixture::clickRow(w, 0);
    PacketProcess::current_target.use_https = true;
    QStringList seen;
    f.onDialog = [&](const platform::DialogRequest& r) { seen << r.text << QString::number(f.urls.size()); };
    w->start_browser_1->click();
    QCOMPARE(seen, (QStringList{QStringLiteral("You may not be able to connect to the NAS system if these units are "
                                               "not in the same network segment."),
                                QStringLiteral("0")}));
    QCOMPARE(f.urls, QStringList{QStringLiteral("http://198.51.100.60")});
    QCOMPARE(w->current_phase, 0);
}

QTEST_MAIN(Browser)
#include "tst_browser.moc"
