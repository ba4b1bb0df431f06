// The discovery road, the request transport, the request time-out and the
// unit list's own handlers.

#include "wizard/UnitList.h"
#include "wizard/Wizard.h"

#include "platform/Dialogs.h"
#include "platform/Thread.h"
#include "protocol/PacketProcess.h"
#include "shell/Main.h"

#include <QElapsedTimer>
#include <QHeaderView>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>

#include <deque>

namespace {

// How long the listening socket's event may handle replies before the
// window gets its turn; a burst of hundreds of answers is handled in slices.
constexpr qint64 kSliceNs = 4'000'000;

// The datagrams read from the listening socket and not yet handled, in the
// order of arrival. Reading is quick, so the socket's buffer is emptied at
// once however long the handling takes.
class ReplyQueue : public QObject
{
public:
    explicit ReplyQueue(Main* w) : QObject(w) { setObjectName(QStringLiteral("ReplyQueue")); }

    static ReplyQueue* of(Main* w)
    {
        auto* queue = w->findChild<ReplyQueue*>(QStringLiteral("ReplyQueue"), Qt::FindDirectChildrenOnly);
        return queue ? queue : new ReplyQueue(w);
    }

    void readAll(platform::DatagramSocket& socket)
    {
        while (socket.hasPendingDatagrams())
            m_pending.push_back(socket.receive().data);
    }

    // Handles replies in order until sliceNs have passed since clock's start
    // (negative: all of them); what is left is handled from the event loop
    // soon.
    void handle(qint64 sliceNs, const QElapsedTimer& clock)
    {
        // A modal box shown by a handler runs the event loop; the next
        // reply waits until that handler is done.
        if (m_handling)
            return;
        m_handling = true;
        QPointer<ReplyQueue> self(this);
        while (self && !m_pending.empty() && (sliceNs < 0 || clock.nsecsElapsed() < sliceNs)) {
            const QByteArray data = std::move(m_pending.front());
            m_pending.pop_front();
            if (PacketProcess::waitfor == PacketProcess::kNothingAwaited)
                continue;
            if (!PacketProcess::valid_response(data, int(data.size())))
                continue;
            PacketProcess::ProcessPKT(data);
        }
        if (!self)
            return;
        m_handling = false;
        if (!m_pending.empty() && !m_scheduled) {
            m_scheduled = true;
            QTimer::singleShot(1, this, [this] {
                m_scheduled = false;
                QElapsedTimer clock;
                clock.start();
                handle(kSliceNs, clock);
            });
        }
    }

private:
    std::deque<QByteArray> m_pending;
    bool m_handling = false;
    bool m_scheduled = false;
};

} // namespace

namespace wizard {

OutgoingDatagram broadcastDatagram(const QByteArray& data)
{
    return {QHostAddress(QHostAddress::Broadcast), kRequestPort, data};
}

void discover(Main& w, int windowMs)
{
    unitlist::clear(w.ListBox1);
    w.ListBox1->setEnabled(false);
    const OutgoingDatagram datagram = broadcastDatagram(PacketProcess::discovery_request());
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
    // The event comes once for several datagrams: every one is read.
    QElapsedTimer clock;
    clock.start();
    ReplyQueue* replies = ReplyQueue::of(this);
    replies->readAll(*UDPR);
    replies->handle(kSliceNs, clock);
}

void Main::Timer1_Action()
{
    // Replies that came before the time-out are handled before it.
    ReplyQueue* replies = ReplyQueue::of(this);
    if (UDPR)
        replies->readAll(*UDPR);
    replies->handle(-1, QElapsedTimer());
    if (!Timer1->enabled())
        return; // one of them answered the request and stopped the time-out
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
    upg_timer->setEnabled(false);
    PG2->setValue(0);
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
