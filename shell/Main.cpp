/*
 * Builds the wizard's main window, wires controls to their handlers and shuts the workers down on
 * close. The constructor sets up the frame, then makes the controls in three passes, the later
 * ones relying on controls from the earlier. Small helpers give the controls a common look and
 * turn design coordinates into page coordinates. Key presses in the password fields go through the
 * event filter, and clicks on the list's headings are sorted by code here instead of the tree's
 * automatic sorting. Closing and destruction share one shutdown routine, which stops threads, then
 * timers, then sockets.
 */
#include "shell/Main.h"

#include "ftp/FTPUploadSocket.h"
#include "shell/Controls.h"
#include "shell/FW_Window.h"
#include "shell/Pictures.h"

#include <QApplication>
#include <QCloseEvent>
#include <QCursor>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProgressBar>
#include <QProxyStyle>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QStyleFactory>
#include <QTreeWidget>

using shell::Canvas;

namespace {

enum class Align { Left, Right, Centre };

// Each choice is also centred vertically. Left leaves the switch and takes the final return, which
// doubles as the result for a value outside the enum.
Qt::Alignment toQt(Align a)
{
    switch (a) {
    case Align::Right:
        return Qt::AlignRight | Qt::AlignVCenter;
    case Align::Centre:
        return Qt::AlignHCenter | Qt::AlignVCenter;
    case Align::Left:
        break;
    }
    return Qt::AlignLeft | Qt::AlignVCenter;
}

QLabel* makeLabel(QWidget* parent, const char* name, QRect geometry, const QString& text, Align align = Align::Left,
                  const QFont& font = shell::systemFont())
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(QLatin1String(name));
    label->setGeometry(geometry);
    label->setFont(font);
    label->setAlignment(toQt(align));
    shell::setTextColor(label, Qt::black);
    return label;
}

// A step label: wraps inside its bounds from the top, like the design's
// multi-line static texts.
QLabel* makeStepLabel(QWidget* parent, const char* name, QRect geometry, const QString& text, bool wraps)
{
    QLabel* label = makeLabel(parent, name, geometry, text);
    label->setWordWrap(wraps);
    // Replaces the vertical centring that makeLabel() has just set, so a caption of one line
    // starts at the same height as one that wraps.
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    return label;
}

Canvas* makeMarker(QWidget* parent, const char* name, int left, int top)
{
    auto* ball = new Canvas(parent);
    ball->setObjectName(QLatin1String(name));
    ball->setBackdrop(pictures::B_OFF());
    ball->setGeometry(left, top, 18, 19);
    return ball;
}

// Undimmed while the window is inactive: the inactive palette is the active one.
void keepUndimmed(QWidget* w)
{
    QPalette p = w->palette();
    // Copies the colours as they are at this moment, so this must run after the text colour is
    // set; a later change to the active group alone would bring back a difference.
    for (int role = 0; role < QPalette::NColorRoles; ++role)
        p.setColor(QPalette::Inactive, QPalette::ColorRole(role), p.color(QPalette::Active, QPalette::ColorRole(role)));
    w->setPalette(p);
}

QPushButton* makeButton(QWidget* parent, const char* name, QRect geometry, const QString& caption, const QFont& font)
{
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(QLatin1String(name));
    button->setFont(font);
    button->setGeometry(geometry);
    shell::setTextColor(button, Qt::black);
    return button;
}

QLineEdit* makeField(QWidget* parent, const char* name, QRect geometry)
{
    auto* field = new QLineEdit(parent);
    field->setObjectName(QLatin1String(name));
    field->setFont(shell::systemFont());
    field->setGeometry(geometry);
    QPalette p = field->palette();
    // Without a named group the colour goes into all of them, so a disabled field also stays black
    // on white, unlike labels and buttons coloured by setTextColor().
    p.setColor(QPalette::Base, Qt::white);
    p.setColor(QPalette::Text, Qt::black);
    field->setPalette(p);
    return field;
}

