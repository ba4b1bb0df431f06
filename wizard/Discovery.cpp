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
#include <functional>

namespace {

// Room for a burst of 1,000 discovery replies of about 830 bytes each in
// the kernel's accounting; the kernel may grant less.
constexpr int kReceiveBuffer = 4 * 1024 * 1024;

// How long the reader may keep the window waiting in one turn.
constexpr int kReadBatch = 256;
constexpr qint64 kReadSliceNs = 2'000'000;
// How long the replies may be handled before the window gets its turn; a
// burst of hundreds of answers is handled in slices.
constexpr qint64 kSliceNs = 4'000'000;

// The datagrams read from the listening socket and not yet handled, in the
// order of arrival. Reading is quick and goes on while a handler's box is
// open, so the socket's buffer is emptied in a few turns however long the
// handling takes.
class ReplyQueue : public QObject
{
public:
    explicit ReplyQueue(Main* w) : QObject(w) { setObjectName(QStringLiteral("ReplyQueue")); }

    static ReplyQueue* of(Main* w)
    {
        auto* queue = w->findChild<ReplyQueue*>(QStringLiteral("ReplyQueue"), Qt::FindDirectChildrenOnly);
        return queue ? queue : new ReplyQueue(w);
    }

    // Reads at most count datagrams, for at most ns since clock's start; the
    // socket tells again of what it still holds.
    void read(platform::DatagramSocket& socket, const QElapsedTimer& clock, qsizetype count, qint64 ns)
    {
        for (qsizetype n = 0; n < count && clock.nsecsElapsed() < ns && socket.hasPendingDatagrams(); ++n) {
            QByteArray data = socket.receive(wizard::kMaxReplyBytes + 1).data;
            // Nothing awaited: dropped at once.
            if (PacketProcess::waitfor == PacketProcess::kNothingAwaited)
                continue;
            if (data.size() > wizard::kMaxReplyBytes)
                continue;
            // A full backlog drops the newest, so the answers that came first stay.
            if (m_pending.size() >= size_t(wizard::kBacklogCount))
                continue;
            // The read leaves room for the largest reply: held, a datagram
            // takes its own size, and the byte bound counts what is held.
            data.squeeze();
            if (m_bytes + data.capacity() > wizard::kBacklogBytes)
                continue;
            m_bytes += data.capacity();
            m_pending.push_back(std::move(data));
            m_peak.count = qMax(m_peak.count, qsizetype(m_pending.size()));
            m_peak.bytes = qMax(m_peak.bytes, m_bytes);
        }
    }

    // Handling always starts from the event loop, never inside the socket's
    // ready signal: a handler's box runs a nested event loop, in which the
    // socket must go on being read.
    void handleSoon(int delayMs = 0)
    {
        if (m_handleScheduled || (m_pending.empty() && !m_timeoutPending))
            return;
        m_handleScheduled = true;
        QTimer::singleShot(delayMs, this, [this] {
            m_handleScheduled = false;
            QElapsedTimer clock;
            clock.start();
            handle(clock);
        });
    }

    // The time-out acts once the replies read before it have been handled.
    // What arrives meanwhile waits behind it: once it has acted nothing is
    // awaited and that is dropped; a time-out that stands down loses nothing.
    void expireAfterBacklog(std::function<void()> timeout)
    {
        m_timeout = std::move(timeout);
        m_timeoutPending = true;
        m_beforeTimeout = m_pending.size();
    }

    // Handles replies in order until kSliceNs have passed since clock's
    // start; what is left is handled from the event loop soon.
    void handle(const QElapsedTimer& clock)
    {
        // A modal box shown by a handler runs the event loop; the next
        // reply waits until that handler is done.
        if (m_handling)
            return;
        m_handling = true;
        QPointer<ReplyQueue> self(this);
        while (self && clock.nsecsElapsed() < kSliceNs) {
            if (m_timeoutPending && m_beforeTimeout == 0) {
                m_timeoutPending = false;
                const std::function<void()> timeout = std::move(m_timeout);
                timeout();
                continue;
            }
            if (m_pending.empty())
                break;
            const QByteArray data = std::move(m_pending.front());
            m_pending.pop_front();
            m_bytes -= data.capacity();
            if (m_beforeTimeout > 0)
                --m_beforeTimeout;
            if (PacketProcess::waitfor == PacketProcess::kNothingAwaited)
                continue;
            if (!PacketProcess::valid_response(data, int(data.size())))
                continue;
            PacketProcess::ProcessPKT(data);
        }
        if (!self)
            return;
        m_handling = false;
        // After a full slice the window has a millisecond of its own, so
        // that input and painting that came during the slice go first.
        handleSoon(1);
    }

