// The wizard window as its constructor leaves it (the design state, before
// any open handler), and the progress and welcome windows' layouts.
#include "ShellFixture.h"

#include "ftp/FTPUploadSocket.h"
#include "shell/FW_Window.h"
#include "shell/Quenda1.h"
#include "shell/Set_Window.h"

#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QTest>
#include <QTreeWidget>

// Every test function, and every data row, gets a new fixture and a new Main from init(), so a
// test may move pages or type into fields without affecting the next one. The progress and welcome
// windows are not members: their tests fetch the shared instances, which the fixture closes.
class TestLayout : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void designGeometry_data();
    void designGeometry();
    void pagesParkedOutsideTheWindow();
    void pagesInPlaceAfterTheirMove();
    void radioGroups();
    void fields();
    void passwordFieldsShowTenMasksWhole_data();
    void passwordFieldsShowTenMasksWhole();
    void fonts_data();
    void fonts();
    void hiddenAtDesign();
    void nonVisualControls();
    void headingClickSortsByThatColumn();
    void progressWindows_data();
    void progressWindows();
    void welcomeWindow();

private:
    // Members are destroyed in reverse order, so even without cleanup() the window would go before
    // the fixture whose transport it was built with.
    std::unique_ptr<ShellFixture> m_fixture;
    std::unique_ptr<Main> m_main; // built directly: no open handler runs
};

void TestLayout::init()
{
    // The fixture comes first because the fake transport must be in place when Main's constructor
    // runs; nonVisualControls() then checks that nothing was sent.
    m_fixture = std::make_unique<ShellFixture>();
    m_main = std::make_unique<Main>();
}

void TestLayout::cleanup()
{
    // The window goes before the fixture, whose destructor takes the transport and the pictures'
    // surroundings away.
    m_main.reset();
    m_fixture.reset();
}

