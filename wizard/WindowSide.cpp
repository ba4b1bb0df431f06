// What the protocol module's replies do to the windows.

#include "wizard/WindowSide.h"

#include "wizard/Runs.h"
#include "wizard/UnitList.h"

#include "platform/Dialogs.h"
#include "platform/Thread.h"
#include "protocol/PacketProcess.h"
#include "protocol/WindowSide.h"
#include "shell/Controls.h"
#include "shell/FW_Window.h"
#include "shell/Main.h"
#include "shell/Set_Window.h"

#include <QAbstractItemModel>
#include <QGroupBox>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeWidget>

namespace wizard {

namespace {

class MainWindowSide : public PacketProcess::WindowSide
{
public:
    void attach(Main& w)
    {
        main = &w;
        m_macsValid = false;
        QAbstractItemModel* model = w.ListBox1->model();
        const auto forget = [this] { m_macsValid = false; };
        QObject::connect(model, &QAbstractItemModel::modelReset, model, forget);
        QObject::connect(model, &QAbstractItemModel::layoutChanged, model, forget);
        QObject::connect(model, &QAbstractItemModel::rowsRemoved, model, forget);
    }

    QStringList wizard_ips() override { return main ? main->Wizard_IP : QStringList(); }

    int unit_list_row_count() override { return main ? main->ListBox1->topLevelItemCount() : 0; }
    QString unit_list_cell(int row, int column) override
    {
        if (!main)
            return QString();
        if (column != unitlist::MAC)
            return unitlist::cell(main->ListBox1, row, column);
        ensureMacs();
        return m_macs.value(row);
    }
    // Every answer is looked up among the listed MACs: the column is read
    // from the list once, then kept beside it with an index, so a row costs
    // the same however long the list is.
    int unit_list_find_mac(const QString& mac) override
    {
        if (!main)
            return -1;
        ensureMacs();
        return m_macIndex.value(mac, -1);
    }
    // Rows are only ever appended, and the list cannot be sorted while a
    // discovery window fills it: the last row is the one added last.
    int unit_list_last_index() override { return unit_list_row_count() - 1; }
    int unit_list_add_row(const QString& first_cell) override
    {
        if (!main)
            return -1;
        const int row = unitlist::append(main->ListBox1, {first_cell});
        if (row < 0)
            return row; // full: replies from further units are ignored
        if (m_macsValid && row == m_macs.size())
            m_macs << QString();
        else
            m_macsValid = false;
        return row;
    }
    void unit_list_set_cells(int row, const QStringList& cells) override
    {
        if (!main)
            return;
        unitlist::setCells(main->ListBox1, row, cells);
        if (m_macsValid && row >= 0 && row < m_macs.size()) {
            const QString mac = unitlist::cell(main->ListBox1, row, unitlist::MAC);
            if (m_macIndex.value(m_macs[row], -1) == row)
                m_macIndex.remove(m_macs[row]);
            m_macs[row] = mac;
            m_macIndex.insert(mac, row); // a later row with the same MAC wins; any match will do
        }
    }
    int unit_list_column_count() override { return main ? main->ListBox1->columnCount() : 0; }
    // The list draws the same thin rule under and beside every cell itself.
    void unit_list_set_cell_borders(int, int) override {}

    void select_upgrade_radio(int member) override
    {
        if (main && (member == 0 || member == 1))
            main->Upgrade_radio_btn[size_t(member)]->setChecked(true);
    }
    void set_Old_PW(const QString& password) override
    {
        if (main)
            main->Old_PW = password;
    }
    void set_Host_Field(const QString& text) override
    {
        if (main)
            main->Host_Field->setText(text);
    }
    void select_DHCP_BTN(bool dhcp) override
    {
        if (!main)
            return;
        main->DHCP_BTN[dhcp ? 1 : 0]->setChecked(true);
        main->IP_S_GBox->setEnabled(!dhcp);
    }
    void set_IP_Field(const QString& text) override
    {
        if (main)
            main->IP_Field->setText(text);
    }
    void set_MASK_field(const QString& text) override
    {
        if (main)
            main->MASK_field->setText(text);
    }
    void set_GW_Field(const QString& text) override
    {
        if (main)
            main->GW_Field->setText(text);
    }
    void set_DNS_Field(const QString& text) override
    {
        // The text area ends its lines with LF.
        if (main)
            main->DNS_Field->setPlainText(QString(text).replace(QLatin1Char('\r'), QLatin1Char('\n')));
    }
    void clear_Pass_Field() override
    {
        if (main)
            main->Pass_Field->clear();
    }
    void clear_password_fields() override
    {
        if (!main)
            return;
        main->Pass_Field->clear();
        main->new_pass_field->clear();
        main->cfm_pass_field1->clear();
    }
    void message(const QString& text) override { platform::message(text); }
    void move_to_phase(int phase) override
    {
        if (main)
            main->move_to_phase(phase);
    }
    void control_buttons(int reload, int next, int end) override
    {
        if (main)
            main->control_buttons(reload, next, end);
    }
    void stop_Timer1() override
    {
        if (!main)
            return;
        main->Timer1->setEnabled(false);
        main->Timer1->setMode(platform::Timer::Off);
    }

    void append_LB1(const QString& line) override { platform::shared<Set_Window>()->LB1->addItem(line); }
    void set_Browser_BTN_enabled(bool enabled) override
    {
        if (main)
            main->Browser_BTN->setEnabled(enabled);
    }
    void wake_config_worker() override { runs::configurationReplied().raise(); }
    void set_INSTALL_DONE(int value) override
    {
        if (main)
            main->INSTALL_DONE = value;
    }
    void mark_Install_chk(quint32 rgb, const QString& text) override
    {
        // A late install reply must not bring back a closed progress window.
        FW_Window* window = platform::findShared<FW_Window>();
        if (!window)
            return;
        runs::writeMark(window->Install_chk, QColor::fromRgb(rgb), text);
    }

private:
    void ensureMacs()
    {
        if (m_macsValid)
            return;
        m_macs.clear();
        m_macIndex.clear();
        for (int r = 0; r < main->ListBox1->topLevelItemCount(); ++r) {
            m_macs << unitlist::cell(main->ListBox1, r, unitlist::MAC);
            m_macIndex.insert(m_macs.last(), r);
        }
        m_macsValid = true;
    }

    // The window the effects go to; they go nowhere once it has closed.
    QPointer<Main> main;
    QStringList m_macs;
    QHash<QString, int> m_macIndex;
    bool m_macsValid = false;
};

MainWindowSide& theWindowSide()
{
    static MainWindowSide side;
    return side;
}

} // namespace

void attachWindowSide(Main& w)
{
    theWindowSide().attach(w);
    PacketProcess::setWindowSide(&theWindowSide());
}

} // namespace wizard
