/*
 * Switches the wizard between its pages and keeps the step column, title and command buttons in
 * line with the current phase. move_to_phase first resets every step marker, lays the column out
 * by the target's hdd_bays, stores current_phase, then lights one step and shows one page. The
 * Next and Back handlers read current_phase to choose their following move. The layout relies on
 * the tops saved when the window opened, so those must be recorded before the first call.
 * control_buttons adjusts the buttons afterwards, and the paint handlers draw the page frames.
 */
#include "protocol/PacketProcess.h"
#include "shell/Controls.h"
#include "shell/Main.h"
#include "shell/Pictures.h"
#include "shell/Set_Window.h"

#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QTreeWidget>

namespace {

const QColor kStepOff(0x00, 0x00, 0x00);
const QColor kStepOn(0x00, 0x00, 0xFF);

// Ties a phase number to its title and to a position in the step column. The two numbers are
// separate because a phase need not have a step of its own.
struct PhaseLook
{
    int phase;
    const char* title;
    int step; // 0-based index of the lit step
};

// Phases 3 and 4 have no entry. Each step must be a valid index into both balls() and texts().
constexpr PhaseLook kPhases[] = {
    {0, "Device Discovery", 0}, {1, "Login System", 1}, {2, "Network Configuration", 2},
    {5, "Change Password", 5},  {6, "Complete", 6},
};

void setTop(QWidget* w, int top)
{
    w->move(w->x(), top);
}

// The rounded double frame of a shown page.
void paintPageFrame(QPainter& g, const QWidget* page)
{
    g.setRenderHint(QPainter::Antialiasing);
    g.setBrush(Qt::NoBrush);
    // A 2-pixel pen reaches one pixel to either side of its path, so an inset of 1 keeps the outer
    // line within the page. The inner line, inset by 3, starts where the outer one ends.
    g.setPen(QPen(QColor(0xB3, 0xB3, 0xB3), 2));
    g.drawRoundedRect(QRectF(page->rect()).adjusted(1, 1, -1, -1), 7.5, 7.5);
    g.setPen(QPen(QColor(0xE6, 0xE6, 0xE6), 2));
    g.drawRoundedRect(QRectF(page->rect()).adjusted(3, 3, -3, -3), 7.5, 7.5);
}

} // namespace

