// Draws the program's five pictures into the folder given as the argument.
// Build the target quenda-draw-pictures and run it with Resources/ to redraw.
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QRadialGradient>

namespace {

// The pages' ground colour: wizard() fills with it and the ends of the separator's gradients run
// into it, so changing it in one place keeps the two pictures matching.
const QColor kPage(0xEE, 0xF2, 0xF7);
const QColor kBrand(0x1F, 0x4E, 0x8C);

// The size is in pixels, not points, so the text keeps its place in the fixed-size pictures
// whatever resolution the screen reports.
QFont face(int pixels, bool bold)
{
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(pixels);
    font.setBold(bold);
    return font;
}

QImage welcome()
{
    // A new QImage holds undefined pixels; the gradient fill over the whole rectangle has to come
    // before the translucent shapes, which blend with what lies under them.
    QImage image(499, 150, QImage::Format_RGB32);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient sky(0, 0, 499, 150);
    sky.setColorAt(0, QColor(0x2A, 0x6F, 0xB8));
    sky.setColorAt(1, QColor(0x12, 0x34, 0x66));
    p.fillRect(image.rect(), sky);
    // Three stacked disks, the unit's drawers.
    for (int i = 0; i < 3; ++i) {
        // The tops lie at 34, 62 and 90: a height of 22 and a step of 28 leave 6 pixels between
        // drawers.
        const QRectF drawer(34, 34 + i * 28, 78, 22);
        p.setPen(QPen(QColor(255, 255, 255, 160), 1.5));
        p.setBrush(QColor(255, 255, 255, 40 + i * 20));
        p.drawRoundedRect(drawer, 5, 5);
        p.setBrush(QColor(0x7C, 0xE0, 0x8A));
        p.setPen(Qt::NoPen);
        // For a QRectF, right() is x plus width, here 112, so the lamp's centre is at x = 102 and,
        // in the first drawer, y = 45.
        p.drawEllipse(QPointF(drawer.right() - 10, drawer.center().y()), 3, 3);
    }
    p.setPen(Qt::white);
    p.setFont(face(40, true));
    p.drawText(QRect(136, 28, 340, 50), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Quenda"));
    p.setFont(face(18, false));
    p.drawText(QRect(138, 78, 340, 28), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("NAS Setup Wizard"));
    p.setPen(QPen(QColor(255, 255, 255, 90), 1));
    p.drawLine(138, 110, 470, 110);
    return image;
}

QImage wizard()
{
    QImage image(597, 443, QImage::Format_RGB32);
    image.fill(kPage);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient band(0, 0, 0, 45);
    band.setColorAt(0, QColor(0x2A, 0x6F, 0xB8));
    band.setColorAt(1, kBrand);
    p.fillRect(QRect(0, 0, 597, 45), band);
    p.setPen(Qt::white);
    p.setFont(face(20, true));
    p.drawText(QRect(16, 0, 300, 45), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Quenda"));
    p.setFont(face(12, false));
    // The rectangle ends at 300 + 281 = 581, which leaves the same 16 pixels at the right edge as
    // the title has at the left.
    p.drawText(QRect(300, 0, 281, 45), Qt::AlignRight | Qt::AlignVCenter, QStringLiteral("Setup Wizard"));
    // The step column, a shade darker than the pages.
    p.fillRect(QRect(0, 45, 141, 398), QColor(0xE2, 0xE8, 0xF0));
    // The command bar.
    p.fillRect(QRect(150, 396, 447, 47), QColor(0xE4, 0xE9, 0xF0));
    p.setPen(QColor(0xC8, 0xD0, 0xDA));
    p.drawLine(150, 396, 597, 396);
    return image;
}

QImage marker(bool lit)
{
    QImage image(18, 19, QImage::Format_RGB32);
    image.fill(Qt::white); // white is the transparent colour
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    const QPointF centre(9, 9.5);
    // The gradient's centre lies up and left of the disk's own centre, which puts the highlight
    // there and makes the ball look round.
    QRadialGradient ball(QPointF(7, 7), 9);
    if (lit) {
        ball.setColorAt(0, QColor(0xB8, 0xE2, 0xFF));
        ball.setColorAt(1, QColor(0x10, 0x5C, 0xC8));
    } else {
        ball.setColorAt(0, QColor(0xD8, 0xD8, 0xD8));
        ball.setColorAt(1, QColor(0x70, 0x70, 0x70));
    }
    p.setPen(QPen(lit ? QColor(0x0A, 0x3C, 0x86) : QColor(0x50, 0x50, 0x50), 1));
    p.setBrush(ball);
    // Radius 7.5 plus half the one-pixel pen reaches 8 from the centre, so the outline stays
    // inside the 18 by 19 picture.
    p.drawEllipse(centre, 7.5, 7.5);
    return image;
}

QImage separator()
{
    QImage image(9, 394, QImage::Format_RGB32);
    image.fill(kPage);
    QPainter p(&image);
    // A groove: dark line with a light line beside it, fading out at the ends.
    QLinearGradient dark(0, 0, 0, 394), light(0, 0, 0, 394);
    // The stops at 0.1 and 0.9 make each fade about 39 of the 394 pixels long.
    dark.setColorAt(0, kPage);
    dark.setColorAt(0.1, QColor(0x9A, 0xA6, 0xB4));
    dark.setColorAt(0.9, QColor(0x9A, 0xA6, 0xB4));
    dark.setColorAt(1, kPage);
    light.setColorAt(0, kPage);
    light.setColorAt(0.1, Qt::white);
    light.setColorAt(0.9, Qt::white);
    light.setColorAt(1, kPage);
    p.fillRect(QRect(4, 0, 1, 394), dark);
    p.fillRect(QRect(5, 0, 1, 394), light);
    return image;
}

} // namespace

int main(int argc, char** argv)
{
    // Fonts need the application object. It also takes Qt's own options, such as -platform, out of
    // argc, so it must be built before the count is checked.
    QGuiApplication app(argc, argv);
    if (argc != 2)
        return 2;
    const QDir out(QString::fromLocal8Bit(argv[1]));
    // The first save that fails stops the chain, leaving later pictures undrawn, and the exit code
    // is 1. The folder must exist already, since save() does not create it.
    const bool ok = welcome().save(out.filePath(QStringLiteral("bg.welcome.png"))) &&
                    wizard().save(out.filePath(QStringLiteral("bg.main1.png"))) &&
                    marker(false).save(out.filePath(QStringLiteral("radio.dark.png"))) &&
                    marker(true).save(out.filePath(QStringLiteral("radio.light1.png"))) &&
                    separator().save(out.filePath(QStringLiteral("LINE.PNG")));
    return ok ? 0 : 1;
}