// Masks with the small bullet U+2022 (6.5 pixels in the 11-pixel system
// font) instead of the style's large dot U+25CF (9.6 pixels): with the large
// dot the 80-pixel password fields scrolled an eight-character password and
// cut off its first mask; with the bullet ten and more show whole.
class PasswordMaskStyle : public QProxyStyle
{
public:
    using QProxyStyle::QProxyStyle;

    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returned) const override
    {
        if (hint == SH_LineEdit_PasswordCharacter)
            return 0x2022;
        // All other hints go to the wrapped style, so the fields differ in their mask character
        // alone.
        return QProxyStyle::styleHint(hint, option, widget, returned);
    }
};

QLineEdit* makePasswordField(QWidget* parent, const char* name, QRect geometry)
{
    QLineEdit* field = makeField(parent, name, geometry);
    field->setEchoMode(QLineEdit::Password);
    // One style for every password field, over the application's own; the
    // application owns it, so it outlives the fields of every window.
    static QPointer<QStyle> masks;
    // The QPointer turns null when the application deletes the style, so a later call makes a new
    // one instead of using a dangling pointer.
    if (!masks) {
        // A proxy style takes ownership of the style it wraps. It therefore gets a fresh instance
        // made by name; wrapping the application's own style object would take that away from the
        // application.
        masks = new PasswordMaskStyle(QStyleFactory::create(QApplication::style()->name()));
        masks->setParent(qApp);
    }
    // setStyle() does not take ownership, which is why the style needed a parent above.
    field->setStyle(masks);
    return field;
}

Canvas* makePage(QWidget* parent, const char* name, QRect geometry)
{
    auto* page = new Canvas(parent);
    page->setObjectName(QLatin1String(name));
    page->setGeometry(geometry);
    return page;
}

QRadioButton* makeRadio(QWidget* parent, const char* name, int index, QRect geometry, const QString& caption)
{
    auto* radio = new QRadioButton(caption, parent);
    radio->setObjectName(QLatin1String(name));
    // Both members of a radio pair get the same object name, so this property is what tells them
    // apart.
    radio->setProperty("Index", index);
    radio->setFont(shell::systemFont());
    radio->setGeometry(geometry);
    shell::setTextColor(radio, Qt::black);
    return radio;
}

QGroupBox* makeGroup(QWidget* parent, const char* name, QRect geometry, const QString& caption)
{
    auto* group = new QGroupBox(caption, parent);
    group->setObjectName(QLatin1String(name));
    group->setFont(shell::systemFont());
    group->setGeometry(geometry);
    shell::setTextColor(group, Qt::black);
    return group;
}

QProgressBar* makeBar(QWidget* parent, const char* name, QRect geometry)
{
    auto* bar = new QProgressBar(parent);
    bar->setObjectName(QLatin1String(name));
    bar->setGeometry(geometry);
    bar->setRange(0, 100);
    bar->setValue(0);
    bar->setTextVisible(false);
    return bar;
}

// A control designed at window coordinates on a page designed at pageLeft,
// pageTop: its place inside the page.
QRect onPage(QPoint page, int left, int top, int width, int height)
{
    // For example, a label designed at 920, 538 on a page at 905, 486 lands at 15, 52 inside that
    // page. The size passes through unchanged.
    return QRect(left - page.x(), top - page.y(), width, height);
}

} // namespace

Main::Main()
{
    Layout();
    CreateControls();
}

Main::~Main()
{
    // Workers first: unwinding a body must still find the controls alive.
    stopWorkers();
}

std::array<Canvas*, 9> Main::balls() const
{
    // Slot 0 belongs to step 1, in the same order as texts(), so one index picks a marker and its
    // caption. The controls are created in another order, so call this after CreateControls().
    return {PH1_Ball, PH2_Ball, PH3_Ball, PH4_Ball, PH5_Ball, PH6_Ball, PH7_Ball, PH8_Ball, PH9_Ball};
}

std::array<QLabel*, 9> Main::texts() const
{
    return {PH1_Text, PH2_Text, PH3_Text, PH4_Text, PH5_Text, PH6_Text, PH7_Text, PH8_Text, PH9_Text};
}

void Main::setBackdrop(const QPixmap& picture)
{
    m_backdrop = picture;
    update();
}