    wizard::ReplyBacklog backlog() const { return {qsizetype(m_pending.size()), m_bytes, m_peak.count, m_peak.bytes}; }

private:
    struct Peak
    {
        qsizetype count = 0;
        qint64 bytes = 0;
    };

    std::deque<QByteArray> m_pending;
    qint64 m_bytes = 0;
    Peak m_peak;
    size_t m_beforeTimeout = 0;
    bool m_timeoutPending = false;
    std::function<void()> m_timeout;
    bool m_handling = false;
    bool m_handleScheduled = false;
};

// The time-out of the awaited request, after the replies that came in time.
void requestTimedOut(Main& w)
{
    // One of them answered the request and stopped the time-out, or a new
    // request has armed it again since.
    if (!w.Timer1->enabled() || w.Timer1->isCounting())
        return;
    w.pg_thread->kill();
    PacketProcess::waitfor = PacketProcess::kNothingAwaited;
    if (w.current_phase == 0) {
        w.ListBox1->setEnabled(true);
        w.PgBar->hide();
        w.control_buttons(1, 0, 1);
        // An empty list would look as if no unit had answered.
        if (wizard::hasInterface(w) && !w.UDPR->isBound())
            platform::message(
                QStringLiteral("The units' answers cannot be received: UDP port %1 cannot be opened (%2). "
                               "Close the program that uses this port, then press Rescan.")
                    .arg(wizard::kReplyPort)
                    .arg(w.UDPR->errorString()));
        return;
    }
    QPointer<Main> window(&w);
    platform::message(QStringLiteral("Operation timeout!"));
    PacketProcess::current_target.req_ok = false;
    if (!window)
        return;
    w.PgBar->hide();
    w.upg_timer->setEnabled(false);
    w.PG2->setValue(0);
    // A run sets the command bar itself, at its end and on its window's "OK".
    if (!wizard::runActive(w))
        w.control_buttons(1, 0, 1);
}

} // namespace

namespace wizard {

ReplyBacklog replyBacklog(Main& w)
{
    return ReplyQueue::of(&w)->backlog();
}

OutgoingDatagram broadcastDatagram(const QByteArray& data)
{
    return {QHostAddress(QHostAddress::Broadcast), kRequestPort, data};
}

bool hasInterface(const Main& w)
{
    return !w.udps_array.empty();
}

void bindReplyPort(Main& w)
{
    if (!w.UDPR->isBound() && w.UDPR->bind(QHostAddress::AnyIPv4, kReplyPort))
        w.UDPR->setReceiveBufferSize(kReceiveBuffer);
}

void rediscover(Main& w)
{
    if (hasInterface(w))
        bindReplyPort(w);
    discover(w, 4000);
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
    QElapsedTimer clock;
    clock.start();
    ReplyQueue* replies = ReplyQueue::of(this);
    if (UDPR)
        replies->read(*UDPR, clock, kReadBatch, kReadSliceNs);
    replies->handleSoon();
}

void Main::Timer1_Action()
{
    // Replies that came before the time-out are handled before it, in
    // slices like any others.
    QElapsedTimer clock;
    clock.start();
    ReplyQueue* replies = ReplyQueue::of(this);
    if (UDPR)
        replies->read(*UDPR, clock, wizard::kBacklogCount, wizard::kTimeoutReadNs);
    replies->expireAfterBacklog([this] { requestTimedOut(*this); });
    replies->handle(clock);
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
    wizard::rediscover(*this);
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