// One row for each control. The rectangles are window coordinates even for controls inside a page
// or a group box, so a control's place on its page is the difference of the two rows: ID_Field at
// 1016, 539 on PH2_Canvas at 905, 486 stands at 111, 53.
void TestLayout::designGeometry_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QRect>("rect"); // window coordinates
    QTest::addColumn<QString>("text");

    // Without a text argument the column holds a null QString, which designGeometry() takes as no
    // text to compare; the Canvas1 row is such a case.
    auto row = [](const char* name, int l, int t, int w, int h, const char* text = nullptr) {
        QTest::newRow(name) << QString::fromLatin1(name) << QRect(l, t, w, h)
                            << (text ? QString::fromUtf8(text) : QString());
    };
    // Step column.
    row("PH1_Ball", 32, 57, 18, 19);
    row("PH2_Ball", 32, 118, 18, 19);
    row("PH3_Ball", 32, 180, 18, 19);
    row("PH4_Ball", 32, 242, 18, 19);
    row("PH5_Ball", 32, 304, 18, 19);
    row("PH6_Ball", 32, 473, 18, 19);
    row("PH7_Ball", 32, 528, 18, 19);
    // The markers of steps 8 and 9 end at -55 + 18 = -37, left of the window. Their labels start
    // there and are 100 wide, so they would reach in to 63; hiddenAtDesign() checks that they are
    // hidden.
    row("PH8_Ball", -55, 315, 18, 19);
    row("PH9_Ball", -55, 378, 18, 19);
    row("PH1_Text", 50, 57, 87, 31, "Device Discovery");
    row("PH2_Text", 50, 118, 64, 31, "Login System");
    row("PH3_Text", 50, 180, 100, 36, "Network Configuration");
    row("PH4_Text", 50, 242, 87, 32, "Change Password");
    row("PH5_Text", 50, 304, 100, 36, "Complete");
    row("PH6_Text", 50, 473, 87, 33, "Change Password");
    row("PH7_Text", 50, 528, 100, 20, "Complete");
    row("PH8_Text", -37, 315, 100, 36, "Initializing/\rConfiguring");
    row("PH9_Text", -37, 378, 100, 36, "Initial \rFirmware");
    // Heading, separator, command bar, progress, list.
    row("Title_Text", 229, 57, 338, 20, "");
    row("VersionText", 477, 68, 100, 20, "");
    row("Canvas1", 141, 49, 9, 394);
    row("start_browser_1", 189, 401, 96, 22, "Start Browser");
    row("ReloadBTN", 309, 401, 60, 22, "Rescan");
    row("NextBTN", 400, 401, 60, 22, "NEXT");
    row("EndBTN", 485, 401, 60, 22, "Exit");
    row("PgBar", 200, 376, 337, 20);
    row("PG2", 290, 418, 298, 20);
    row("PG2_Text", 149, 418, 129, 20, "Progress:");
    row("ListBox1", 190, 94, 363, 279);
    // Pages and their controls, at their parked design places.
    row("PH2_Canvas", 905, 486, 252, 180);
    row("StaticText1", 920, 538, 100, 20, "Admin ID:");
    row("ID_Field", 1016, 539, 118, 22, "admin");
    row("StaticText2", 918, 576, 100, 20, "Password:");
    row("Pass_Field", 1015, 578, 119, 22, "");
    // With its top at -12 and a height of 282, this page reaches down to 372 once it is moved to a
    // top of 90.
    row("PH3_Canvas", 633, -12, 251, 282);
    row("StaticText7", 656, -3, 81, 20, "Host Name:");
    row("Host_Field", 744, -2, 118, 22, "");
    row("IP_T_GBox", 647, 22, 226, 55, "IP Type");
    row("IP_S_GBox", 647, 84, 220, 176, "IP Setting");
    row("StaticText3", 656, 115, 81, 20, "IP address:");
    row("IP_Field", 744, 114, 118, 22, "");
    row("StaticText4", 656, 147, 81, 20, "Netmask:");
    row("MASK_field", 744, 146, 118, 22, "");
    row("StaticText5", 656, 179, 81, 20, "Gateway IP:");
    row("GW_Field", 744, 178, 118, 22, "");
    row("StaticText6", 656, 211, 81, 20, "DNS Server:");
    row("DNS_Field", 744, 210, 118, 44, "");
    row("PH6_Canvas", 0, 726, 250, 253);
    row("new_pass_field", 135, 818, 80, 22, "");
    row("cfm_pass_field1", 135, 855, 80, 22, "");
    row("StaticText8", 18, 825, 100, 20, "New Password:");
    row("StaticText9", 18, 857, 103, 20, "Confirm Again:");
    row("PH7_Canvas", 889, -34, 249, 180);
    row("Setup_other_BTN", 951, 18, 124, 22, "Setup Other Device");
    row("Browser_BTN", 949, 73, 124, 22, "Start Browser");
    row("PH8_Canvas", -55, 534, 251, 180);
}

// Reads the caption or content by the widget's kind, so that one text column serves labels,
// buttons, fields and group boxes. Other kinds, such as lists and canvases, give a null string.
static QString textOf(QWidget* w)
{
    if (auto* l = qobject_cast<QLabel*>(w))
        return l->text();
    if (auto* b = qobject_cast<QAbstractButton*>(w))
        return b->text();
    if (auto* e = qobject_cast<QLineEdit*>(w))
        return e->text();
    if (auto* t = qobject_cast<QPlainTextEdit*>(w))
        return t->toPlainText();
    if (auto* g = qobject_cast<QGroupBox*>(w))
        return g->title();
    return QString();
}

void TestLayout::designGeometry()
{
    QFETCH(QString, name);
    QFETCH(QRect, rect);
    QFETCH(QString, text);
    // The search covers all levels below the window. Exactly one match is required, since other
    // tests fetch controls with findChild(), which would silently take the first of several.
    const auto found = m_main->findChildren<QWidget*>(name);
    QCOMPARE(found.size(), 1);
    QWidget* w = found.first();
    // geometry() would be relative to the parent page or box; mapTo() adds up the offsets to the
    // window and works for hidden widgets too.
    QCOMPARE(QRect(w->mapTo(m_main.get(), QPoint(0, 0)), w->size()), rect);
    if (!text.isNull())
        QCOMPARE(textOf(w), text);
}

