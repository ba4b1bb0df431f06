// The phase machine: what move_to_phase shows for each (layout, phase), and
// control_buttons.
#include "ShellFixture.h"

#include "shell/Set_Window.h"

#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

namespace {
// The look one button is expected to have. caption and enabled count only while visible is true,
// because checkButton stops after the visibility check for a hidden button.
struct Button
{
    QString caption;
    bool visible;
    bool enabled;
};
} // namespace
// Lets Button be used as a column type by addColumn and QFETCH. The macro specialises a template
// of Qt's, so it has to stand at global scope, outside the unnamed namespace.
Q_DECLARE_METATYPE(Button)

class TestPhases : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test calls init and cleanup around each data row as well as each plain test, so every row
    // starts with a new fixture and wizard.
    void init();
    void cleanup();

    void phase_data();
    void phase();
    void stepColumn_data();
    void stepColumn();
    void pagesOverlapAndOneAtMostShows();
    void samePhaseTwiceSamePicture();
    void endButtonKeptOutsideComplete();
    void controlButtons_data();
    void controlButtons();

private:
    std::unique_ptr<ShellFixture> m_fixture;
    // Set anew by init. cleanup drops the fixture without clearing this pointer, so use it only
    // between the two.
    Main* m_main = nullptr;
};

void TestPhases::init()
{
    m_fixture = std::make_unique<ShellFixture>();
    m_main = m_fixture->openWizard();
    // isVisible() on a child is true only while its window is shown too. Without this call every
    // check for a visible button, page or step would fail.
    m_main->show();
    QApplication::setActiveWindow(m_main);
    QVERIFY(QTest::qWaitForWindowActive(m_main));
}

void TestPhases::cleanup()
{
    // Has to come before the reset, after which there is no fixture left to call.
    m_fixture->setSlotLimit(0);
    m_fixture.reset();
}

// Six situations, each under slot limits 0 and 5, make twelve rows. The expected values are the
// same for both limits, so the limit must not change what a phase shows here.
void TestPhases::phase_data()
{
    QTest::addColumn<int>("limit");
    QTest::addColumn<int>("phase");
    QTest::addColumn<bool>("rowSelected");
    QTest::addColumn<QString>("title");
    QTest::addColumn<int>("lit");      // index of the lit step
    QTest::addColumn<QString>("page"); // the one page shown, or empty
    QTest::addColumn<bool>("list");
    QTest::addColumn<Button>("browser"); // start_browser_1
    QTest::addColumn<Button>("reload");
    QTest::addColumn<Button>("next");
    QTest::addColumn<QString>("focus");

    const Button hidden{QString(), false, false};
    const Button rescan{QStringLiteral("Rescan"), true, true};
    const Button back{QStringLiteral("Back"), true, true};
    const Button next{QStringLiteral("Next"), true, true};
    const Button nextOff{QStringLiteral("Next"), true, false};
    const Button end{QStringLiteral("End"), true, true};
    const Button browser{QStringLiteral("Start Browser"), true, true};
    const Button browserOff{QStringLiteral("Start Browser"), true, false};

    for (int limit : {0, 5}) {
        // Starts a row and already streams the limit, its first column, so the chains below begin
        // with the phase. The remaining values must follow the order of the addColumn calls. The
        // reference is returned so that the chain keeps filling the same row; the names come out
        // like "login, limit 5".
        auto row = [limit](const char* what) -> QTestData& {
            return QTest::addRow("%s, limit %d", what, limit) << limit;
        };
        // Without a selected row, Start Browser and Next stay visible but disabled; the next row
        // expects a selection to enable both.
        row("discovery, no row") << 0 << false << "Device Discovery" << 0 << "" << true << browserOff << rescan
                                 << nextOff << "ListBox1";
        row("discovery, a row") << 0 << true << "Device Discovery" << 0 << "" << true << browser << rescan << next
                                << "ListBox1";
        row("login") << 1 << false << "Login System" << 1 << "PH2_Canvas" << false << hidden << back << next
                     << "Pass_Field";
        row("network") << 2 << true << "Network Configuration" << 2 << "PH3_Canvas" << false << hidden << back << next
                       << "NextBTN";
        row("password") << 5 << false << "Change Password" << 5 << "PH6_Canvas" << false << hidden << back << end
                        << "new_pass_field";
        // The empty focus name makes phase() skip its focus check. With the three other buttons
        // hidden, EndBTN is the one button still expected on screen.
        row("complete") << 6 << true << "Complete" << 6 << "PH7_Canvas" << false << hidden << hidden << hidden << "";
    }
}

