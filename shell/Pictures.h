#pragma once

#include <QPixmap>
#include <QString>

// The five pictures, each loaded from the Resources folder beside the
// executable the first time that succeeds, then kept for the run. A null
// picture means the file is missing or unreadable (tried again next call).
namespace pictures {

QPixmap bgwelcome(); // "bg.welcome.png", 499 x 150
QPixmap bgmain();    // "bg.main1.png", 597 x 443
QPixmap B_OFF();     // "radio.dark.png", 18 x 19, white transparent
QPixmap B_ON();      // "radio.light1.png", 18 x 19, white transparent
QPixmap line();      // "LINE.PNG", 9 x 394

// The folder the pictures are read from: <executable's folder>/Resources.
QString resourceDirectory();

namespace testing {
// Reads the pictures from dir instead (empty: back to the default) and
// forgets every picture loaded so far.
void setResourceDirectory(const QString& dir);
// How many times a picture file has been read.
int fileReads();
} // namespace testing

} // namespace pictures
