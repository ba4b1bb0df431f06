// The five pictures: loaded once from the Resources folder, retried while
// missing, the step markers with white made transparent.
#include "shell/Pictures.h"

#include <QBitmap>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <QTest>

// Checks the picture loader against the real files of the source tree: sizes, masks, caching,
// retries and the choice of folder. init() points the loader at that folder before each test, so a
// test may redirect it freely. The folder and the read counter are shared by the whole process,
// which is why tests compare counter differences instead of totals. cleanupTestCase() ends on the
// empty folder name, which selects the default folder.
class TestPictures : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanupTestCase() { pictures::testing::setResourceDirectory(QString()); }

    void sizes_data();
    void sizes();
    void loadedOnce();
    void missingFileRetriedUntilPresent();
    void missingFolder();
    void markersShowTheBackdropWhereWhite();
    void defaultFolderBesideTheExecutable();

private:
    static QString sourcePictures()
    {
        // With QUENDA_SOURCE_DIR unset this becomes "/Resources", and the tests that need real
        // pictures fail.
        return QString::fromLocal8Bit(qgetenv("QUENDA_SOURCE_DIR")) + QStringLiteral("/Resources");
    }
};

void TestPictures::init()
{
    pictures::testing::setResourceDirectory(sourcePictures());
}

void TestPictures::sizes_data()
{
    QTest::addColumn<int>("which");
    QTest::addColumn<QSize>("size");
    QTest::newRow("bgwelcome") << 0 << QSize(499, 150);
    QTest::newRow("bgmain") << 1 << QSize(597, 443);
    QTest::newRow("B_OFF") << 2 << QSize(18, 19);
    QTest::newRow("B_ON") << 3 << QSize(18, 19);
    QTest::newRow("line") << 4 << QSize(9, 394);
}

static QPixmap picture(int which)
{
    // Any number beyond 3 gives line(), so a new row in sizes_data() needs its own case here.
    switch (which) {
    case 0:
        return pictures::bgwelcome();
    case 1:
        return pictures::bgmain();
    case 2:
        return pictures::B_OFF();
    case 3:
        return pictures::B_ON();
    default:
        return pictures::line();
    }
}

void TestPictures::sizes()
{
    QFETCH(int, which);
    QFETCH(QSize, size);
    const QPixmap p = picture(which);
    QVERIFY(!p.isNull());
    QCOMPARE(p.size(), size);
    // Only the markers carry a mask.
    QCOMPARE(!p.mask().isNull(), which == 2 || which == 3);
}

void TestPictures::loadedOnce()
{
    // sizes() has already loaded B_ON, yet one more read is expected: this holds only because
    // setting the folder in init() drops the loaded pictures.
    const int before = pictures::testing::fileReads();
    const QPixmap first = pictures::B_ON();
    const QPixmap second = pictures::B_ON();
    QCOMPARE(pictures::testing::fileReads(), before + 1);
    QCOMPARE(first.cacheKey(), second.cacheKey());
}

void TestPictures::missingFileRetriedUntilPresent()
{
    QTemporaryDir dir;
    pictures::testing::setResourceDirectory(dir.path());
    const int before = pictures::testing::fileReads();
    QVERIFY(pictures::line().isNull());
    QVERIFY(pictures::line().isNull());
    // A failed load is not remembered: each of the two calls tried the file again, and both tries
    // count as reads.
    QCOMPARE(pictures::testing::fileReads(), before + 2);

    QVERIFY(QFile::copy(sourcePictures() + QStringLiteral("/LINE.PNG"), dir.filePath(QStringLiteral("LINE.PNG"))));
    const QPixmap loaded = pictures::line();
    QVERIFY(!loaded.isNull());
    // With the file gone, the next call can succeed only from memory, so the total stays at two
    // misses plus one load.
    QFile::remove(dir.filePath(QStringLiteral("LINE.PNG")));
    QCOMPARE(pictures::line().cacheKey(), loaded.cacheKey());
    QCOMPARE(pictures::testing::fileReads(), before + 3);

    // The name is exact: a lower-case file is not the picture.
    QVERIFY(
        QFile::copy(sourcePictures() + QStringLiteral("/bg.main1.png"), dir.filePath(QStringLiteral("BG.MAIN1.PNG"))));
    // Holds only on a file system that tells upper from lower case.
    QVERIFY(pictures::bgmain().isNull());
}

void TestPictures::missingFolder()
{
    pictures::testing::setResourceDirectory(QStringLiteral("/nonexistent/Resources"));
    QVERIFY(pictures::bgwelcome().isNull());
    QVERIFY(pictures::B_OFF().isNull());
}

void TestPictures::markersShowTheBackdropWhereWhite()
{
    const QImage source(sourcePictures() + QStringLiteral("/radio.dark.png"));
    QVERIFY(!source.isNull());
    QImage canvas(18, 19, QImage::Format_RGB32);
    canvas.fill(Qt::red);
    {
        // The inner block ends the painter before the canvas is read.
        QPainter p(&canvas);
        p.drawPixmap(0, 0, pictures::B_OFF());
    }
    int white = 0;
    for (int y = 0; y < 19; ++y)
        for (int x = 0; x < 18; ++x) {
            // Only exact white counts; a near-white pixel must be drawn as it is.
            const bool isWhite = source.pixelColor(x, y) == QColor(Qt::white);
            white += isWhite;
            if (isWhite)
                QCOMPARE(canvas.pixelColor(x, y), QColor(Qt::red));
            else
                QCOMPARE(canvas.pixelColor(x, y), source.pixelColor(x, y));
        }
    // Both kinds of pixel must occur among the 342, or one branch above would have checked
    // nothing.
    QVERIFY(white > 0);
    QVERIFY(white < 18 * 19);
}

void TestPictures::defaultFolderBesideTheExecutable()
{
    pictures::testing::setResourceDirectory(QString());
    QCOMPARE(pictures::resourceDirectory(),
             QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("Resources")));
}

QTEST_MAIN(TestPictures)
#include "tst_pictures.moc"