// A failing QCOMPARE returns from this helper only. The test is marked as failed, but phase()
// carries on with its next check.
static void checkButton(QPushButton* b, const Button& want)
{
    QCOMPARE(b->isVisible(), want.visible);
    if (!want.visible)
        return;
    QCOMPARE(b->text(), want.caption);
    QCOMPARE(b->isEnabled(), want.enabled);
}

void TestPhases::phase()
{
    QFETCH(int, limit);
    QFETCH(int, phase);
    QFETCH(bool, rowSelected);
    QFETCH(QString, title);
    QFETCH(int, lit);
    QFETCH(QString, page);
    QFETCH(bool, list);
    QFETCH(Button, browser);
    QFETCH(Button, reload);
    QFETCH(Button, next);
    QFETCH(QString, focus);

    m_fixture->setSlotLimit(limit);
    m_main->ListBox1->setEnabled(true); // as after the discovery window
    // The tree owns the item. It must be in the tree before setSelected, since the selection is
    // kept by the view and not by the item.
    auto* row = new QTreeWidgetItem(m_main->ListBox1, {QStringLiteral("1")});
    row->setSelected(rowSelected);
    // Coming from elsewhere (every way out of Complete passes phase 0):
    // buttons disabled, bars shown.
    m_main->move_to_phase(6);
    // Phase 0 itself is tested straight from Complete. The others go through it first, so phase 5
    // runs 6, 0, 5 and phase 6 runs 6, 0, 6.
    if (phase != 0)
        m_main->move_to_phase(0);
    // Rescan and Next are disabled so that an enabled one later can only be the work of
    // move_to_phase. End is enabled because phases other than 6 leave its state alone, and it is
    // checked as enabled below.
    m_main->control_buttons(0, 0, 1);
    m_main->PG2->show();
    m_main->PG2_Text->show();
    m_main->move_to_phase(phase);

    QCOMPARE(m_main->current_phase, phase);
    QCOMPARE(m_main->Title_Text->text(), title);
    const auto balls = m_main->balls();
    const auto texts = m_main->texts();
    for (int i = 0; i < 9; ++i) {
        // Equal cache keys mean the same shared picture, not just equal pixels, so this relies on
        // B_ON() and B_OFF() handing out the same picture on each call.
        QCOMPARE(balls[i]->backdrop().cacheKey(), (i == lit ? pictures::B_ON() : pictures::B_OFF()).cacheKey());
        QCOMPARE(shell::textColor(texts[i]), i == lit ? QColor(0x00, 0x00, 0xFF) : QColor(0x00, 0x00, 0x00));
    }
    // At most the page named in the row may show. The empty name in the discovery rows matches no
    // canvas name, so all eight must be hidden.
    for (shell::Canvas* p : {m_main->PH2_Canvas, m_main->PH3_Canvas, m_main->PH4_Canvas, m_main->PH5_Canvas,
                             m_main->PH6_Canvas, m_main->PH7_Canvas, m_main->PH8_Canvas, m_main->PH9_Canvas})
        QCOMPARE(p->isVisible(), p->objectName() == page);
    QCOMPARE(m_main->ListBox1->isVisible(), list);
    QCOMPARE(m_main->ListBox1->selectedItems().isEmpty(), !rowSelected);
    if (phase != 0)
        QVERIFY(!m_main->PgBar->isVisible());
    checkButton(m_main->start_browser_1, browser);
    checkButton(m_main->ReloadBTN, reload);
    checkButton(m_main->NextBTN, next);
    QVERIFY(m_main->EndBTN->isVisible());
    QVERIFY(m_main->EndBTN->isEnabled());
    QVERIFY(!m_main->PG2->isVisible());
    QVERIFY(!m_main->PG2_Text->isVisible());
    // A missing focus widget is turned into an empty string, which fails the comparison instead of
    // dereferencing null.
    if (!focus.isEmpty())
        QCOMPARE(m_main->focusWidget() ? m_main->focusWidget()->objectName() : QString(), focus);
}

