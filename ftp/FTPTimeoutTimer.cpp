#include "ftp/FTPTimeoutTimer.h"
#include "ftp/FTPUploadSocket.h"

FTPTimeoutTimer::FTPTimeoutTimer(FTPUploadSocket* socket, int period)
    : platform::Timer(socket, platform::Clock::Network), SocketHandle(socket)
{
    setPeriod(period == 0 ? 10000 : period);
    connect(this, &platform::Timer::action, this, &FTPTimeoutTimer::Event_Action);
}

void FTPTimeoutTimer::Event_Action()
{
    SocketHandle->CallTimeout();
}
