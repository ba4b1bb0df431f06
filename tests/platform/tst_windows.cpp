/*
 * Checks that a shared window class has one live instance at a time: the first request builds and
 * opens it, later requests return it, and after its close the next request builds a new one. Probe
 * logs its construction and events in a static list and counts constructions in a static, so the
 * steps of the single test depend on their order.
 */
#include "platform/SharedWindow.h"

#include <QTest>

namespace {

struct Log
{
    static QStringList& lines()
    {
        static QStringList l;
        return l;
    }
};

class Probe : public platform::SharedWindow
{
public:
    Probe()
    {
        ++created;
        Log::lines() << "layout";
    }
    int value = 1; // a property with its start value
    static inline int created = 0;
    static inline Probe* seenInOpen = nullptr;
    static inline Probe* seenInClose = nullptr;

protected:
    void Event_Open() override
    {
        Log::lines() << "open";
        // Asking for the window inside its own open handler must return this instance, not start
        // building a second one.
        seenInOpen = platform::shared<Probe>();
    }
    void Event_Close() override
    {
        Log::lines() << "close";
        seenInClose = platform::findShared<Probe>();
    }
};

class Other : public platform::SharedWindow
{
};

} // namespace

class WindowsTest : public QObject
{
    Q_OBJECT
private slots:
    void getCreatesOnceAndReturnsTheLiveInstance()
    {
        Log::lines().clear();
        QVERIFY(platform::findShared<Probe>() == nullptr);
        Probe* p = platform::shared<Probe>();
        QCOMPARE(Log::lines(), (QStringList{"layout", "open"}));
        QCOMPARE(Probe::seenInOpen, p); // during its open handler it is the live one
        QCOMPARE(platform::shared<Probe>(), p);
        QCOMPARE(platform::findShared<Probe>(), p);
        QCOMPARE(Probe::created, 1);
        QVERIFY(platform::findShared<Other>() == nullptr); // keyed by class
        p->value = 7;

        // A QPointer turns null when its object is destroyed, while p would keep the old address.
        // The wait below also processes events, so a deletion left to the event loop is seen.
        QPointer<Probe> old = p;
        p->close();
        QCOMPARE(Probe::seenInClose, p);
        QVERIFY(platform::findShared<Probe>() == nullptr);
        QTRY_VERIFY(old.isNull()); // the instance ends with its close

        platform::closeShared<Probe>(); // a close request never creates one
        QCOMPARE(Probe::created, 1);

        Probe* fresh = platform::shared<Probe>();
        QCOMPARE(Probe::created, 2);
        QCOMPARE(fresh->value, 1);
        platform::closeShared<Probe>();
        QVERIFY(platform::findShared<Probe>() == nullptr);
    }
};

QTEST_MAIN(WindowsTest)
#include "tst_windows.moc"
