#pragma once
// The real wizard window on the in-memory network: the fake transport, the
// dialog and URL seams are in place before the window exists; time runs a
// hundred times faster, so a discovery window takes 30 or 40 ms.

#include "FakeUnit.h"

#include "platform/FakeTransport.h"
#include "platform/SharedWindow.h"
#include "platform/Testing.h"
#include "shell/Main.h"
#include "shell/Pictures.h"
#include "support/Patience.h"
#include "support/RepliesDrained.h"

#include <QCoreApplication>
#include <QPushButton>
#include <QStringList>
#include <QTest>
#include <QTreeWidget>
#include <QUrl>

#include <functional>

namespace wizard_test {

class WizardFixture
{
public:
    explicit WizardFixture(QList<QHostAddress> addresses = {QHostAddress(QStringLiteral("198.51.100.1"))})
        : lan(transport)
    {
        const QByteArray source = qgetenv("QUENDA_SOURCE_DIR");
        pictures::testing::setResourceDirectory(
            QString::fromLocal8Bit(source.isEmpty() ? QByteArray(QUENDA_SOURCE_DIR) : source) +
            QStringLiteral("/Resources"));
        transport.addresses = std::move(addresses);
        platform::testing::setTransport(&transport);
        platform::testing::setTimeScale(0.01);
        platform::testing::setDialogHandler([this](const platform::DialogRequest& r) {
            dialogs << r.text;
            if (onDialog)
                onDialog(r);
            return answer;
        });
        platform::testing::setUrlOpener([this](const QUrl& url) {
            urls << url.toString();
            return true;
        });
    }
    ~WizardFixture()
    {
        platform::registry::closeAll();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        platform::testing::setDialogHandler(nullptr);
        platform::testing::setUrlOpener(nullptr);
        platform::testing::setTransport(nullptr);
        platform::testing::setTimeScale(1.0);
    }

    Main* open() { return platform::shared<Main>(); }

    // Waits until the running discovery window has ended.
    static bool discoveryEnded(Main* w)
    {
        return runUntil([w] { return !w->Timer1->isCounting() && w->ListBox1->isEnabled(); });
    }

    // Opens the wizard and lets its first discovery window end.
    Main* openAndDiscover()
    {
        Main* w = open();
        discoveryEnded(w);
        return w;
    }

    // A click on a cell of the row, as the user makes it.
    static void clickRow(Main* w, int row)
    {
        if (!w->isVisible()) {
            w->show();
            QVERIFY(QTest::qWaitForWindowExposed(w));
        }
        QTreeWidgetItem* item = w->ListBox1->topLevelItem(row);
        w->ListBox1->scrollToItem(item);
        QCoreApplication::processEvents();
        const QRect r = w->ListBox1->visualItemRect(item);
        QTest::mouseClick(w->ListBox1->viewport(), Qt::LeftButton, {}, QPoint(r.left() + 15, r.center().y()));
    }

    // Types the text key by key, any character included.
    static void type(QWidget* field, const QString& text)
    {
        for (const QChar c : text)
            QTest::sendKeyEvent(QTest::Click, field, Qt::Key_unknown, QString(c), Qt::NoModifier);
    }

    // Chooses the row and goes on to the login page.
    static void chooseUnit(Main* w, int row)
    {
        clickRow(w, row);
        w->NextBTN->click();
    }

    // The unit list as texts of one column.
    static QStringList column(Main* w, int column)
    {
        QStringList cells;
        for (int row = 0; row < w->ListBox1->topLevelItemCount(); ++row)
            cells << w->ListBox1->topLevelItem(row)->text(column);
        return cells;
    }

    platform::FakeTransport transport;
    FakeLan lan;
    QStringList dialogs;
    QStringList urls;
    int answer = 0; // the button every dialog answers with
    std::function<void(const platform::DialogRequest&)> onDialog;
};

} // namespace wizard_test
