// Back (Rescan on the unit list) and Exit.

#include "wizard/Wizard.h"

#include "platform/Dialogs.h"
#include "platform/SharedWindow.h"
#include "platform/Thread.h"
#include "shell/Main.h"
#include "shell/Quenda1.h"

void Main::ReloadBTN_Action()
{
    switch (current_phase) {
    case 0:
        wizard::rediscover(*this);
        break;
    case 1:
    case 2:
        move_to_phase(current_phase - 1);
        break;
    case 5:
        move_to_phase(2);
        control_buttons(0, 1, 1);
        break;
    default: // hidden on the Complete page
        break;
    }
}

void Main::EndBTN_Action()
{
    if (!platform::caution(QStringLiteral("This action will stop the Setup Wizard."),
                           QStringLiteral("Are you sure you want to stop it?")))
        return;
    pg_thread->kill();
    platform::closeShared<Quenda1>();
    close();
}