void TestPhases::stepColumn_data()
{
    QTest::addColumn<int>("limit");
    QTest::addColumn<QList<int>>("tops");    // of steps 1 to 7
    QTest::addColumn<QList<bool>>("shown");  // steps 1 to 9
    QTest::addColumn<int>("passwordRowTop"); // Set_Window
    QTest::addColumn<bool>("serviceRows");
    // Before a login steps 6 and 7 are visible but sit at 473 and 528, below the part of the
    // column that counts as on screen. After it they move to 242 and 304, the places of steps 4
    // and 5, which are hidden.
    QTest::newRow("before a login") << 0 << QList<int>{57, 118, 180, 242, 304, 473, 528}
                                    << QList<bool>{true, true, true, true, true, true, true, false, false} << 134
                                    << true;
    QTest::newRow("after a login") << 5 << QList<int>{57, 118, 180, 242, 304, 242, 304}
                                   << QList<bool>{true, true, true, false, false, true, true, false, false} << 70
                                   << false;
}

void TestPhases::stepColumn()
{
    QFETCH(int, limit);
    QFETCH(QList<int>, tops);
    QFETCH(QList<bool>, shown);
    QFETCH(int, passwordRowTop);
    QFETCH(bool, serviceRows);
    // Lay the other layout out first: each must undo the other.
    m_fixture->setSlotLimit(limit == 5 ? 0 : 5);
    m_main->move_to_phase(2);
    m_fixture->setSlotLimit(limit);
    for (int phase : {0, 1, 2, 5, 6}) {
        m_main->move_to_phase(phase);
        const auto balls = m_main->balls();
        const auto texts = m_main->texts();
        for (int i = 0; i < 9; ++i) {
            QCOMPARE(balls[i]->isVisible(), shown[i]);
            QCOMPARE(texts[i]->isVisible(), shown[i]);
            if (i < 7) {
                QCOMPARE(balls[i]->y(), tops[i]);
                QCOMPARE(texts[i]->y(), tops[i]);
            }
        }
        // Whatever the layout, the column on screen reads the same five steps.
        QStringList onScreen;
        // The bound of 443 drops the labels at 473 and 528. Limit 0 therefore yields steps 1 to 5,
        // and limit 5 yields steps 1, 2, 3, 6 and 7, with the same texts.
        for (QLabel* t : texts)
            if (t->isVisible() && t->y() < 443)
                onScreen << t->text();
        QCOMPARE(onScreen, (QStringList{QStringLiteral("Device Discovery"), QStringLiteral("Login System"),
                                        QStringLiteral("Network Configuration"), QStringLiteral("Change Password"),
                                        QStringLiteral("Complete")}));
        Set_Window* set = platform::shared<Set_Window>();
        QCOMPARE(set->StaticText4->y(), passwordRowTop);
        QCOMPARE(set->PW_check->y(), passwordRowTop);
        // The window is not shown, so isVisible() would be false for every row. isVisibleTo(set)
        // tells whether the row would appear if the window did.
        QCOMPARE(set->StaticText2->isVisibleTo(set), serviceRows);
        QCOMPARE(set->Svc_check->isVisibleTo(set), serviceRows);
        QCOMPARE(set->StaticText3->isVisibleTo(set), serviceRows);
        QCOMPARE(set->RAID_check->isVisibleTo(set), serviceRows);
        QVERIFY(!set->isVisible());
    }
    // The lit steps of phases 5 and 6 stand where the post-login layout puts them.
    if (limit == 5) {
        m_main->move_to_phase(5);
        QCOMPARE(m_main->PH6_Text->y(), 242);
        m_main->move_to_phase(6);
        QCOMPARE(m_main->PH7_Text->y(), 304);
    }
}

void TestPhases::pagesOverlapAndOneAtMostShows()
{
    // These pages share one position, so two visible at once would cover each other. The closing 0
    // in the phase list checks that the page of phase 6 goes away again.
    for (shell::Canvas* p :
         {m_main->PH2_Canvas, m_main->PH3_Canvas, m_main->PH6_Canvas, m_main->PH7_Canvas, m_main->PH8_Canvas})
        QCOMPARE(p->pos(), QPoint(250, 90));
    for (int phase : {0, 1, 2, 5, 6, 0}) {
        m_main->move_to_phase(phase);
        int shown = 0;
        for (shell::Canvas* p : {m_main->PH2_Canvas, m_main->PH3_Canvas, m_main->PH4_Canvas, m_main->PH5_Canvas,
                                 m_main->PH6_Canvas, m_main->PH7_Canvas, m_main->PH8_Canvas, m_main->PH9_Canvas})
            shown += p->isVisible();
        QCOMPARE(shown, phase == 0 ? 0 : 1);
    }
}