void TestLayout::pagesParkedOutsideTheWindow()
{
    // The window's client area. PH2_Canvas stays out by its left edge, 905 against 597. PH8_Canvas
    // spans -55 to 196 across and so overlaps in width, but its top, 534, lies below 443.
    const QRect content(0, 0, 597, 443);
    QCOMPARE(m_main->size(), content.size());
    for (QWidget* page : {m_main->PH2_Canvas, m_main->PH3_Canvas, m_main->PH4_Canvas, m_main->PH5_Canvas,
                          m_main->PH6_Canvas, m_main->PH7_Canvas, m_main->PH8_Canvas, m_main->PH9_Canvas}) {
        QVERIFY2(!page->geometry().intersects(content), qPrintable(page->objectName()));
        // Takes in nested controls, such as the fields in the group boxes. Each is checked by
        // itself, because a child's rectangle may reach beyond its page.
        for (QWidget* child : page->findChildren<QWidget*>())
            QVERIFY2(!QRect(child->mapTo(m_main.get(), QPoint(0, 0)), child->size()).intersects(content),
                     qPrintable(child->objectName()));
    }
    // These two pages start above the window's top edge, at -12 and -34, so negative design Tops
    // must survive.
    QVERIFY(m_main->PH3_Canvas->y() < 0);
    QVERIFY(m_main->PH7_Canvas->y() < 0);
}

void TestLayout::pagesInPlaceAfterTheirMove()
{
    // Moving a page takes its controls along: StaticText1 stands at 265, 142.
    m_main->PH2_Canvas->move(250, 90);
    QCOMPARE(m_main->StaticText1->mapTo(m_main.get(), QPoint(0, 0)), QPoint(265, 142));
    m_main->PH3_Canvas->move(250, 90);
    QCOMPARE(m_main->DNS_Field->mapTo(m_main.get(), QPoint(0, 0)), QPoint(250 + 111, 90 + 222));
    // This button sits in a group box on the page, so it shows that the move reaches controls two
    // levels down.
    QCOMPARE(m_main->DHCP_BTN[1]->mapTo(m_main.get(), QPoint(0, 0)), QPoint(250 + 129, 90 + 59));
    // The largest page reaches down to 372.
    QCOMPARE(m_main->PH3_Canvas->geometry().bottom() + 1, 372);

    // Hiding a page hides its controls; disabling the group box disables its own.
    m_main->show();
    // isVisible() is true only if every ancestor is visible too, which is why the window had to be
    // shown before this.
    m_main->PH3_Canvas->show();
    QVERIFY(m_main->IP_Field->isVisible());
    m_main->PH3_Canvas->hide();
    QVERIFY(!m_main->IP_Field->isVisible());
    m_main->IP_S_GBox->setEnabled(false);
    for (QWidget* w : std::initializer_list<QWidget*>{m_main->IP_Field, m_main->MASK_field, m_main->GW_Field,
                                                      m_main->DNS_Field, m_main->StaticText3, m_main->StaticText6})
        QVERIFY(!w->isEnabled());
    // The host name field lies on the page itself, not in the box, so it keeps its state while the
    // box is disabled.
    QVERIFY(m_main->Host_Field->isEnabled());
    m_main->IP_S_GBox->setEnabled(true);
    QVERIFY(m_main->IP_Field->isEnabled());
}

void TestLayout::radioGroups()
{
    // Two independent pairs: position in the array, the Index property and the caption have to
    // agree, as 0 is "FixedIP" in one and "Initialize new system" in the other.
    auto& dhcp = m_main->DHCP_BTN;
    auto& upgrade = m_main->Upgrade_radio_btn;
    QCOMPARE(dhcp[0]->text(), QStringLiteral("FixedIP"));
    QCOMPARE(dhcp[1]->text(), QStringLiteral("DHCP"));
    QCOMPARE(upgrade[0]->text(), QStringLiteral("Initialize new system"));
    QCOMPARE(upgrade[1]->text(), QStringLiteral("Configure system"));
    for (int i = 0; i < 2; ++i) {
        QCOMPARE(dhcp[i]->property("Index").toInt(), i);
        QCOMPARE(upgrade[i]->property("Index").toInt(), i);
        // Radio buttons exclude each other by default among those with the same parent. With
        // different parents, a choice in one pair leaves the other pair alone.
        QCOMPARE(dhcp[i]->parentWidget(), m_main->IP_T_GBox);
        QCOMPARE(upgrade[i]->parentWidget(), m_main->PH8_Canvas);
    }
    // Relative to PH8_Canvas, not to the window: 37 here is -55 + 37 = -18 in window coordinates.
    QCOMPARE(upgrade[0]->geometry(), QRect(37, 39, 159, 27));
    QCOMPARE(upgrade[1]->geometry(), QRect(37, 123, 159, 27));

    // Exactly one DHCP_BTN member is on, "FixedIP" from creation on.
    QVERIFY(dhcp[0]->isChecked());
    QVERIFY(!dhcp[1]->isChecked());
    dhcp[1]->setChecked(true);
    QVERIFY(!dhcp[0]->isChecked());
    dhcp[0]->setChecked(true);
    QVERIFY(!dhcp[1]->isChecked());

    // Neither choice is on until one is set; the latest one wins, unseen.
    QVERIFY(!upgrade[0]->isChecked());
    QVERIFY(!upgrade[1]->isChecked());
    // The page is hidden all this while; setChecked() and the exclusion do not depend on
    // visibility.
    upgrade[0]->setChecked(true);
    upgrade[1]->setChecked(true);
    QVERIFY(!upgrade[0]->isChecked());
    upgrade[0]->setChecked(true);
    QVERIFY(upgrade[0]->isChecked());
    QVERIFY(!upgrade[1]->isChecked());
}

