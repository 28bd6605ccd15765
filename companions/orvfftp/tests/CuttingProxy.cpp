/*
 * Relays loopback TCP connections to a service port and injects one chosen fault into the answers.
 * The constructor opens the listener and starts AcceptLoop, which pairs each client with a service
 * connection and hands the pair to a Relay thread running Pump. Pump counts answer bytes per
 * connection, while m_struck is shared by all connections. The listener, links and threads are
 * shared under m_lock; sockets are closed and links freed only in the destructor, after the
 * threads have ended.
 */
#include "CuttingProxy.h"

#include <cstdlib>
#include <utility>

namespace {

// How long one wait for bytes may take; a relay whose peers are both silent this long ends.
constexpr int kIdleMs = 30000;

// Binds to port 0 so that the system picks a free port, which getsockname then reads back. On
// failure *port is left as it was.
SOCKET ListenOnLoopback(uint16_t* port) {
    SOCKET s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    if (s == INVALID_SOCKET)
        return s;
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = 0;
    int length = sizeof address;
    if (bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        listen(s, 16) != 0 ||
        getsockname(s, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        closesocket(s);
        return INVALID_SOCKET;
    }
    *port = ntohs(address.sin_port);
    return s;
}

SOCKET ConnectToLoopback(uint16_t port) {
    SOCKET s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    if (s == INVALID_SOCKET)
        return s;
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(port);
    if (connect(s, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        closesocket(s);
        return INVALID_SOCKET;
    }
    return s;
}

// send may take only part of the bytes, so this loops until the rest is gone.
bool SendAll(SOCKET s, const char* bytes, int size) {
    while (size > 0) {
        int sent = send(s, bytes, size, 0);
        if (sent <= 0)
            return false;
        bytes += sent;
        size -= sent;
    }
    return true;
}

} // namespace

uint16_t PortOfAddress(const std::string& address) {
    size_t colon = address.rfind(':');
    if (colon == std::string::npos)
        return 0;
    return static_cast<uint16_t>(std::atoi(address.c_str() + colon + 1));
}

CuttingProxy::CuttingProxy(uint16_t servicePort, Fault fault, uint64_t after)
    : m_servicePort(servicePort), m_fault(fault), m_after(after) {
    // Comes before the early return below because the destructor uses the lock in every case.
    InitializeCriticalSection(&m_lock);
    WSADATA data;
    if (WSAStartup(MAKEWORD(2, 2), &data) != 0)
        return;
    m_listener = ListenOnLoopback(&m_port);
    if (m_listener != INVALID_SOCKET)
        m_acceptThread.Reset(CreateThread(nullptr, 0, AcceptLoop, this, 0, nullptr));
}

CuttingProxy::~CuttingProxy() {
    InterlockedExchange(&m_stopping, 1);
    // The listener is swapped out under the lock because a CutAndStop fault takes it the same way;
    // whoever gets the valid handle closes it, so it is closed once.
    EnterCriticalSection(&m_lock);
    SOCKET listener = m_listener;
    m_listener = INVALID_SOCKET;
    LeaveCriticalSection(&m_lock);
    if (listener != INVALID_SOCKET)
        closesocket(listener);
    // Only the accept thread adds links and threads, so once it has ended both lists can be walked
    // without the lock.
    if (m_acceptThread.IsValid())
        WaitForSingleObject(m_acceptThread.Get(), INFINITE);
    // A connection kept alive idles in its relay's wait: shutting it down ends the wait.
    for (Link* link : m_links) {
        // Shut down but not closed yet: the relay threads may still be using these handles.
        shutdown(link->client, SD_BOTH);
        shutdown(link->service, SD_BOTH);
    }
    for (const ThreadHandle& thread : m_threads)
        WaitForSingleObject(thread.Get(), INFINITE);
    for (Link* link : m_links) {
        closesocket(link->client);
        closesocket(link->service);
        delete link;
    }
    DeleteCriticalSection(&m_lock);
    WSACleanup();
}

DWORD WINAPI CuttingProxy::AcceptLoop(LPVOID parameter) {
    auto* self = static_cast<CuttingProxy*>(parameter);
    for (;;) {
        // The lock covers only the copy. Holding it during accept would block the destructor and
        // CutAndStop, which need it to close the listener and so end that accept.
        EnterCriticalSection(&self->m_lock);
        SOCKET listener = self->m_listener;
        LeaveCriticalSection(&self->m_lock);
        if (listener == INVALID_SOCKET)
            return 0;
        SOCKET client = accept(listener, nullptr, nullptr);
        if (client == INVALID_SOCKET)
            return 0; // closed: the proxy stops, or the service is gone
        // Counted before the service is reached, so a client dropped because the service refuses
        // still counts.
        InterlockedIncrement(&self->m_connections);
        SOCKET service = ConnectToLoopback(self->m_servicePort);
        if (service == INVALID_SOCKET) {
            closesocket(client);
            continue;
        }
        auto* link = new Link{self, client, service};
        EnterCriticalSection(&self->m_lock);
        self->m_links.push_back(link);
        ThreadHandle thread(CreateThread(nullptr, 0, Relay, link, 0, nullptr));
        if (thread.IsValid())
            self->m_threads.push_back(std::move(thread));
        LeaveCriticalSection(&self->m_lock);
    }
}

DWORD WINAPI CuttingProxy::Relay(LPVOID parameter) {
    Link* link = static_cast<Link*>(parameter);
    link->proxy->Pump(*link);
    // The connection ends here for both sides (a cut among them); the sockets go with the proxy.
    shutdown(link->client, SD_BOTH);
    // Closing here would let the system reuse the handle value while m_links still holds it, and
    // the destructor would then shut down a stranger's socket.
    shutdown(link->service, SD_BOTH);
    return 0;
}

void CuttingProxy::Pump(Link& link) {
    char buffer[16384];
    // Service bytes seen on this connection before the current buffer.
    uint64_t answered = 0;
    while (!m_stopping) {
        // select overwrites the set with the ready sockets, so it is rebuilt on each pass.
        fd_set readable;
        FD_ZERO(&readable);
        FD_SET(link.client, &readable);
        FD_SET(link.service, &readable);
        timeval wait = {kIdleMs / 1000, 0};
        // Zero means that both sides stayed silent for 30 s; a negative result is an error. Either
        // ends the relay.
        if (select(0, &readable, nullptr, nullptr, &wait) <= 0)
            return;
        if (FD_ISSET(link.client, &readable)) {
            int got = recv(link.client, buffer, sizeof buffer, 0);
            if (got <= 0 || !SendAll(link.service, buffer, got))
                return;
        }
        if (FD_ISSET(link.service, &readable)) {
            int got = recv(link.service, buffer, sizeof buffer, 0);
            if (got <= 0)
                return;
            // Strikes in the buffer that holds the answer byte at offset m_after. With m_after 100
            // and 90 bytes passed, 10 more do not strike, but 11 do. A connection gets past
            // m_after without striking only once m_struck is set, and except for CutEach that
            // rules out later strikes, so m_after - answered stays within the buffer.
            bool strikes = m_fault != Fault::None && (!m_struck || m_fault == Fault::CutEach) &&
                           answered + static_cast<uint64_t>(got) > m_after;
            if (strikes && m_fault == Fault::FlipByte) {
                InterlockedExchange(&m_struck, 1);
                // With m_after 100 and answered 90 this changes buffer[10]. XOR with a non-zero
                // value always alters the byte, and the length stays the same.
                buffer[m_after - answered] = static_cast<char>(buffer[m_after - answered] ^ 0x5A);
            } else if (strikes) {
                InterlockedExchange(&m_struck, 1);
                // Passes on the part before the cut, so the client has received exactly m_after
                // answer bytes when Relay shuts the connection down.
                SendAll(link.client, buffer, static_cast<int>(m_after - answered));
                if (m_fault == Fault::CutAndStop) {
                    // Closing the listener makes the pending accept fail, which ends AcceptLoop.
                    EnterCriticalSection(&m_lock);
                    SOCKET listener = m_listener;
                    m_listener = INVALID_SOCKET;
                    LeaveCriticalSection(&m_lock);
                    if (listener != INVALID_SOCKET)
                        closesocket(listener);
                }
                return;
            }
            answered += static_cast<uint64_t>(got);
            if (!SendAll(link.client, buffer, got))
                return;
        }
    }
}
