// The discovery road, the request transport, the request time-out and the
// unit list's own handlers.

#include "wizard/UnitList.h"
#include "wizard/Wizard.h"

#include "platform/Dialogs.h"
#include "platform/Thread.h"
#include "protocol/PacketProcess.h"
#include "shell/Main.h"

#include <QHeaderView>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QTreeWidget>

namespace {

// Set while a datagram is being handled, so that a modal box shown by its
// handler does not let the next datagram in half-way.
bool g_handling = false;

} // namespace

namespace wizard {

void discover(Main& w, int windowMs)
{
    unitlist::clear(w.ListBox1);
    w.ListBox1->setEnabled(false);
    const OutgoingDatagram datagram{QHostAddress(QHostAddress::Broadcast), kRequestPort,
                                    PacketProcess::discovery_request()};
    PacketProcess::waitfor = PacketProcess::kDiscoverReply;
    w.Timer1->setPeriod(windowMs);
    w.PgBar->setValue(0);
    w.PgBar->setMaximum(100);
    w.PgBar->show();
    w.pg_thread->kill(); // a bar left filling from an earlier window starts over
    w.pg_thread->run();
    w.Timer1->setEnabled(true);
    w.Timer1->setMode(platform::Timer::Single);
    w.Timer1->reset();
    w.udps_Write(datagram);
    PacketProcess::current_target.req_ok = true;
    w.start_browser_1->setEnabled(false);
    w.control_buttons(0, 0, 1);
}

} // namespace wizard

void Main::udps_Write(const OutgoingDatagram& datagram)
{
    for (const auto& socket : udps_array) {
        socket->send(datagram.data, datagram.address, datagram.port);
        platform::giveWay();
    }
}

void Main::UDPR_DataAvailable()
{
    if (g_handling)
        return; // the handler that runs reads the rest when it is done
    g_handling = true;
    // Every pending datagram, in the order of arrival: the event comes once
    // for several.
    QPointer<Main> self(this);
    while (self && UDPR && UDPR->hasPendingDatagrams()) {
        const platform::Datagram d = UDPR->receive();
        if (PacketProcess::waitfor == PacketProcess::kNothingAwaited)
            continue;
        if (!PacketProcess::valid_response(d.data, int(d.data.size())))
            continue;
        PacketProcess::ProcessPKT(d.data);
    }
    g_handling = false;
}

void Main::Timer1_Action()
{
    pg_thread->kill();
    PacketProcess::waitfor = PacketProcess::kNothingAwaited;
    if (current_phase == 0) {
        ListBox1->setEnabled(true);
        PgBar->hide();
        control_buttons(1, 0, 1);
        return;
    }
    platform::message(QStringLiteral("Operation timeout!"));
    PacketProcess::current_target.req_ok = false;
    PgBar->hide();
    control_buttons(1, 0, 1);
}

void Main::pg_thread_Run()
{
    // The bar is gone with the window; the thread then ends quietly.
    QPointer<QProgressBar> bar(PgBar);
    while (bar && bar->value() < bar->maximum()) {
        bar->setValue(bar->value() + 10);
        const int step = int(double(Timer1->period()) / (bar->maximum() / 10.0) - 1.0);
        platform::sleep(step);
        platform::giveWay();
    }
    if (bar)
        bar->hide();
}

void Main::upg_timer_Action()
{
    PG2->setValue(PG2->value() >= PG2->maximum() ? 0 : PG2->value() + 1);
}

void Main::Setup_other_BTN_Action()
{
    if (PacketProcess::init(512) < 512) {
        platform::message(QStringLiteral("Packet processor init failed"));
        return;
    }
    PacketProcess::current_target.hdd_bays = 0;
    move_to_phase(0);
    wizard::discover(*this, 4000);
}

bool Main::ListBox1_CellClick(int, int, int, int)
{
    NextBTN->setEnabled(true);
    start_browser_1->setEnabled(true);
    return false;
}

void Main::ListBox1_DoubleClick()
{
    PRESS_NEXT();
}

bool Main::ListBox1_SortColumn(int column)
{
    using namespace wizard::unitlist;
    const Qt::SortOrder order = ListBox1->header()->sortIndicatorOrder();
    // Both keys compare as numbers, so they sort in the clicked column's
    // own direction: ascending addresses, or the order of arrival.
    if (column == IP) {
        sortBy(ListBox1, IPValue, order);
        return true;
    }
    if (column == No) {
        sortBy(ListBox1, IndexValue, order);
        return true;
    }
    return false;
}