void TestLayout::fields()
{
    m_main->show();
    m_main->PH2_Canvas->move(250, 90);
    m_main->PH2_Canvas->show();
    QVERIFY(m_main->ID_Field->isReadOnly());
    // The field is read-only, so the typed letter must be dropped and the preset name stay.
    QTest::keyClicks(m_main->ID_Field, QStringLiteral("x"));
    QCOMPARE(m_main->ID_Field->text(), QStringLiteral("admin"));

    for (QLineEdit* secret : {m_main->Pass_Field, m_main->new_pass_field, m_main->cfm_pass_field1})
        QCOMPARE(secret->echoMode(), QLineEdit::Password);
    QCOMPARE(m_main->Host_Field->maxLength(), 15);
    m_main->PH3_Canvas->move(250, 90);
    m_main->PH3_Canvas->show();
    // Twenty letters are typed; the length limit of 15 keeps "a" to "o" and drops the last five.
    QTest::keyClicks(m_main->Host_Field, QStringLiteral("abcdefghijklmnopqrst"));
    QCOMPARE(m_main->Host_Field->text(), QStringLiteral("abcdefghijklmno"));

    // Return in DNS_Field starts a new line; Tab moves the focus on.
    QVERIFY(m_main->DNS_Field->tabChangesFocus());
    QTest::keyClicks(m_main->DNS_Field, QStringLiteral("8.8.8.8"));
    QTest::keyClick(m_main->DNS_Field, Qt::Key_Return);
    QTest::keyClicks(m_main->DNS_Field, QStringLiteral("1.1.1.1"));
    // Each line of a plain text edit is one block, so two addresses parted by Return count as two.
    QCOMPARE(m_main->DNS_Field->document()->blockCount(), 2);
}

// The widths differ: the two 80-pixel fields are the tight cases, while Pass_Field has 39 pixels
// more.
void TestLayout::passwordFieldsShowTenMasksWhole_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("width");
    QTest::newRow("Pass_Field") << "Pass_Field" << 119;
    QTest::newRow("new_pass_field") << "new_pass_field" << 80;
    QTest::newRow("cfm_pass_field1") << "cfm_pass_field1" << 80;
}