void Main::Layout()
{
    setBackdrop(pictures::bgmain());
    setObjectName(QStringLiteral("Main"));
    setWindowTitle(QStringLiteral("Setup Wizard"));
    // CustomizeWindowHint drops the default title bar buttons, leaving the ones listed: minimize
    // and close, but no maximize, which suits the fixed size.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    setFixedSize(597, 443);
    setFont(shell::systemFont());
    // Needs the fixed size set above, since rect() supplies the half width and height. With an
    // available area of 1920 by 1080 at the origin the window goes to 959 - 298 = 661 and 539 -
    // 221 = 318. Without a screen it is not moved.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

void Main::paintEvent(QPaintEvent*)
{
    if (m_backdrop.isNull())
        return;
    QPainter painter(this);
    painter.drawPixmap(0, 0, m_backdrop);
}

// The order matters: the third pass puts Browser_BTN on the completion page made by the second,
// and ends by chaining the tab order through the list and buttons made by the first.
void Main::CreateControls()
{
    _CreateControls0();
    _CreateControls1();
    _CreateControls2();
}

void Main::_CreateControls0()
{
    ListBox1 = new shell::ListBox(this);
    ListBox1->setObjectName(QStringLiteral("ListBox1"));
    ListBox1->setGeometry(190, 94, 363, 279);
    ListBox1->setFont(shell::systemFont());
    ListBox1->setColumnCount(1);
    ListBox1->setHeaderHidden(true);
    ListBox1->setRootIsDecorated(false);
    ListBox1->setItemsExpandable(false);
    // With automatic sorting on, a new row would move to its sorted place as it is added or filled
    // in, and row indexes would shift. Sorting therefore happens on request, in headingClicked().
    ListBox1->setSortingEnabled(false);
    ListBox1->setSelectionMode(QAbstractItemView::SingleSelection);
    ListBox1->setSelectionBehavior(QAbstractItemView::SelectRows);
    ListBox1->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    ListBox1->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    ListBox1->setDragEnabled(false);
    ListBox1->header()->setSectionsClickable(true);
    ListBox1->header()->setSectionsMovable(false);
    // Fixed sections cannot be dragged by the user, but code can still set their widths.
    ListBox1->header()->setSectionResizeMode(QHeaderView::Fixed);
    ListBox1->header()->setStretchLastSection(false);
    connect(ListBox1, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* item, int column) {
        // itemClicked carries no position, so the cursor is read again here and converted to the
        // row area's coordinates. If the mouse has moved on since the click, this is its newer
        // place.
        const QPoint at = ListBox1->viewport()->mapFromGlobal(QCursor::pos());
        ListBox1_CellClick(ListBox1->indexOfTopLevelItem(item), column, at.x(), at.y());
    });
    connect(ListBox1, &shell::ListBox::rowAreaDoubleClicked, this, [this] { ListBox1_DoubleClick(); });
    connect(ListBox1->header(), &QHeaderView::sectionClicked, this, &Main::headingClicked);

    // The command bar: bold 12, top 401, 22 high.
    ReloadBTN =
        makeButton(this, "ReloadBTN", {309, 401, 60, 22}, QStringLiteral("Rescan"), shell::smallSystemFont(12, true));
    connect(ReloadBTN, &QPushButton::clicked, this, [this] { ReloadBTN_Action(); });
    NextBTN = makeButton(this, "NextBTN", {400, 401, 60, 22}, QStringLiteral("NEXT"), shell::systemFont(12, true));
    connect(NextBTN, &QPushButton::clicked, this, [this] { NextBTN_Action(); });
    EndBTN = makeButton(this, "EndBTN", {485, 401, 60, 22}, QStringLiteral("Exit"), shell::systemFont(12, true));
    // Must follow makeButton(), which sets the text colour that is copied to the inactive palette.
    keepUndimmed(EndBTN);
    connect(EndBTN, &QPushButton::clicked, this, [this] { EndBTN_Action(); });

    UDPR = platform::transport().createSocket();
    // This window is the receiver, which is what lets stopWorkers() cut the connection with
    // disconnect(this).
    connect(UDPR.get(), &platform::DatagramSocket::readyRead, this, [this] { UDPR_DataAvailable(); });

    Timer1 = new platform::Timer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    // The period is set while the timer is off, so building the window starts no time-out.
    Timer1->setMode(platform::Timer::Off);
    Timer1->setPeriod(1000);
    connect(Timer1, &platform::Timer::action, this, [this] { Timer1_Action(); });

    PgBar = makeBar(this, "PgBar", {200, 376, 337, 20});

    pg_thread = new platform::Thread(this);
    pg_thread->setObjectName(QStringLiteral("pg_thread"));
    // This only hands over the body; construction does not start the thread. The body captures
    // this window, so the thread has to be stopped before the window's members go.
    pg_thread->setBody([this] { pg_thread_Run(); });

    PH3_Ball = makeMarker(this, "PH3_Ball", 32, 180);
    PH4_Ball = makeMarker(this, "PH4_Ball", 32, 242);
    PH5_Ball = makeMarker(this, "PH5_Ball", 32, 304);
    // Tops of 473 and 528 lie below the window's height of 443, so these two markers and their
    // captions are out of sight as built.
    PH6_Ball = makeMarker(this, "PH6_Ball", 32, 473);
    PH7_Ball = makeMarker(this, "PH7_Ball", 32, 528);
    PH3_Text = makeStepLabel(this, "PH3_Text", {50, 180, 100, 36}, QStringLiteral("Network Configuration"), true);
    PH4_Text = makeStepLabel(this, "PH4_Text", {50, 242, 87, 32}, QStringLiteral("Change Password"), true);
    PH5_Text = makeStepLabel(this, "PH5_Text", {50, 304, 100, 36}, QStringLiteral("Complete"), true);
    PH7_Text = makeStepLabel(this, "PH7_Text", {50, 528, 100, 20}, QStringLiteral("Complete"), false);
    PH6_Text = makeStepLabel(this, "PH6_Text", {50, 473, 87, 33}, QStringLiteral("Change Password"), true);

    Title_Text =
        makeLabel(this, "Title_Text", {229, 57, 338, 20}, QString(), Align::Centre, shell::systemFont(16, true));

    Canvas1 = new Canvas(this);
    Canvas1->setObjectName(QStringLiteral("Canvas1"));
    Canvas1->setBackdrop(pictures::line());
    // 49 + 394 = 443, so the strip reaches exactly to the window's bottom edge.
    Canvas1->setGeometry(141, 49, 9, 394);
}

