// Takes a screenshot of each window and each phase of the wizard window:
// quenda-shell-screens <output folder>. For looking at the layouts by eye.
#include "ShellFixture.h"

#include "shell/FW_Window.h"
#include "shell/Quenda1.h"
#include "shell/Set_Window.h"
#include "wizard/UnitList.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTreeWidget>

// Needs one argument, the output folder, and returns 2 without it. Each window is set up by hand
// and rendered in turn, so no discovery, login or run takes place.
int main(int argc, char** argv)
{
    // QApplication takes argc by reference and removes the options it handles itself, such as
    // -platform, so the count checked next covers just the program name and the folder.
    QApplication app(argc, argv);
    if (argc != 2)
        return 2;
    const QDir out(QString::fromLocal8Bit(argv[1]));
    // Declared after the application, so it is destroyed first and closes the windows while the
    // application still exists.
    ShellFixture fixture;
    // grab() renders the widget itself, not the screen, so a window that was never shown can be
    // saved too.
    auto save = [&](QWidget* w, const char* name) { w->grab().save(out.filePath(QLatin1String(name))); };

    Quenda1* welcome = platform::shared<Quenda1>();
    // This timer counts from the window's creation on; stopping it keeps it from firing during the
    // screenshots.
    welcome->Timer1->setEnabled(false);
    save(welcome, "welcome.png");

    Main* wizard = fixture.openWizard();
    wizard->show();
    // The unit list as discovery leaves it, with a row whose host name holds
    // a line end and one with control characters in its firmware version:
    // every row one line high.
    wizard::unitlist::setUp(wizard->ListBox1);
    wizard->ListBox1->setEnabled(true);
    const QStringList rows[] = {
        {"1", "nas-one", "198.51.100.2", "02-0A-B3-00-4C-FE", "198.51.100.254", "255.255.255.0", "198.51.100.255",
         "198.51.100.53,", "LAN1", "QN-4200", "2.1.7", "FixedIP", "-1070373886", "100"},
        {"2", "nas\ntwo", "198.51.100.3", "02-0A-B3-00-4C-FF", "198.51.100.254", "255.255.255.0", "198.51.100.255", "",
         "LAN2", "QN-4200", "2.1.7", "DHCP", "-1070373885", "101"},
        {"3", "nas-three", "198.51.100.4", "02-0A-B3-00-4D-00", "198.51.100.254", "255.255.255.0", "198.51.100.255", "",
         "LAN1", "QN-2100", QStringLiteral("2.0\t\r\n9%1").arg(QChar(0x2028)), "FixedIP", "-1070373884", "102"}};
    for (const QStringList& cells : rows)
        wizard::unitlist::append(wizard->ListBox1, cells);
    // At the right end the last columns come into view; the bar goes back to 0 so that the phase
    // screenshots start at the first column.
    wizard->ListBox1->horizontalScrollBar()->setValue(wizard->ListBox1->horizontalScrollBar()->maximum());
    save(wizard->ListBox1, "unit-list-scrolled.png");
    wizard->ListBox1->horizontalScrollBar()->setValue(0);
    // Passwords of ten and eight characters: every mask shows whole.
    wizard->Pass_Field->setText(QStringLiteral("0123456789"));
    wizard->new_pass_field->setText(QStringLiteral("0123456789"));
    wizard->cfm_pass_field1->setText(QStringLiteral("01234567"));
    for (int phase : {0, 1, 2, 5, 6}) {
        wizard->move_to_phase(phase);
        save(wizard, qPrintable(QStringLiteral("phase%1-before-login.png").arg(phase)));
    }
    // A bay count other than 0 makes the second round differ from the first; it is static state,
    // hence the 0 afterwards.
    fixture.setSlotLimit(5);
    for (int phase : {0, 1, 2, 5, 6}) {
        wizard->move_to_phase(phase);
        save(wizard, qPrintable(QStringLiteral("phase%1-after-login.png").arg(phase)));
    }
    fixture.setSlotLimit(0);

    Set_Window* set = platform::shared<Set_Window>();
    set->show();
    // No worker writes these marks here, so text, colour and visibility are set by hand, and the
    // OK button is disabled as during a run.
    set->Net_check->setText(QStringLiteral("OK"));
    shell::setTextColor(set->Net_check, QColor(0x00, 0x4F, 0x00));
    set->Net_check->show();
    set->Set_PGW->show();
    set->Progress_OK->setEnabled(false);
    save(set, "set_window.png");

    FW_Window* fw = platform::shared<FW_Window>();
    fw->show();
    fw->Net_check->setText(QStringLiteral("OK"));
    shell::setTextColor(fw->Net_check, QColor(0x00, 0x4F, 0x00));
    fw->Net_check->show();
    fw->PW_check->setText(QStringLiteral("Skipped"));
    shell::setTextColor(fw->PW_check, QColor(0x00, 0x00, 0x9B));
    fw->PW_check->show();
    fw->UP_chk->setText(QStringLiteral("42%"));
    fw->UP_chk->show();
    fw->Set_PGW->show();
    fw->Progress_OK->setEnabled(false);
    save(fw, "fw_window.png");
    return 0;
}