// Checks the room for ten masks twice: first by the font's measure against the line's width, then
// by counting the masks in a rendered picture of the field.
void TestLayout::passwordFieldsShowTenMasksWhole()
{
    QFETCH(QString, name);
    QFETCH(int, width);
    auto* field = m_main->findChild<QLineEdit*>(name);
    QCOMPARE(field->size(), QSize(width, 22));
    // QFontInfo tells the font really in use, whereas font() tells the one asked for. With a
    // substitute font the measurements below would say nothing about the intended layout.
    QCOMPARE(QFontInfo(field->font()).family(), QStringLiteral("DejaVu Sans"));
    QCOMPARE(field->font().pixelSize(), 11);

    // The line as QLineEdit lays it out: the style's contents rectangle less
    // the text margins and the field's own 2 pixels on either side. Text
    // and the 1-pixel cursor wider than that scroll, and the first mask is cut.
    QStyleOptionFrame option;
    // initFrom() fills in just the general widget state. The frame width and the sunken look are
    // added by hand, as the style needs them to work out the contents rectangle of a framed field.
    option.initFrom(field);
    option.lineWidth = field->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, field);
    option.state |= QStyle::State_Sunken;
    const QRect line = field->style()
                           ->subElementRect(QStyle::SE_LineEditContents, &option, field)
                           .marginsRemoved(field->textMargins())
                           .adjusted(2, 0, -2, 0);
    // The mask character depends on the style, so it is asked for rather than assumed; its width
    // decides whether ten fit.
    const QChar mask(field->style()->styleHint(QStyle::SH_LineEdit_PasswordCharacter, &option, field));
    const qreal ten = QFontMetricsF(field->font()).horizontalAdvance(QString(10, mask));
    QVERIFY2(ten + 1 <= line.width(), qPrintable(QStringLiteral("ten of U+%1 take %2 px of %3")
                                                     .arg(mask.unicode(), 4, 16, QLatin1Char('0'))
                                                     .arg(ten)
                                                     .arg(line.width())));

    // As drawn: ten masks of one width, the first not cut by the field's edge.
    field->setText(QStringLiteral("abcdefghij"));
    // The field has no focus here, so no cursor is drawn that could count as another mark. Pixel
    // and widget coordinates agree at a device pixel ratio of 1.
    const QImage shot = field->grab().toImage();
    // A run starts at an inked column after a blank one and grows until the next blank: columns
    // blank, ink, ink, blank, ink give the widths 2 and 1.
    QList<int> marks; // widths of the runs of inked pixel columns
    bool inked = false;
    for (int x = line.left(); x <= line.right(); ++x) {
        bool ink = false;
        // One pixel darker than mid-grey is enough to call the column inked, so the search down
        // the column stops there.
        for (int y = line.top(); y <= line.bottom() && !ink; ++y)
            ink = qGray(shot.pixel(x, y)) < 128;
        if (ink && !inked)
            marks << 0;
        if (ink)
            ++marks.last();
        inked = ink;
    }
    // The measured widths serve only as the message of a failing check.
    QStringList widths;
    for (int w : marks)
        widths << QString::number(w);
    // Masks that touch would merge into one run and give fewer than ten; so would one scrolled
    // wholly out of view.
    QVERIFY2(marks.size() == 10, qPrintable(widths.join(QLatin1Char(' '))));
    // The last mask is the reference, because text that is too long is cut at its start. One pixel
    // of difference is allowed, since a mask may begin between two pixels.
    for (int w : marks)
        QVERIFY2(qAbs(w - marks.last()) <= 1, qPrintable(widths.join(QLatin1Char(' '))));
}

void TestLayout::fonts_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("pixels");
    QTest::addColumn<bool>("bold");
    QTest::addColumn<bool>("underline");
    // Controls without a size of their own use this system size, so their rows follow the constant
    // instead of repeating a number.
    const int sys = shell::kSystemFontSize;
    QTest::newRow("Title_Text") << "Title_Text" << 16 << true << false;
    QTest::newRow("VersionText") << "VersionText" << 10 << false << true;
    QTest::newRow("start_browser_1") << "start_browser_1" << 12 << true << false;
    QTest::newRow("ReloadBTN") << "ReloadBTN" << 12 << true << false;
    QTest::newRow("NextBTN") << "NextBTN" << 12 << true << false;
    QTest::newRow("EndBTN") << "EndBTN" << 12 << true << false;
    QTest::newRow("PH1_Text") << "PH1_Text" << sys << false << false;
    QTest::newRow("StaticText1") << "StaticText1" << sys << true << false;
    QTest::newRow("StaticText7") << "StaticText7" << sys << false << false;
    QTest::newRow("DNS_Field") << "DNS_Field" << 10 << false << false;
    QTest::newRow("Setup_other_BTN") << "Setup_other_BTN" << 12 << false << false;
    QTest::newRow("Browser_BTN") << "Browser_BTN" << 12 << false << false;
}

void TestLayout::fonts()
{
    QFETCH(QString, name);
    QFETCH(int, pixels);
    QFETCH(bool, bold);
    QFETCH(bool, underline);
    // This is the font asked for, in pixels. Whether that family is really the one drawn is
    // checked in passwordFieldsShowTenMasksWhole().
    const QFont f = m_main->findChild<QWidget*>(name)->font();
    QCOMPARE(f.family(), QStringLiteral("DejaVu Sans"));
    QCOMPARE(f.pixelSize(), pixels);
    QCOMPARE(f.bold(), bold);
    QCOMPARE(f.underline(), underline);
    QCOMPARE(shell::textColor(m_main->findChild<QWidget*>(name)), QColor(Qt::black));
}