// The four pages made here start outside the 597 by 443 window, to its right or below it, and are
// not hidden. A page comes into view by being moved, and its children move along because their
// places are relative to it.
void Main::_CreateControls1()
{
    // Login page.
    const QPoint ph2(905, 486);
    // The page's left and top repeat ph2. Change both together, or the page's children shift
    // against its edge.
    PH2_Canvas = makePage(this, "PH2_Canvas", {905, 486, 252, 180});
    PH2_Canvas->setPaintHandler([this](QPainter& g) { PH2_Canvas_Paint(g); });
    const QFont bold = shell::systemFont(0, true);
    StaticText1 = makeLabel(PH2_Canvas, "StaticText1", onPage(ph2, 920, 538, 100, 20), QStringLiteral("Admin ID:"),
                            Align::Left, bold);
    StaticText2 = makeLabel(PH2_Canvas, "StaticText2", onPage(ph2, 918, 576, 100, 20), QStringLiteral("Password:"),
                            Align::Left, bold);
    ID_Field = makeField(PH2_Canvas, "ID_Field", onPage(ph2, 1016, 539, 118, 22));
    ID_Field->setText(QStringLiteral("admin"));
    // Read-only stops typing, but the field can still take the focus; the two settings below
    // suppress the focus ring.
    ID_Field->setReadOnly(true);
    ID_Field->setAttribute(Qt::WA_MacShowFocusRect, false);
    ID_Field->setStyleSheet(QStringLiteral("QLineEdit:focus { outline: none; }"));
    Pass_Field = makePasswordField(PH2_Canvas, "Pass_Field", onPage(ph2, 1015, 578, 119, 22));
    // Lets eventFilter() see each key press before the field does.
    Pass_Field->installEventFilter(this);

    // Network page.
    const QPoint ph3(633, -12);
    PH3_Canvas = makePage(this, "PH3_Canvas", {633, -12, 251, 282});
    PH3_Canvas->setPaintHandler([this](QPainter& g) { PH3_Canvas_Paint(g); });
    // The radio buttons are children of the group, so they are placed against its corner and not
    // the page's: 656 - 647 = 9 and 47 - 22 = 25.
    const QPoint tBox(647, 22);
    IP_T_GBox = makeGroup(PH3_Canvas, "IP_T_GBox", onPage(ph3, 647, 22, 226, 55), QStringLiteral("IP Type"));
    DHCP_BTN[0] = makeRadio(IP_T_GBox, "DHCP_BTN", 0, onPage(tBox, 656, 47, 100, 20), QStringLiteral("FixedIP"));
    DHCP_BTN[1] = makeRadio(IP_T_GBox, "DHCP_BTN", 1, onPage(tBox, 762, 47, 100, 20), QStringLiteral("DHCP"));
    // Checked before the signals are connected, so building the page does not run
    // DHCP_BTN_Action().
    DHCP_BTN[0]->setChecked(true);
    for (int i = 0; i < 2; ++i)
        connect(DHCP_BTN[i], &QRadioButton::toggled, this, [this, i](bool on) {
            // A change toggles two buttons, one off and one on. Acting on the one that goes on
            // gives a single call per change, also when code makes the choice.
            if (on)
                DHCP_BTN_Action(i);
        });
    const QPoint sBox(647, 84);
    IP_S_GBox = makeGroup(PH3_Canvas, "IP_S_GBox", onPage(ph3, 647, 84, 220, 176), QStringLiteral("IP Setting"));
    StaticText3 = makeLabel(IP_S_GBox, "StaticText3", onPage(sBox, 656, 115, 81, 20), QStringLiteral("IP address:"),
                            Align::Right);
    StaticText4 =
        makeLabel(IP_S_GBox, "StaticText4", onPage(sBox, 656, 147, 81, 20), QStringLiteral("Netmask:"), Align::Right);
    StaticText5 = makeLabel(IP_S_GBox, "StaticText5", onPage(sBox, 656, 179, 81, 20), QStringLiteral("Gateway IP:"),
                            Align::Right);
    StaticText6 = makeLabel(IP_S_GBox, "StaticText6", onPage(sBox, 656, 211, 81, 20), QStringLiteral("DNS Server:"),
                            Align::Right);
    IP_Field = makeField(IP_S_GBox, "IP_Field", onPage(sBox, 744, 114, 118, 22));
    // textChanged also fires when code sets the text, so the handler runs for values filled in
    // from a reply as well as for typing.
    connect(IP_Field, &QLineEdit::textChanged, this, [this] { IP_Field_TextChange(); });
    DNS_Field = new QPlainTextEdit(IP_S_GBox);
    DNS_Field->setObjectName(QStringLiteral("DNS_Field"));
    DNS_Field->setFont(shell::systemFont(10));
    DNS_Field->setGeometry(onPage(sBox, 744, 210, 118, 44));
    DNS_Field->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    DNS_Field->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Tab moves on to the next control; otherwise the editor would insert a tab character into the
    // address list.
    DNS_Field->setTabChangesFocus(true);
    DNS_Field->setLineWrapMode(QPlainTextEdit::NoWrap);
    {
        QPalette p = DNS_Field->palette();
        p.setColor(QPalette::Base, Qt::white);
        p.setColor(QPalette::Text, Qt::black);
        DNS_Field->setPalette(p);
    }
    connect(DNS_Field, &QPlainTextEdit::textChanged, this, [this] { DNS_Field_TextChange(); });
    GW_Field = makeField(IP_S_GBox, "GW_Field", onPage(sBox, 744, 178, 118, 22));
    connect(GW_Field, &QLineEdit::textChanged, this, [this] { GW_Field_TextChange(); });
    MASK_field = makeField(IP_S_GBox, "MASK_field", onPage(sBox, 744, 146, 118, 22));
    connect(MASK_field, &QLineEdit::textChanged, this, [this] { MASK_field_TextChange(); });
    // The page's top is negative, so subtracting it moves the label down: -3 - (-12) = 9.
    StaticText7 = makeLabel(PH3_Canvas, "StaticText7", onPage(ph3, 656, -3, 81, 20), QStringLiteral("Host Name:"));
    Host_Field = makeField(PH3_Canvas, "Host_Field", onPage(ph3, 744, -2, 118, 22));
    // The limit also cuts text set by code to its first 15 characters.
    Host_Field->setMaxLength(15);
    connect(Host_Field, &QLineEdit::textChanged, this, [this] { Host_Field_TextChange(); });
    // Without this chain Tab would follow the order of creation, in which DNS_Field comes before
    // GW_Field and MASK_field, and Host_Field comes last.
    setTabOrder(Host_Field, DHCP_BTN[0]);
    setTabOrder(DHCP_BTN[0], IP_Field);
    setTabOrder(IP_Field, MASK_field);
    setTabOrder(MASK_field, GW_Field);
    setTabOrder(GW_Field, DNS_Field);

    // Password page.
    const QPoint ph6(0, 726);
    PH6_Canvas = makePage(this, "PH6_Canvas", {0, 726, 250, 253});
    PH6_Canvas->setPaintHandler([this](QPainter& g) { PH6_Canvas_Paint(g); });
    new_pass_field = makePasswordField(PH6_Canvas, "new_pass_field", onPage(ph6, 135, 818, 80, 22));
    new_pass_field->installEventFilter(this);
    cfm_pass_field1 = makePasswordField(PH6_Canvas, "cfm_pass_field1", onPage(ph6, 135, 855, 80, 22));
    cfm_pass_field1->installEventFilter(this);
    StaticText8 = makeLabel(PH6_Canvas, "StaticText8", onPage(ph6, 18, 825, 100, 20), QStringLiteral("New Password:"),
                            Align::Left, bold);
    StaticText9 = makeLabel(PH6_Canvas, "StaticText9", onPage(ph6, 18, 857, 103, 20), QStringLiteral("Confirm Again:"),
                            Align::Left, bold);

    Exec_Thread = new platform::Thread(this);
    Exec_Thread->setObjectName(QStringLiteral("Exec_Thread"));
    Exec_Thread->setBody([this] { Exec_Thread_Run(); });

    // Completion page.
    const QPoint ph7(889, -34);
    PH7_Canvas = makePage(this, "PH7_Canvas", {889, -34, 249, 180});
    PH7_Canvas->setPaintHandler([this](QPainter& g) { PH7_Canvas_Paint(g); });
    Setup_other_BTN = makeButton(PH7_Canvas, "Setup_other_BTN", onPage(ph7, 951, 18, 124, 22),
                                 QStringLiteral("Setup Other Device"), shell::systemFont(12));
    Setup_other_BTN->setFocusPolicy(Qt::NoFocus);
    connect(Setup_other_BTN, &QPushButton::clicked, this, [this] { Setup_other_BTN_Action(); });
}

