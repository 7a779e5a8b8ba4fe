#pragma once

#include "SockCatOptions.h"

#include <QByteArray>
#include <QObject>
#include <QTimer>

#include <memory>

class QSocketNotifier;
class Socket;
class SocketError;

// A small netcat on the Socket control: standard input goes to the peer, what the
// peer sends goes to standard output (or back to it with -e). Over TCP the end of
// standard input half-closes the connection, and sockcat goes on printing until the
// peer closes; input still unsent then goes out before sockcat ends. It ends the
// event loop with status 0 when the exchange is over and 1 on any socket error,
// after one line on standard error and, when input could not be delivered, a
// second one that says how much.
class SockCat : public QObject {
    Q_OBJECT

public:
    explicit SockCat(const SockCatOptions &options, QObject *parent = nullptr);
    ~SockCat() override;

    // Starts connecting or listening; failures end the loop like any other.
    void Start();

private:
    void StartInput();
    void OnInputReady();
    void SendInput(const QByteArray &bytes);
    void FlushPendingInput();
    void OnDataArrival(Socket &from);
    void OnPeerClosed();
    void OnSendProgress();
    void OnSendComplete();
    void EndInput();
    void EchoSome(Socket &socket);
    void FinishIfDone();
    void ReportUndelivered();
    void OnConnectionRequest(int32_t requestID);
    void ConnectEvents(Socket &socket);
    void Fail(const SocketError &error);
    void Fail(int number, const QString &description);
    void Finish(int status);
    // The socket that talks to the peer: the accepted one when listening for TCP.
    Socket &Peer() const;

    SockCatOptions m_options;
    // Top-level controls with no window to own them, so held here.
    std::unique_ptr<Socket> m_socket;
    std::unique_ptr<Socket> m_accepted;
    QSocketNotifier *m_input = nullptr;
    QTimer m_udpLinger;
    // Standard input waiting for a peer (UDP listen: until someone sent to us; TCP:
    // until connected) or, in UDP, for its newline.
    QByteArray m_pendingInput;
    bool m_inputDone = false;
    bool m_connected = false;
    bool m_peerClosed = false;
    bool m_finished = false;
    bool m_haveUdpPeer = false;
};