void TestLayout::hiddenAtDesign()
{
    // Before the window is shown every child counts as not visible, and the checks for hidden
    // controls would pass without proving anything.
    m_main->show();
    for (QWidget* w :
         std::initializer_list<QWidget*>{m_main->PH8_Ball, m_main->PH8_Text, m_main->PH9_Ball, m_main->PH9_Text}) {
        // The optional steps are disabled as well as hidden, so showing them alone does not make
        // them usable.
        QVERIFY(!w->isVisible());
        QVERIFY(!w->isEnabled());
    }
    QVERIFY(!m_main->PG2_Text->isVisible());
    QVERIFY(!m_main->PH8_Canvas->isVisible());
    // The second progress bar is visible by itself although its label is hidden.
    QVERIFY(m_main->PG2->isVisible());
    QVERIFY(m_main->PgBar->isVisible());
    QCOMPARE(m_main->PgBar->maximum(), 100);
    QVERIFY(m_main->PH2_Canvas->isVisibleTo(m_main.get()));
    // Markers show the unlit picture; the separator its line.
    for (shell::Canvas* ball : m_main->balls())
        QCOMPARE(ball->backdrop().cacheKey(), pictures::B_OFF().cacheKey());
    // Equal cache keys mean the very same shared picture, which also covers the case of two
    // pictures that merely look alike.
    QCOMPARE(m_main->Canvas1->backdrop().cacheKey(), pictures::line().cacheKey());
    // The unit list: one column, no heading, no rows.
    QCOMPARE(m_main->ListBox1->columnCount(), 1);
    QVERIFY(m_main->ListBox1->isHeaderHidden());
    QCOMPARE(m_main->ListBox1->topLevelItemCount(), 0);
    QCOMPARE(m_main->windowTitle(), QStringLiteral("Setup Wizard"));
    // The user can close the window from its title bar but not maximize it, as the layout has
    // fixed places.
    QVERIFY(!(m_main->windowFlags() & Qt::WindowMaximizeButtonHint));
    QVERIFY(m_main->windowFlags() & Qt::WindowCloseButtonHint);
}

void TestLayout::nonVisualControls()
{
    // The constructor leaves 1; phase 0 comes only with move_to_phase(0), which the fixture's
    // openWizard() calls and this test does not.
    QCOMPARE(m_main->current_phase, 1);
    QVERIFY(m_main->Wizard_IP.isEmpty());
    QVERIFY(m_main->udps_array.empty());
    QVERIFY(m_main->UDPR);
    // A local port of 0 means that the socket exists but is not bound yet.
    QCOMPARE(m_main->UDPR->localPort(), quint16(0));
    // Timer1 has its period set but is off, while upg_timer is already in its repeating mode.
    QCOMPARE(m_main->Timer1->mode(), platform::Timer::Off);
    QCOMPARE(m_main->Timer1->period(), 1000);
    QCOMPARE(m_main->upg_timer->mode(), platform::Timer::Multiple);
    QCOMPARE(m_main->upg_timer->period(), 500);
    for (platform::Thread* t : {m_main->pg_thread, m_main->Exec_Thread, m_main->CFG_Thread})
        QVERIFY(!t->isRunning());
    QVERIFY(m_main->FTP1);
    // The window is the Qt parent and therefore deletes the uploader along with itself.
    QCOMPARE(m_main->FTP1->parent(), m_main.get());
    QVERIFY(!m_main->FTP1->IsRunning());
    QCOMPARE(m_main->FTP1->Port, 0);
    QVERIFY(m_main->FTP1->Address.isEmpty() && m_main->FTP1->Username.isEmpty() && m_main->FTP1->Password.isEmpty() &&
            m_main->FTP1->Directory.isEmpty());
    // Building the window must not send anything; the fake transport was set before the
    // constructor and would have recorded it.
    QVERIFY(m_fixture->transport.sent.isEmpty());
}