void Main::_CreateControls2()
{
    // Repeats the completion page's corner from _CreateControls1(); the two must stay equal for
    // the page's buttons to line up.
    const QPoint ph7(889, -34);
    Browser_BTN = makeButton(PH7_Canvas, "Browser_BTN", onPage(ph7, 949, 73, 124, 22), QStringLiteral("Start Browser"),
                             shell::systemFont(12));
    Browser_BTN->setFocusPolicy(Qt::NoFocus);
    keepUndimmed(Browser_BTN);
    connect(Browser_BTN, &QPushButton::clicked, this, [this] { Browser_BTN_Action(); });

    // The firmware run sets the server, account and folder before each start.
    FTP1 = new FTPUploadSocket;
    // Gives the uploader to the window, which deletes it with its other children.
    FTP1->setParent(this);
    FTP1->setObjectName(QStringLiteral("FTP1"));
    FTP1->Address.clear();
    FTP1->Port = 0;
    FTP1->Username.clear();
    FTP1->Password.clear();
    FTP1->Directory.clear();
    connect(FTP1, &FTPUploadSocket::Error, this, [this](const QString& message) { FTP1_Error(message); });
    connect(FTP1, &FTPUploadSocket::Progress, this, [this](int percent) { FTP1_Progress(percent); });
    connect(FTP1, &FTPUploadSocket::Done, this, [this] { FTP1_Done(); });

    start_browser_1 = makeButton(this, "start_browser_1", {189, 401, 96, 22}, QStringLiteral("Start Browser"),
                                 shell::smallSystemFont(12, true));
    connect(start_browser_1, &QPushButton::clicked, this, [this] { start_browser_1_Action(); });

    PH8_Ball = makeMarker(this, "PH8_Ball", -55, 315);
    PH8_Ball->hide();
    PH8_Ball->setEnabled(false);
    PH8_Text = makeStepLabel(this, "PH8_Text", {-37, 315, 100, 36}, QStringLiteral("Initializing/\rConfiguring"), true);
    // Hiding matters here: the caption runs from x -37 to 63, so part of it would otherwise show
    // at the window's left edge.
    PH8_Text->hide();
    PH8_Text->setEnabled(false);
    PH9_Ball = makeMarker(this, "PH9_Ball", -55, 378);
    PH9_Ball->hide();
    PH9_Ball->setEnabled(false);
    PH9_Text = makeStepLabel(this, "PH9_Text", {-37, 378, 100, 36}, QStringLiteral("Initial \rFirmware"), true);
    PH9_Text->hide();
    PH9_Text->setEnabled(false);

    const QPoint ph8(-55, 534);
    PH8_Canvas = makePage(this, "PH8_Canvas", {-55, 534, 251, 180});
    PH8_Canvas->hide();
    // Neither radio button is checked here, so until one is selected the pair holds no choice.
    Upgrade_radio_btn[0] = makeRadio(PH8_Canvas, "Upgrade_radio_btn", 0, onPage(ph8, -18, 573, 159, 27),
                                     QStringLiteral("Initialize new system"));
    Upgrade_radio_btn[1] = makeRadio(PH8_Canvas, "Upgrade_radio_btn", 1, onPage(ph8, -18, 657, 159, 27),
                                     QStringLiteral("Configure system"));

    upg_timer = new platform::Timer(this);
    upg_timer->setObjectName(QStringLiteral("upg_timer"));
    upg_timer->setMode(platform::Timer::Multiple);
    upg_timer->setPeriod(500);
    // Its bar PG2 is never seen, so it sweeps only when the wizard starts it.
    upg_timer->setEnabled(false);
    connect(upg_timer, &platform::Timer::action, this, [this] { upg_timer_Action(); });

    CFG_Thread = new platform::Thread(this);
    CFG_Thread->setObjectName(QStringLiteral("CFG_Thread"));
    CFG_Thread->setBody([this] { CFG_Thread_Run(); });

    PG2 = makeBar(this, "PG2", {290, 418, 298, 20});
    PG2_Text = makeLabel(this, "PG2_Text", {149, 418, 129, 20}, QStringLiteral("Progress:"), Align::Right);
    PG2_Text->hide();

    PH2_Ball = makeMarker(this, "PH2_Ball", 32, 118);
    PH2_Text = makeStepLabel(this, "PH2_Text", {50, 118, 64, 31}, QStringLiteral("Login System"), true);
    PH1_Ball = makeMarker(this, "PH1_Ball", 32, 57);
    PH1_Text = makeStepLabel(this, "PH1_Text", {50, 57, 87, 31}, QStringLiteral("Device Discovery"), true);

    QFont versionFont = shell::systemFont(10);
    // versionFont is a separate copy, so the underline reaches this label alone.
    versionFont.setUnderline(true);
    VersionText = makeLabel(this, "VersionText", {477, 68, 100, 20}, QString(), Align::Right, versionFont);

    // Pages that no phase shows.
    PH4_Canvas = makePage(this, "PH4_Canvas", {-300, 600, 250, 180});
    PH4_Canvas->hide();
    PH5_Canvas = makePage(this, "PH5_Canvas", {-300, 800, 250, 180});
    PH5_Canvas->hide();
    PH9_Canvas = makePage(this, "PH9_Canvas", {600, 500, 363, 279});
    PH9_Canvas->hide();
    // The list has the same size as its page and is a child of it, so it stays hidden as long as
    // the page does.
    HDD_List = new QTreeWidget(PH9_Canvas);
    HDD_List->setObjectName(QStringLiteral("HDD_List"));
    HDD_List->setGeometry(0, 0, 363, 279);
    HDD_List->setFont(shell::systemFont());
    HDD_List->setRootIsDecorated(false);
    HDD_List->setColumnCount(1);
    HDD_List->setHeaderHidden(true);

    // The tab order of the frame: list, Rescan, Next, Exit, Start Browser.
    setTabOrder(ListBox1, ReloadBTN);
    setTabOrder(ReloadBTN, NextBTN);
    setTabOrder(NextBTN, EndBTN);
    setTabOrder(EndBTN, start_browser_1);
}

