#include "platform/SharedWindow.h"
#include "shell/App.h"
#include "shell/Quenda1.h"

#include <QTimer>

int main(int argc, char** argv)
{
    App app(argc, argv);
    // The welcome window is the default window; the application's open
    // event follows from the event loop.
    platform::shared<Quenda1>();
    QTimer::singleShot(0, &app, [&app] { app.Event_Open(); });
    return app.exec();
}
