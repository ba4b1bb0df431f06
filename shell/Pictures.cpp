/*
 * Loads pictures on first use and keeps each in a static table. The public functions pass a fixed
 * index to load, which returns the stored picture or reads, masks and stores it. The test hook
 * switches the folder and empties the table, so the next call reads again.
 */
#include "shell/Pictures.h"

#include <QBitmap>
#include <QCoreApplication>
#include <QDir>
#include <QImage>

namespace pictures {

namespace {

struct Slot
{
    const char* file;
    bool whiteTransparent;
    QPixmap picture;
};

QString& overrideDirectory()
{
    static QString dir;
    return dir;
}

int& reads()
{
    static int count = 0;
    return count;
}

Slot& slot(int which)
{
    // Row order is the index the public functions pass to load, and setResourceDirectory clears
    // rows 0 to 4, so keep all three in step.
    static Slot table[] = {
        {"bg.welcome.png", false, {}},  {"bg.main1.png", false, {}}, {"radio.dark.png", true, {}},
        {"radio.light1.png", true, {}}, {"LINE.PNG", false, {}},
    };
    return table[which];
}

QPixmap load(int which)
{
    Slot& s = slot(which);
    if (!s.picture.isNull())
        return s.picture;
    const QDir dir(resourceDirectory());
    if (!dir.exists())
        return {};
    // Counts attempts: an unreadable file adds one per call, a filled slot or a missing folder
    // none.
    ++reads();
    QImage image(dir.filePath(QLatin1String(s.file)));
    if (image.isNull())
        return {};
    QPixmap picture = QPixmap::fromImage(image);
    if (s.whiteTransparent)
        picture.setMask(picture.createMaskFromColor(Qt::white, Qt::MaskInColor));
    s.picture = picture;
    return s.picture;
}

} // namespace

QString resourceDirectory()
{
    if (!overrideDirectory().isEmpty())
        return overrideDirectory();
    return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("Resources"));
}

QPixmap bgwelcome()
{
    return load(0);
}
QPixmap bgmain()
{
    return load(1);
}
QPixmap B_OFF()
{
    return load(2);
}
QPixmap B_ON()
{
    return load(3);
}
QPixmap line()
{
    return load(4);
}

void testing::setResourceDirectory(const QString& dir)
{
    overrideDirectory() = dir;
    for (int i = 0; i < 5; ++i)
        slot(i).picture = QPixmap();
}

int testing::fileReads()
{
    return reads();
}

} // namespace pictures