// Sorts by the clicked column. A first click on a column sorts ascending, a second on the same one
// descending, a third ascending again; moving to another column starts with ascending.
void Main::headingClicked(int column)
{
    // The header flips its own indicator on a click; the direction is kept
    // here so that it is the same whatever the header did.
    m_sortOrder =
        column == m_sortColumn && m_sortOrder == Qt::AscendingOrder ? Qt::DescendingOrder : Qt::AscendingOrder;
    // Stored after the direction is worked out, because that compares the click with the previous
    // column.
    m_sortColumn = column;
    QHeaderView* header = ListBox1->header();
    header->setSortIndicatorShown(true);
    header->setSortIndicator(column, m_sortOrder);
    // A true result means that the column has been sorted already. On false the tree compares the
    // cells itself, and for plain text that puts "10" before "9".
    if (!ListBox1_SortColumn(column))
        ListBox1->sortItems(column, m_sortOrder);
    // Set once more so that the arrow ends on the kept column and direction, whatever the sort did
    // to the header.
    header->setSortIndicator(column, m_sortOrder);
}

bool Main::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress &&
        (watched == Pass_Field || watched == new_pass_field || watched == cfm_pass_field1)) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // Return and the keypad's Enter both become "\r", so the handlers have one character to
        // test for. Keys that produce no text, such as the arrows, arrive as an empty string.
        const QString text =
            key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter ? QStringLiteral("\r") : key->text();
        bool consumed = false;
        if (watched == Pass_Field)
            consumed = Pass_Field_KeyDown(text);
        else if (watched == new_pass_field)
            consumed = new_pass_field_KeyDown(text);
        else
            consumed = cfm_pass_field1_KeyDown(text);
        // True swallows the key so that the field never gets it; false lets the field process it
        // as usual. Either way the base class filter is skipped for these presses.
        return consumed;
    }
    return SharedWindow::eventFilter(watched, event);
}

