#pragma once

#include "platform/SharedWindow.h"
#include "platform/Thread.h"
#include "platform/Timer.h"
#include "platform/Transport.h"
#include "shell/Controls.h"

#include <QHostAddress>
#include <QPixmap>
#include <QStringList>

#include <array>
#include <memory>
#include <vector>

class QGroupBox;
class QLabel;
class QLineEdit;
class QPainter;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QTreeWidget;
class FTPUploadSocket;

// A request on its way out: the bytes and where udps_Write sends them.
struct OutgoingDatagram
{
    QHostAddress address;
    quint16 port = 0;
    QByteArray data;
};

// The wizard window: the step column on the left, the pages on the right and
// the command bar at the bottom. Reached through platform::shared<Main>().
// The constructor lays the window out and creates every control with its
// design settings and its event bindings; the behaviour behind the handlers
// is the wizard's. Every control is a Qt widget or one of the shell's own
// (shell/Controls.h), named as the design names it; geometry is in pixels of
// the 597 x 443 content area.
//
// Event bindings (made once, in the constructor):
// - QPushButton::clicked -> <name>_Action; a radio member turning on -> its
//   array's _Action with the member's index.
// - ListBox1 (shell::ListBox, one top-level item per row): itemClicked ->
//   ListBox1_CellClick(row, column, x, y); a left double-click anywhere in
//   the row area of the enabled list, on a row or beside the rows ->
//   ListBox1_DoubleClick, once (shell::ListBox); a click on a heading -> ListBox1_SortColumn(column)
//   with the header's sort indicator already set to that column and its new
//   direction (the reverse of the last direction when the same column is
//   clicked again, else ascending); when the handler returns false the list
//   sorts itself by that column's text, when true it has sorted itself; the
//   indicator stays on the clicked column either way.
// - QLineEdit / QPlainTextEdit textChanged -> <name>_TextChange.
// - KeyDown of the three password fields: every key press, as its text
//   ("\r" for Return and Enter); a true result consumes the key.
// - Canvas paint -> PHn_Canvas_Paint(painter) after the backdrop.
// - UDPR readyRead -> UDPR_DataAvailable; Timer action -> <name>_Action;
//   Thread body -> <name>_Run; FTP1 Error/Progress/Done -> FTP1_*.
//
// Closing the window (close box, Exit, or any close()) first stops every
// worker and timer of the window and the listening socket, force-closes the
// firmware progress window, then runs Event_Close; so nothing of this window
// runs after it has closed.
class Main : public platform::SharedWindow
{
    Q_OBJECT
public:
    Main();
    ~Main() override;

    // The backdrop picture (the design's is bgmain).
    void setBackdrop(const QPixmap& picture);

    // Step column.
    std::array<shell::Canvas*, 9> balls() const;
    std::array<QLabel*, 9> texts() const;

    // --- controls (first creation step) ---
    shell::ListBox* ListBox1 = nullptr;
    QPushButton* ReloadBTN = nullptr;
    QPushButton* NextBTN = nullptr;
    QPushButton* EndBTN = nullptr;
    std::unique_ptr<platform::DatagramSocket> UDPR;
    platform::Timer* Timer1 = nullptr;
    QProgressBar* PgBar = nullptr;
    platform::Thread* pg_thread = nullptr;
    shell::Canvas* PH3_Ball = nullptr;
    shell::Canvas* PH4_Ball = nullptr;
    shell::Canvas* PH5_Ball = nullptr;
    shell::Canvas* PH6_Ball = nullptr;
    shell::Canvas* PH7_Ball = nullptr;
    QLabel* PH3_Text = nullptr;
    QLabel* PH4_Text = nullptr;
    QLabel* PH5_Text = nullptr;
    QLabel* PH7_Text = nullptr;
    QLabel* PH6_Text = nullptr;
    QLabel* Title_Text = nullptr;
    shell::Canvas* Canvas1 = nullptr;

    // --- pages (second creation step) ---
    shell::Canvas* PH2_Canvas = nullptr; // login
    QLabel* StaticText1 = nullptr;
    QLabel* StaticText2 = nullptr;
    QLineEdit* ID_Field = nullptr;
    QLineEdit* Pass_Field = nullptr;
    shell::Canvas* PH3_Canvas = nullptr; // network configuration
    QGroupBox* IP_T_GBox = nullptr;
    std::array<QRadioButton*, 2> DHCP_BTN{}; // 0 "FixedIP", 1 "DHCP"
    QGroupBox* IP_S_GBox = nullptr;
    QLabel* StaticText3 = nullptr;
    QLabel* StaticText4 = nullptr;
    QLabel* StaticText5 = nullptr;
    QLabel* StaticText6 = nullptr;
    QLineEdit* IP_Field = nullptr;
    QPlainTextEdit* DNS_Field = nullptr;
    QLineEdit* GW_Field = nullptr;
    QLineEdit* MASK_field = nullptr;
    QLabel* StaticText7 = nullptr;
    QLineEdit* Host_Field = nullptr;
    shell::Canvas* PH6_Canvas = nullptr; // change password
    QLineEdit* new_pass_field = nullptr;
    QLineEdit* cfm_pass_field1 = nullptr;
    QLabel* StaticText8 = nullptr;
    QLabel* StaticText9 = nullptr;
    platform::Thread* Exec_Thread = nullptr;
    shell::Canvas* PH7_Canvas = nullptr; // complete
    QPushButton* Setup_other_BTN = nullptr;