void TestPhases::samePhaseTwiceSamePicture()
{
    new QTreeWidgetItem(m_main->ListBox1, {QStringLiteral("1")});
    for (int phase : {0, 1, 2, 5, 6}) {
        m_main->move_to_phase(phase);
        // Compared as images because QPixmap has no equality operator. Repeating a phase must
        // leave every pixel of the window as it was.
        const QImage once = m_main->grab().toImage();
        m_main->move_to_phase(phase);
        QCOMPARE(m_main->grab().toImage(), once);
    }
}

void TestPhases::endButtonKeptOutsideComplete()
{
    // The 2s leave Rescan and Next as they are and the 0 disables End. Phases 0, 1, 2 and 5 must
    // keep it disabled, and phase 6 must enable it.
    m_main->control_buttons(2, 2, 0);
    for (int phase : {0, 1, 2, 5}) {
        m_main->move_to_phase(phase);
        QVERIFY(!m_main->EndBTN->isEnabled());
    }
    m_main->move_to_phase(6);
    QVERIFY(m_main->EndBTN->isEnabled());
    // Every way out of Complete passes phase 0, which brings both back.
    m_main->move_to_phase(0);
    QVERIFY(m_main->ReloadBTN->isVisible());
    QVERIFY(m_main->NextBTN->isVisible());
    QCOMPARE(m_main->ReloadBTN->text(), QStringLiteral("Rescan"));
    QCOMPARE(m_main->NextBTN->text(), QStringLiteral("Next"));
}

// The three arguments and both state lists go in the order Rescan, Next, End. 0 disables, 1
// enables and any other value tried here leaves the button alone: "2, 1, 0" keeps Rescan enabled,
// turns Next on and turns End off.
void TestPhases::controlButtons_data()
{
    QTest::addColumn<QList<int>>("args");
    QTest::addColumn<QList<bool>>("before");
    QTest::addColumn<QList<bool>>("after");
    QTest::newRow("2, 1, 0") << QList<int>{2, 1, 0} << QList<bool>{true, false, true} << QList<bool>{true, true, false};
    QTest::newRow("2, 1, 0 on a disabled Rescan")
        << QList<int>{2, 1, 0} << QList<bool>{false, false, true} << QList<bool>{false, true, false};
    QTest::newRow("0, 0, 1") << QList<int>{0, 0, 1} << QList<bool>{true, true, false}
                             << QList<bool>{false, false, true};
    QTest::newRow("1, 1, 1") << QList<int>{1, 1, 1} << QList<bool>{false, false, false}
                             << QList<bool>{true, true, true};
    QTest::newRow("-1, 3, 255 leave all")
        << QList<int>{-1, 3, 255} << QList<bool>{true, false, true} << QList<bool>{true, false, true};
}

void TestPhases::controlButtons()
{
    QFETCH(QList<int>, args);
    QFETCH(QList<bool>, before);
    QFETCH(QList<bool>, after);
    QPushButton* buttons[] = {m_main->ReloadBTN, m_main->NextBTN, m_main->EndBTN};
    for (int i = 0; i < 3; ++i)
        buttons[i]->setEnabled(before[i]);
    // Taken before the call, to show that control_buttons changes the enabled state and neither
    // caption nor visibility.
    const QString captions[] = {buttons[0]->text(), buttons[1]->text(), buttons[2]->text()};
    m_main->control_buttons(args[0], args[1], args[2]);
    for (int i = 0; i < 3; ++i) {
        QCOMPARE(buttons[i]->isEnabled(), after[i]);
        QCOMPARE(buttons[i]->text(), captions[i]);
        QVERIFY(buttons[i]->isVisible());
    }
}

// Supplies main() with the application object that widgets need. The moc file is included after it
// because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(TestPhases)
#include "tst_phases.moc"