void TestLayout::headingClickSortsByThatColumn()
{
    QTreeWidget* list = m_main->ListBox1;
    // By design the list has one column and no heading, so the test first gives it something to
    // click.
    list->setHeaderHidden(false);
    list->setColumnCount(4);
    list->header()->resizeSection(1, 80);
    // Added in the order b, c, a, which is neither ascending nor descending, so both sorted orders
    // differ from the starting one.
    for (const char* host : {"nas-b", "nas-c", "nas-a"})
        new QTreeWidgetItem(list, {QString(), QString::fromLatin1(host), QString(), QString()});
    m_main->show();
    // Reads the host column from top to bottom, that is, in the order now displayed.
    auto hosts = [list] {
        QStringList out;
        for (int i = 0; i < list->topLevelItemCount(); ++i)
            out << list->topLevelItem(i)->text(1);
        return out;
    };
    auto click = [list](int column) {
        QTest::qWait(QApplication::doubleClickInterval() + 20); // one click each, not a double-click
        QHeaderView* h = list->header();
        // The header's viewport receives the mouse, and the point is the middle of the section,
        // clear of the edges where a press would start resizing. sectionViewportPosition() allows
        // for scrolling.
        QTest::mouseClick(h->viewport(), Qt::LeftButton, {},
                          QPoint(h->sectionViewportPosition(column) + h->sectionSize(column) / 2, h->height() / 2));
    };
    // No column is marked as sorted at first, so the ascending order after the next click comes
    // from that click.
    QVERIFY(!list->header()->isSortIndicatorShown());
    click(1);
    QCOMPARE(hosts(), (QStringList{"nas-a", "nas-b", "nas-c"}));
    QCOMPARE(list->header()->sortIndicatorSection(), 1);
    QCOMPARE(list->header()->sortIndicatorOrder(), Qt::AscendingOrder);
    click(1);
    QCOMPARE(hosts(), (QStringList{"nas-c", "nas-b", "nas-a"}));
    QCOMPARE(list->header()->sortIndicatorOrder(), Qt::DescendingOrder);
    // Another column starts ascending again.
    click(3);
    // The section before this one was left descending; a new column must not take that direction
    // over.
    QCOMPARE(list->header()->sortIndicatorSection(), 3);
    QCOMPARE(list->header()->sortIndicatorOrder(), Qt::AscendingOrder);
}

// Both windows use some of the same names, such as Progress_OK and StaticText4 at different
// places, so the flag tells which window to search and the row's tag carries the window's name.
void TestLayout::progressWindows_data()
{
    QTest::addColumn<bool>("firmware");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QRect>("rect");
    QTest::addColumn<QString>("text");
    auto set = [](const char* n, int l, int t, int w, int h, const char* text) {
        QTest::addRow("Set_Window.%s", n)
            << false << QString::fromLatin1(n) << QRect(l, t, w, h) << QString::fromLatin1(text);
    };
    auto fw = [](const char* n, int l, int t, int w, int h, const char* text) {
        QTest::addRow("FW_Window.%s", n) << true << QString::fromLatin1(n) << QRect(l, t, w, h)
                                         << QString::fromLatin1(text);
    };
    set("Progress_OK", 90, 200, 60, 22, "OK");
    set("StaticText1", 20, 38, 117, 20, "Network settings:");
    set("StaticText2", 20, 70, 117, 20, "Service settings:");
    set("StaticText3", 20, 102, 117, 20, "RAID settings:");
    set("StaticText4", 20, 134, 117, 20, "Password settings:");
    set("Set_PGW", 103, 157, 34, 31, "");
    set("Net_check", 149, 38, 80, 20, "OK");
    set("Svc_check", 149, 70, 80, 20, "OK");
    set("RAID_check", 149, 102, 80, 20, "OK");
    set("PW_check", 149, 134, 80, 20, "OK");
    set("LB1", 13, 266, 224, 134, "");
    fw("Progress_OK", 90, 246, 60, 22, "OK");
    fw("StaticText1", 16, 14, 117, 20, "Network settings:");
    fw("StaticText4", 16, 46, 117, 20, "Password settings:");
    fw("Set_PGW", 103, 203, 34, 31, "");
    fw("Net_check", 145, 14, 80, 20, "OK");
    fw("PW_check", 145, 46, 80, 20, "OK");
    fw("LB1", 8, 289, 224, 134, "");
    fw("CHK_IP_TEXT", 16, 78, 117, 20, "Check IP segment:");
    fw("Seg_chk", 145, 78, 80, 20, "OK");
    fw("StaticText7", 16, 110, 117, 20, "Uploading F/W:");
    fw("UP_chk", 145, 110, 80, 20, "OK");
    fw("StaticText9", 16, 142, 117, 20, "Installing F/W:");
    fw("Install_chk", 145, 142, 80, 20, "OK");
    fw("StaticText10", 16, 174, 117, 20, "Final restart:");
    fw("Restart_chk", 145, 174, 80, 20, "OK");
}