    // --- third creation step ---
    QPushButton* Browser_BTN = nullptr;
    FTPUploadSocket* FTP1 = nullptr;
    QPushButton* start_browser_1 = nullptr;
    shell::Canvas* PH8_Ball = nullptr;
    QLabel* PH8_Text = nullptr;
    shell::Canvas* PH9_Ball = nullptr;
    QLabel* PH9_Text = nullptr;
    shell::Canvas* PH8_Canvas = nullptr;              // never shown: the initialise-or-configure choice
    std::array<QRadioButton*, 2> Upgrade_radio_btn{}; // 0 "Initialize new system", 1 "Configure system"
    platform::Timer* upg_timer = nullptr;
    platform::Thread* CFG_Thread = nullptr;
    QProgressBar* PG2 = nullptr;
    QLabel* PG2_Text = nullptr;
    shell::Canvas* PH2_Ball = nullptr;
    QLabel* PH2_Text = nullptr;
    shell::Canvas* PH1_Ball = nullptr;
    QLabel* PH1_Text = nullptr;
    QLabel* VersionText = nullptr;
    // Pages that no phase shows; HDD_List (the disk list) lies on PH9_Canvas.
    shell::Canvas* PH4_Canvas = nullptr;
    shell::Canvas* PH5_Canvas = nullptr;
    shell::Canvas* PH9_Canvas = nullptr;
    QTreeWidget* HDD_List = nullptr;

    // --- properties ---
    int current_phase = 1; // written only by move_to_phase
    bool FTP_DONE = false;
    bool FTP_Success = false;
    int INSTALL_DONE = 0;
    QString Old_PW;
    int PH3_Y_ORG = 0;
    int PH6_Y_ORG = 0;
    int PH7_Y_ORG = 0;
    int Set_Window_PW_STR_Y_ORG = 0;
    std::vector<std::unique_ptr<platform::DatagramSocket>> udps_array;
    QStringList Wizard_IP;

    // --- event handlers ---
    bool ListBox1_CellClick(int row, int column, int x, int y);
    void ListBox1_DoubleClick();
    bool ListBox1_SortColumn(int column);
    void ReloadBTN_Action();
    void NextBTN_Action();
    void EndBTN_Action();
    void UDPR_DataAvailable();
    void Timer1_Action();
    void pg_thread_Run();
    void PH2_Canvas_Paint(QPainter& g);
    bool Pass_Field_KeyDown(const QString& key);
    void PH3_Canvas_Paint(QPainter& g);
    void DHCP_BTN_Action(int index);
    void IP_Field_TextChange();
    void DNS_Field_TextChange();
    void GW_Field_TextChange();
    void MASK_field_TextChange();
    void Host_Field_TextChange();
    void PH6_Canvas_Paint(QPainter& g);
    bool new_pass_field_KeyDown(const QString& key);
    bool cfm_pass_field1_KeyDown(const QString& key);
    void Exec_Thread_Run();
    void PH7_Canvas_Paint(QPainter& g);
    void Setup_other_BTN_Action();
    void Browser_BTN_Action();
    void FTP1_Error(const QString& message);
    void FTP1_Progress(int percent);
    void FTP1_Done();
    void start_browser_1_Action();
    void upg_timer_Action();
    void CFG_Thread_Run();

    void Event_Close() override;
    void Event_Open() override;

    // --- methods ---
    bool Check_IP(const QString& text);
    bool Check_segment(const QString& address, int port);
    void control_buttons(int reload, int next, int end);
    bool Do_upgrade();
    bool Final_restart();
    bool FTP_Upload(const QString& address, const QString& password, const QString& fileName);
    void move_to_phase(int n);
    void PRESS_NEXT();
    void udps_Write(const OutgoingDatagram& datagram);

    // Stops every worker and timer of the window and closes its sockets, so
    // nothing of it runs any more: on close, and in a copy that refuses to run.
    void stopWorkers();

protected:
    void closeEvent(QCloseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Layout();
    void CreateControls();
    void _CreateControls0();
    void _CreateControls1();
    void _CreateControls2();
    void headingClicked(int column);

    QPixmap m_backdrop;
    int m_sortColumn = -1; // the heading clicked last, and its direction
    Qt::SortOrder m_sortOrder = Qt::AscendingOrder;
};