// Runs from closeEvent() and again from the destructor, so each step must bear being repeated.
// Threads go first, so that the workers are dealt with before the timers and sockets they may use.
void Main::stopWorkers()
{
    const platform::Thread* self = platform::Thread::current();
    // The call may come from one of these workers. That one is passed over, so it can carry on
    // through the remaining steps.
    for (platform::Thread* worker : {pg_thread, Exec_Thread, CFG_Thread})
        if (worker && worker != self)
            worker->kill();
    for (platform::Timer* timer : {Timer1, upg_timer})
        if (timer)
            timer->setEnabled(false);
    // No reply is handled once the window closes, also one already queued.
    if (UDPR) {
        UDPR->disconnect(this);
        UDPR->close();
    }
    // Entries are used without a null test, so the array must hold live sockets only. They are
    // closed but stay in the array.
    for (const auto& socket : udps_array)
        socket->close();
}

void Main::closeEvent(QCloseEvent* event)
{
    // A close event that arrives while the window is already closing skips the shutdown and goes
    // straight to the base class.
    if (!isClosing()) {
        stopWorkers();
        // The result is null when there is no firmware window. One that exists is closed too,
        // since the workers have just been stopped and the wizard behind it is going away.
        if (FW_Window* fw = platform::findShared<FW_Window>())
            fw->close();
    }
    SharedWindow::closeEvent(event);
}
