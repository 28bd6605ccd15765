// One HTTP(S) exchange of the transfer library with the exchange service, over WinHTTP: the
// system's proxy settings, TLS 1.2 and 1.3 only, the system's certificate checks with revocation
// checked where the system can, and fixed timeouts (connect 10 s, send and receive 30 s). Every
// failure on the way becomes one status: FO_ERROR_HOST_UNREACHABLE, a refused secure connection
// (FO_ERROR_CERTIFICATE_UNTRUSTED, _WRONG_NAME, _EXPIRED, _REVOKED, _UNCHECKED, or
// FO_ERROR_SECURE_CONNECTION_FAILED where the system names no reason), FO_ERROR_TIMED_OUT or
// FO_ERROR_CONNECTION_BROKEN. Texts here are UTF-8 or ASCII as they travel.
#pragma once

#include "ServiceAddress.h"
#include "ServiceProtocol.h"
#include "TransferStatus.h"
#include "Win32Owners.h"

#include <windows.h>
#include <winhttp.h>

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace orvfftp {

// A WinHTTP session, connection or request.
struct InternetHandleTraits {
    using Handle = HINTERNET;
    static Handle Invalid() { return nullptr; }
    static bool IsValid(Handle handle) { return handle != nullptr; }
    static void Close(Handle handle) { WinHttpCloseHandle(handle); }
};
using InternetHandle = UniqueHandle<InternetHandleTraits>;

struct ServiceRequest {
    const wchar_t* method = L"GET";
    std::string path;                                        // below the host, with the query
    std::vector<std::pair<std::string, std::string>> headers; // ASCII names and values
    const SecretText* token = nullptr;                       // "Authorization: Bearer" when set
    // The body: bodyText when bodyFile is not set, else bodyFileSize bytes read from bodyFile.
    std::string_view bodyText;
    const char* contentType = nullptr;
    HANDLE bodyFile = nullptr;
    uint64_t bodyFileSize = 0;
};

struct ServiceAnswer {
    unsigned httpStatus = 0;
    std::string etag;
    std::string contentRange;
    std::string retryAfter;
    uint64_t contentLength = 0;
    bool hasContentLength = false;
    std::string body; // when no sink took it: at most kMaxAnswerBodySize bytes
};

// Receives the body's bytes as they arrive; false stops the transfer (the call then answers
// FO_ERROR_TRANSFER_CANCELLED, or the status set in *stopStatus).
using BodySink = std::function<bool(const uint8_t* bytes, size_t size)>;
// Told when the answer's status and headers arrived, before any byte of the body: false stops.
using HeadersSeen = std::function<bool(const ServiceAnswer& answer)>;

class ServiceConnection {
public:
    explicit ServiceConnection(const ServiceAddress& address) : m_address(address) {}

    // Sends request and reads the answer. FO_OK when an answer came (whatever its HTTP status);
    // else the status of what failed on the way. headers (when set) is told of the answer before
    // its body. With a sink, the body of a 200 or 206 answer goes to sink instead of
    // answer.body. When headers or sink stops, the call answers *stopStatus as it is then (when
    // stopStatus is null or holds FO_OK: FO_ERROR_TRANSFER_CANCELLED). A body that ends before
    // its Content-Length answers FO_ERROR_CONNECTION_BROKEN.
    FO_STATUS Send(const ServiceRequest& request, ServiceAnswer& answer,
                   const HeadersSeen& headers = nullptr, const BodySink& sink = nullptr,
                   const FO_STATUS* stopStatus = nullptr);

    const ServiceAddress& Address() const { return m_address; }

private:
    FO_STATUS Open();

    ServiceAddress m_address;
    InternetHandle m_session;
    InternetHandle m_connection;
};

// The status that a WinHTTP or system error code becomes; secureFlags are those of the request's
// secure-failure notice, when one came.
FO_STATUS StatusOfTransportError(DWORD error, DWORD secureFlags = 0);
// The same for a call after the handshake, where a failing secure channel is a broken
// connection (and a download resumes).
FO_STATUS StatusOfBrokenTransfer(DWORD error);

// Converts between the system's code page (the programs' texts) and UTF-8 (the service's). False
// when text cannot be converted (or memory runs out); out is then unchanged.
bool SystemTextToUtf8(std::string_view text, std::string& out);
bool Utf8ToSystemText(std::string_view text, std::string& out);

} // namespace orvfftp
