/*
 * Replaces the network, the dialog boxes and the URL opener with fakes for as long as the fixture
 * lives, so that windows can be built and driven without outside effects. Construct it after the
 * application object and before the first window; the destructor closes the shared windows before
 * it takes the fakes away. Afterwards transport.sent tells what a window tried to send, and
 * dialogs holds the box texts in order.
 */
#pragma once

#include "platform/FakeTransport.h"
#include "platform/Testing.h"
#include "shell/Controls.h"
#include "shell/Main.h"
#include "shell/Pictures.h"

#include <QCoreApplication>
#include <QLabel>
#include <QStringList>

// A wizard window that sends nothing: the fake transport is in place before
// the window exists, and the pictures come from the source tree.
class ShellFixture
{
public:
    ShellFixture()
    {
        // The environment variable wins over the path compiled in; unset and empty both fall back
        // to that path.
        const QByteArray source = qgetenv("QUENDA_SOURCE_DIR");
        pictures::testing::setResourceDirectory(
            QString::fromLocal8Bit(source.isEmpty() ? QByteArray(QUENDA_SOURCE_DIR) : source) +
            QStringLiteral("/Resources"));
        platform::testing::setTransport(&transport);
        // The handler captures this, so the destructor has to remove it. It answers 0 at once, and
        // no box waits for a user.
        platform::testing::setDialogHandler([this](const platform::DialogRequest& r) {
            dialogs << r.text;
            return 0;
        });
        platform::testing::setUrlOpener([](const QUrl&) { return true; });
    }
    ~ShellFixture()
    {
        platform::registry::closeAll();
        // Objects given to deleteLater() go only when this event is delivered; sending it here
        // destroys them while the fake transport is still set.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        platform::testing::setDialogHandler(nullptr);
        platform::testing::setUrlOpener(nullptr);
        platform::testing::setTransport(nullptr);
        platform::testing::setTimeScale(1.0);
    }

    // The window after the set-up that its open handler does for the phase
    // machine: pages in place, design Tops recorded, title moved, phase 0.
    Main* openWizard()
    {
        Main* w = platform::shared<Main>();
        for (shell::Canvas* page :
             {w->PH2_Canvas, w->PH3_Canvas, w->PH4_Canvas, w->PH5_Canvas, w->PH6_Canvas, w->PH7_Canvas, w->PH8_Canvas})
            page->move(250, 90);
        w->PH9_Canvas->move(190, 94);
        // A recorded Top of 0 means that this set-up has not run yet. Without the test a second
        // call would shift the title again, from 209 to 189 instead of leaving it at 209.
        if (w->PH3_Y_ORG == 0) {
            w->PH3_Y_ORG = w->PH3_Text->y();
            w->PH6_Y_ORG = w->PH6_Text->y();
            w->PH7_Y_ORG = w->PH7_Text->y();
            w->Set_Window_PW_STR_Y_ORG = 134;
            w->Title_Text->move(w->Title_Text->x() - 20, w->Title_Text->y());
        }
        // Steps 8 and 9 are designed left of the window, at -55; they take the column's left edge,
        // 32 for the markers, and keep their own height.
        for (QWidget* step : {static_cast<QWidget*>(w->PH8_Ball), static_cast<QWidget*>(w->PH9_Ball)})
            step->move(w->PH4_Ball->x(), step->y());
        for (QWidget* step : {static_cast<QWidget*>(w->PH8_Text), static_cast<QWidget*>(w->PH9_Text)})
            step->move(w->PH4_Text->x(), step->y());
        w->move_to_phase(0);
        return w;
    }

    void setSlotLimit(int limit);

    platform::FakeTransport transport;
    QStringList dialogs;
};

#include "protocol/PacketProcess.h"
inline void ShellFixture::setSlotLimit(int limit)
{
    // The field has eight bits, so the limit must lie between 0 and 255.
    PacketProcess::current_target.hdd_bays = quint8(limit);
}
