#pragma once

#include "platform/Timer.h"

class FTPUploadSocket;

// The inactivity timer of an upload: when its countdown ends the upload is
// over with "Connection Timeout". The client restarts the countdown for every
// reply line and every chunk written. It runs on the network's clock: it
// waits for the server and the sockets, which no test can hurry.
class FTPTimeoutTimer : public platform::Timer
{
    Q_OBJECT
public:
    FTPTimeoutTimer(FTPUploadSocket* socket, int period);

    virtual void Event_Action();

protected:
    FTPUploadSocket* SocketHandle; // not owned: the client owns this timer
};
