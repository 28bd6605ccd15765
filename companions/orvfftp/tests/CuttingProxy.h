// A loopback TCP relay between the transfer library and the exchange service that breaks a
// transfer where a test says: it passes every connection's bytes both ways and, once the
// service has sent a given number of bytes on one connection, closes that connection (or each
// such connection), and optionally stops listening for good (the service gone from the client's view), or changes one
// byte of the service's answer. Each connection has a thread of its own; every wait is bounded.
#pragma once

#include "Win32Owners.h"

#include <winsock2.h>
#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

class CuttingProxy {
public:
    enum class Fault {
        None,
        CutOnce, // close the first connection that carries more than `after` answer bytes
        CutAndStop, // the same, then refuse every later connection
        CutEach,    // close every connection once it carries more than `after` answer bytes
        FlipByte, // change the answer byte at offset `after` of the first long enough connection
    };

    // Relays 127.0.0.1:<Port()> to 127.0.0.1:servicePort.
    CuttingProxy(uint16_t servicePort, Fault fault, uint64_t after);
    // Stops listening, closes every connection and waits for the threads.
    ~CuttingProxy();
    CuttingProxy(const CuttingProxy&) = delete;
    CuttingProxy& operator=(const CuttingProxy&) = delete;

    bool Listening() const { return m_listener != INVALID_SOCKET; }
    uint16_t Port() const { return m_port; }
    // Connections accepted so far.
    long Connections() const { return m_connections; }
    // Whether the fault happened.
    bool Struck() const { return m_struck != 0; }

private:
    struct Link {
        CuttingProxy* proxy;
        SOCKET client;
        SOCKET service;
    };
    static DWORD WINAPI AcceptLoop(LPVOID self);
    static DWORD WINAPI Relay(LPVOID link);
    void Pump(Link& link);

    uint16_t m_servicePort;
    Fault m_fault;
    uint64_t m_after;
    SOCKET m_listener = INVALID_SOCKET;
    uint16_t m_port = 0;
    volatile long m_connections = 0;
    volatile long m_struck = 0;
    volatile long m_stopping = 0;
    ThreadHandle m_acceptThread;
    CRITICAL_SECTION m_lock;
    std::vector<ThreadHandle> m_threads; // under m_lock
    std::vector<Link*> m_links;    // under m_lock; closed and freed by the destructor
};

// The port of an "http://127.0.0.1:PORT/" address; 0 when it has none.
uint16_t PortOfAddress(const std::string& address);