// Can be called again for the same phase: everything is set from fixed values or saved tops, not
// from the previous phase.
void Main::move_to_phase(int n)
{
    // Both lists are indexed by the same step, so their orders must match.
    const auto markers = balls();
    const auto labels = texts();
    for (shell::Canvas* ball : markers)
        ball->setBackdrop(pictures::B_OFF());
    for (QLabel* label : labels)
        shell::setTextColor(label, kStepOff);

    // Step column: before a login the column shows steps 1 to 5; after one,
    // steps 6 and 7 take the places of 4 and 5, so phases 5 and 6 light them.
    Set_Window* progress = platform::shared<Set_Window>();
    if (PacketProcess::current_target.hdd_bays == 5) {
        for (QWidget* w :
             {static_cast<QWidget*>(PH4_Text), static_cast<QWidget*>(PH5_Text), static_cast<QWidget*>(PH4_Ball),
              static_cast<QWidget*>(PH5_Ball), static_cast<QWidget*>(PH8_Ball), static_cast<QWidget*>(PH8_Text),
              static_cast<QWidget*>(PH9_Ball), static_cast<QWidget*>(PH9_Text)})
            w->hide();
        setTop(PH3_Text, PH3_Y_ORG);
        setTop(PH3_Ball, PH3_Y_ORG);
        // PH4_Text and PH5_Text are hidden but never moved here, so their tops serve as fixed
        // slots for steps 6 and 7.
        setTop(PH6_Text, PH4_Text->y());
        setTop(PH6_Ball, PH4_Text->y());
        setTop(PH7_Text, PH5_Text->y());
        setTop(PH7_Ball, PH5_Text->y());
        for (QWidget* w : {static_cast<QWidget*>(progress->Svc_check), static_cast<QWidget*>(progress->StaticText2),
                           static_cast<QWidget*>(progress->RAID_check), static_cast<QWidget*>(progress->StaticText3)})
            w->hide();
        // The progress window closes the same kind of gap: its password row takes the top of the
        // hidden Svc_check row.
        setTop(progress->StaticText4, progress->Svc_check->y());
        setTop(progress->PW_check, progress->Svc_check->y());
    } else {
        // Undoes the compact layout, which matters when the user returns to discovery and hdd_bays
        // is set back to 0.
        for (QWidget* w : {static_cast<QWidget*>(PH4_Ball), static_cast<QWidget*>(PH5_Ball),
                           static_cast<QWidget*>(PH4_Text), static_cast<QWidget*>(PH5_Text)})
            w->show();
        for (QWidget* w : {static_cast<QWidget*>(PH8_Ball), static_cast<QWidget*>(PH8_Text),
                           static_cast<QWidget*>(PH9_Ball), static_cast<QWidget*>(PH9_Text)})
            w->hide();
        setTop(PH3_Text, PH3_Y_ORG);
        setTop(PH3_Ball, PH3_Y_ORG);
        // Restored from the saved tops rather than by an offset, so repeated switches cannot make
        // the labels drift.
        setTop(PH6_Text, PH6_Y_ORG);
        setTop(PH6_Ball, PH6_Y_ORG);
        setTop(PH7_Text, PH7_Y_ORG);
        setTop(PH7_Ball, PH7_Y_ORG);
        for (QWidget* w : {static_cast<QWidget*>(progress->Svc_check), static_cast<QWidget*>(progress->StaticText2),
                           static_cast<QWidget*>(progress->RAID_check), static_cast<QWidget*>(progress->StaticText3)})
            w->show();
        setTop(progress->StaticText4, Set_Window_PW_STR_Y_ORG);
        setTop(progress->PW_check, Set_Window_PW_STR_Y_ORG);
    }

    // Common starting state; the switch further down overrides it for single phases, so it has to
    // come first.
    PG2_Text->hide();
    PG2->hide();
    start_browser_1->setEnabled(false);
    ReloadBTN->setEnabled(true);
    NextBTN->setEnabled(true);

    current_phase = n;

    // Stays null for a phase without an entry: no step is lit and the old title remains.
    const PhaseLook* look = nullptr;
    for (const PhaseLook& p : kPhases)
        if (p.phase == n)
            look = &p;
    if (look) {
        markers[look->step]->setBackdrop(pictures::B_ON());
        shell::setTextColor(labels[look->step], kStepOn);
        Title_Text->setText(QString::fromLatin1(look->title));
    }
    // Stays null for phase 0, which hides every canvas and leaves the place to the unit list.
    shell::Canvas* shown = nullptr;
    switch (n) {
    case 1:
        shown = PH2_Canvas;
        break;
    case 2:
        shown = PH3_Canvas;
        break;
    case 5:
        shown = PH6_Canvas;
        break;
    case 6:
        shown = PH7_Canvas;
        break;
    default:
        break;
    }
    for (shell::Canvas* page :
         {PH2_Canvas, PH3_Canvas, PH4_Canvas, PH5_Canvas, PH6_Canvas, PH7_Canvas, PH8_Canvas, PH9_Canvas})
        page->setVisible(page == shown);

    // Coming back to the list with a unit still selected leaves Next usable; without a selection
    // it waits for a click on a row.
    const bool rowSelected = !ListBox1->selectedItems().isEmpty();
    switch (n) {
    case 0:
        ListBox1->show();
        start_browser_1->show();
        start_browser_1->setEnabled(rowSelected);
        ReloadBTN->setText(QStringLiteral("Rescan"));
        ReloadBTN->show();
        ReloadBTN->setEnabled(true);
        NextBTN->setText(QStringLiteral("Next"));
        NextBTN->show();
        NextBTN->setEnabled(rowSelected);
        ListBox1->setFocus();
        break;
    case 1:
    case 2:
    case 5:
        ListBox1->hide();
        PgBar->hide();
        start_browser_1->hide();
        ReloadBTN->setText(QStringLiteral("Back"));
        // Phase 1 needs no text of its own: it is reached from phase 0 or 2, and both have already
        // set "Next".
        if (n == 2)
            NextBTN->setText(QStringLiteral("Next"));
        else if (n == 5)
            NextBTN->setText(QStringLiteral("End"));
        if (n == 1)
            Pass_Field->setFocus();
        else if (n == 2)
            NextBTN->setFocus();
        else
            new_pass_field->setFocus();
        break;
    case 6:
        ListBox1->hide();
        PgBar->hide();
        start_browser_1->hide();
        ReloadBTN->hide();
        NextBTN->hide();
        // Starting a run from the password page disables all three buttons, so Exit, the only one
        // left showing here, must be enabled again.
        EndBTN->setEnabled(true);
        break;
    default:
        break;
    }
}

// 1 enables a button, 0 disables it, and another value leaves it as it is. Visibility is not
// touched. Since move_to_phase enables Back and Next itself, a call meant to restrict them on the
// new page has to come after it.
void Main::control_buttons(int reload, int next, int end)
{
    const std::pair<QPushButton*, int> settings[] = {{ReloadBTN, reload}, {NextBTN, next}, {EndBTN, end}};
    for (const auto& [button, value] : settings)
        if (value == 0 || value == 1)
            button->setEnabled(value == 1);
}

// The four pages that move_to_phase can show each pass their own canvas, since the frame is fitted
// to that canvas's rectangle.
void Main::PH2_Canvas_Paint(QPainter& g)
{
    paintPageFrame(g, PH2_Canvas);
}
void Main::PH3_Canvas_Paint(QPainter& g)
{
    paintPageFrame(g, PH3_Canvas);
}
void Main::PH6_Canvas_Paint(QPainter& g)
{
    paintPageFrame(g, PH6_Canvas);
}
void Main::PH7_Canvas_Paint(QPainter& g)
{
    paintPageFrame(g, PH7_Canvas);
}