void TestLayout::progressWindows()
{
    QFETCH(bool, firmware);
    QFETCH(QString, name);
    QFETCH(QRect, rect);
    QFETCH(QString, text);
    // The shared instance is created on first use. As cleanup() closes it with the fixture, each
    // row starts with a new window in its design state.
    QWidget* window = firmware ? static_cast<QWidget*>(platform::shared<FW_Window>())
                               : static_cast<QWidget*>(platform::shared<Set_Window>());
    // Creating a progress window does not show it; whoever starts a run has to.
    QVERIFY(!window->isVisible());
    QCOMPARE(window->size(), firmware ? QSize(249, 279) : QSize(249, 250));
    QCOMPARE(window->windowTitle(), QStringLiteral("Progress..."));
    // With no title bar buttons, the user cannot close or minimize the window from there while a
    // run goes on.
    QVERIFY(!(window->windowFlags() &
              (Qt::WindowCloseButtonHint | Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint)));
    QCOMPARE(window->palette().color(QPalette::Window), QColor(0xCC, 0xCC, 0xCC));
    QWidget* w = window->findChild<QWidget*>(name);
    QVERIFY(w);
    // The controls are direct children of the window, so geometry() already gives window
    // coordinates.
    QCOMPARE(w->geometry(), rect);
    QCOMPARE(textOf(w), text);
    window->show();
    // Marks and wheel start hidden; the log lies wholly below the window.
    const bool hidden = name.endsWith(QLatin1String("_check")) || name.endsWith(QLatin1String("_chk")) ||
                        name == QLatin1String("Set_PGW");
    // Must come after show(), since nothing is visible before it. The suffix test covers the
    // result marks of both windows: RAID_check ends in one form, Restart_chk in the other.
    QCOMPARE(w->isVisible(), !hidden);
    // The log's top is 266 in a window 250 high, or 289 in one of 279, so it is shown but out of
    // sight.
    if (name == QLatin1String("LB1"))
        QVERIFY(w->y() >= window->height());
    if (name == QLatin1String("Progress_OK"))
        QVERIFY(w->isEnabled());
}

void TestLayout::welcomeWindow()
{
    // Unlike the progress windows, this one is visible as soon as it is created.
    Quenda1* welcome = platform::shared<Quenda1>();
    QVERIFY(welcome->isVisible());
    QCOMPARE(welcome->size(), QSize(499, 150));
    QCOMPARE(welcome->windowTitle(), QStringLiteral("Welcome"));
    QVERIFY(welcome->windowFlags() & Qt::FramelessWindowHint);
    QCOMPARE(welcome->BTN_Next->geometry(), QRect(438, 127, 60, 22));
    QCOMPARE(welcome->BTN_Next->text(), QStringLiteral("START"));
    QCOMPARE(welcome->BTN_Next->font().pixelSize(), 12);
    // The button never takes the keyboard focus, so neither Tab nor a click moves the focus to it.
    QCOMPARE(welcome->BTN_Next->focusPolicy(), Qt::NoFocus);
    QCOMPARE(welcome->backdrop().cacheKey(), pictures::bgwelcome().cacheKey());
    QCOMPARE(welcome->Timer1->mode(), platform::Timer::Single);
    QCOMPARE(welcome->Timer1->period(), 2000);
    // The single two-second count starts with the window, with no further call; code that needs
    // the window to stay as it is has to stop the timer.
    QVERIFY(welcome->Timer1->isCounting());
}

// Creates the application object before any test runs, which the widgets need. The moc output is
// included below because the Q_OBJECT class is declared in this source file, not in a header.
QTEST_MAIN(TestLayout)
#include "tst_layout.moc"
