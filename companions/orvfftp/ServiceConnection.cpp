/*
 * Runs one synchronous WinHTTP exchange and turns what fails on the way into an FO_STATUS. Send
 * clears the answer, has Open provide the session and connection, which stay in the object for
 * later calls, and works on a request handle of its own: headers, body, then the answer's status,
 * headers and body. The reasons for a refused certificate come back by a side path: WinHTTP calls
 * NoteSecureFailure, which writes into a local variable of Send through the request's context, and
 * StatusOfTransportError reads them there. The text conversions at the end of the anonymous
 * namespace serve the two code page functions and pass through UTF-16.
 */
#include "ServiceConnection.h"

#include "SecureFailure.h"

#include <memory>
#include <new>

namespace orvfftp {

namespace {

// Milliseconds, in the order WinHttpSetTimeouts takes them. Running out of one surfaces as
// ERROR_WINHTTP_TIMEOUT and so as FO_ERROR_TIMED_OUT.
constexpr int kResolveTimeout = 10000;
constexpr int kConnectTimeout = 10000;
constexpr int kSendTimeout = 30000;
constexpr int kReceiveTimeout = 30000;
// Reads of up to 256 KiB: under Wine each read costs as much as 64 KiB of bytes, and a fetch
// over loopback took a third longer in reads of 64 KiB. A sink is handed pieces of at most
// kSinkPiece, so that a download's progress moves at least every 64 KiB.
constexpr DWORD kChunkSize = 256 * 1024;
constexpr DWORD kSinkPiece = 64 * 1024;
constexpr wchar_t kAgent[] = L"Orvfftp/1";
// TLS 1.2 and 1.3 only: the system would also agree to 1.0 and 1.1 with a server (or a man in
// the middle) that offers nothing newer.
constexpr DWORD kTls12And13 = WINHTTP_FLAG_SECURE_PROTOCOL_TLS1_2 | WINHTTP_FLAG_SECURE_PROTOCOL_TLS1_3;
constexpr DWORD kTls12 = WINHTTP_FLAG_SECURE_PROTOCOL_TLS1_2;

// StatusOfSecureFailure is handed WinHTTP's raw error codes and flags without any translation, so
// these constants must equal those of winhttp.h. The build stops when one differs.
static_assert(secure_error::kCertDateInvalid == ERROR_WINHTTP_SECURE_CERT_DATE_INVALID);
static_assert(secure_error::kCertNameInvalid == ERROR_WINHTTP_SECURE_CERT_CN_INVALID);
static_assert(secure_error::kInvalidAuthority == ERROR_WINHTTP_SECURE_INVALID_CA);
static_assert(secure_error::kRevocationUnchecked == ERROR_WINHTTP_SECURE_CERT_REV_FAILED);
static_assert(secure_error::kChannelError == ERROR_WINHTTP_SECURE_CHANNEL_ERROR);
static_assert(secure_error::kInvalidCert == ERROR_WINHTTP_SECURE_INVALID_CERT);
static_assert(secure_error::kCertRevoked == ERROR_WINHTTP_SECURE_CERT_REVOKED);
static_assert(secure_error::kSecureFailure == ERROR_WINHTTP_SECURE_FAILURE);
static_assert(secure_error::kWrongUsage == ERROR_WINHTTP_SECURE_CERT_WRONG_USAGE);
static_assert(secure_error::kClientCertNeeded == ERROR_WINHTTP_CLIENT_AUTH_CERT_NEEDED);
// The flag bits reach StatusOfSecureFailure just as NoteSecureFailure collected them, so they must
// match bit for bit.
static_assert(secure_flag::kRevocationUnchecked == WINHTTP_CALLBACK_STATUS_FLAG_CERT_REV_FAILED);
static_assert(secure_flag::kInvalidCert == WINHTTP_CALLBACK_STATUS_FLAG_INVALID_CERT);
static_assert(secure_flag::kCertRevoked == WINHTTP_CALLBACK_STATUS_FLAG_CERT_REVOKED);
static_assert(secure_flag::kInvalidAuthority == WINHTTP_CALLBACK_STATUS_FLAG_INVALID_CA);
static_assert(secure_flag::kCertNameInvalid == WINHTTP_CALLBACK_STATUS_FLAG_CERT_CN_INVALID);
static_assert(secure_flag::kCertDateInvalid == WINHTTP_CALLBACK_STATUS_FLAG_CERT_DATE_INVALID);
static_assert(secure_flag::kWrongUsage == WINHTTP_CALLBACK_STATUS_FLAG_CERT_WRONG_USAGE);
static_assert(secure_flag::kChannelError ==
              WINHTTP_CALLBACK_STATUS_FLAG_SECURITY_CHANNEL_ERROR);

// Keeps the flags of a request's secure-failure notice in the DWORD its context points at. The
// calls are synchronous: the notice comes on the calling thread, inside the call that fails.
void CALLBACK NoteSecureFailure(HINTERNET, DWORD_PTR context, DWORD status, LPVOID information,
                                DWORD length) {
    // The context is 0 until WinHttpSendRequest has been given one. The flags are ORed in, so that
    // a second notice for the same request adds to the first instead of replacing it.
    if (status == WINHTTP_CALLBACK_STATUS_SECURE_FAILURE && context != 0 &&
        information != nullptr && length >= sizeof(DWORD))
        *reinterpret_cast<DWORD*>(context) |= *static_cast<const DWORD*>(information);
}

// A wide text that may hold a secret: overwritten when it goes.
struct WipedWide {
    std::wstring text;
    ~WipedWide();
};

// Widens byte by byte, without a code page. The step through unsigned char keeps a byte from 0x80
// up from being sign-extended: 0xE9 becomes 0x00E9, not 0xFFE9.
void AppendAscii(std::wstring& out, std::string_view text) {
    for (char c : text)
        out += static_cast<wchar_t>(static_cast<unsigned char>(c));
}

// A header of the answer as text; empty when absent.
std::string TextHeader(HINTERNET request, DWORD info) {
    // Holds 511 characters and the terminator. For a longer header the query fails, and the header
    // then counts as absent.
    wchar_t value[512];
    DWORD size = sizeof value;
    if (!WinHttpQueryHeaders(request, info, WINHTTP_HEADER_NAME_BY_INDEX, value, &size,
                             WINHTTP_NO_HEADER_INDEX))
        return std::string();
    std::string text;
    // The size comes in and goes out in bytes, hence the division. Characters outside ASCII become
    // '?', so the text stays one byte per character.
    for (DWORD i = 0; i < size / sizeof(wchar_t) && value[i] != L'\0'; ++i)
        text += value[i] < 0x80 ? static_cast<char>(value[i]) : '?';
    return text;
}

// Decimal digits only: no sign, blank or list. At most 19 digits are taken, because the largest
// such number, 9,999,999,999,999,999,999, still fits in 64 bits and the sum below cannot overflow.
// On false, *value is left as it was.
bool ParseLength(const std::string& text, uint64_t* value) {
    if (text.empty() || text.size() > 19)
        return false;
    uint64_t number = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return false;
        number = number * 10 + static_cast<uint64_t>(c - '0');
    }
    *value = number;
    return true;
}

// Converts in two passes: the first asks for the length, the second fills a string of that size.
// The result is swapped into out only at the end, so a failure leaves out unchanged. Empty text is
// answered beforehand, because the system call reports a length of 0 as an error.
bool WideOf(UINT codePage, DWORD flags, std::string_view text, std::wstring& out) {
    if (text.empty()) {
        out.clear();
        return true;
    }
    int length = MultiByteToWideChar(codePage, flags, text.data(), static_cast<int>(text.size()),
                                     nullptr, 0);
    if (length <= 0)
        return false;
    std::wstring wide(static_cast<size_t>(length), L'\0');
    if (MultiByteToWideChar(codePage, flags, text.data(), static_cast<int>(text.size()),
                            wide.data(), length) != length)
        return false;
    out.swap(wide);
    return true;
}

// The writes go through a volatile pointer, since the compiler may otherwise drop them as stores
// to a string that is about to be destroyed.
template <class Wide> void Overwrite(Wide& text) {
    volatile auto* p = text.data();
    for (size_t i = 0; i < text.size(); ++i)
        p[i] = 0;
}

// WideOf in the other direction, with the same two passes, the same early answer for empty text
// and the same late swap into out.
bool NarrowOf(UINT codePage, const std::wstring& wide, std::string& out) {
    if (wide.empty()) {
        out.clear();
        return true;
    }
    int length = WideCharToMultiByte(codePage, 0, wide.data(), static_cast<int>(wide.size()),
                                     nullptr, 0, nullptr, nullptr);
    if (length <= 0)
        return false;
    std::string text(static_cast<size_t>(length), '\0');
    if (WideCharToMultiByte(codePage, 0, wide.data(), static_cast<int>(wide.size()), text.data(),
                            length, nullptr, nullptr) != length)
        return false;
    out.swap(text);
    return true;
}

// Defined down here because it needs Overwrite. It runs on whichever return leaves Send, so the
// bearer token's wide copy is overwritten after a failure too.
WipedWide::~WipedWide() {
    Overwrite(text);
}

} // namespace

// A secure failure is looked for first, because it has the more exact reason. FO_OK from
// StatusOfSecureFailure means here that the error is not of that kind, and the switch decides.
FO_STATUS StatusOfTransportError(DWORD error, DWORD secureFlags) {
    FO_STATUS secure = StatusOfSecureFailure(error, secureFlags);
    if (secure != FO_OK)
        return secure;
    switch (error) {
    case ERROR_WINHTTP_CANNOT_CONNECT:
    case ERROR_WINHTTP_NAME_NOT_RESOLVED:
    case ERROR_WINHTTP_CANNOT_CALL_AFTER_OPEN:
        return FO_ERROR_HOST_UNREACHABLE;
    case ERROR_WINHTTP_TIMEOUT:
        return FO_ERROR_TIMED_OUT;
    // Whatever has no case of its own counts as a connection that broke, so an unknown error code
    // cannot pass for success.
    default:
        return FO_ERROR_CONNECTION_BROKEN;
    }
}

// MB_ERR_INVALID_CHARS makes bytes that are invalid in the code page fail instead of being
// replaced. An exception, such as running out of memory for the strings, becomes false, and out is
// not touched before the last step succeeds.
bool SystemTextToUtf8(std::string_view text, std::string& out) {
    try {
        std::wstring wide;
        return WideOf(CP_ACP, MB_ERR_INVALID_CHARS, text, wide) && NarrowOf(CP_UTF8, wide, out);
    } catch (const std::exception&) {
        return false;
    }
}

bool Utf8ToSystemText(std::string_view text, std::string& out) {
    try {
        std::wstring wide;
        return WideOf(CP_UTF8, MB_ERR_INVALID_CHARS, text, wide) && NarrowOf(CP_ACP, wide, out);
    } catch (const std::exception&) {
        return false;
    }
}

// A timeout, for instance, stays FO_ERROR_TIMED_OUT, while ERROR_WINHTTP_SECURE_CHANNEL_ERROR in
// the middle of a body becomes FO_ERROR_CONNECTION_BROKEN instead of a verdict on the certificate.
FO_STATUS StatusOfBrokenTransfer(DWORD error) {
    FO_STATUS status = StatusOfTransportError(error);
    // Past the handshake a secure channel that fails is a connection that broke.
    return StatusOfSecureFailure(error, 0) != FO_OK ? FO_ERROR_CONNECTION_BROKEN : status;
}

// Does its work once: with a valid connection it returns at once. After a failure m_connection is
// still invalid, so the next Send starts again with a new session. WinHttpConnect only records
// host and port; the network is first used when a request is sent, which is why an unreachable
// host shows up in Send.
FO_STATUS ServiceConnection::Open() {
    if (m_connection.IsValid())
        return FO_OK;
    m_session = InternetHandle(WinHttpOpen(kAgent, WINHTTP_ACCESS_TYPE_DEFAULT_PROXY,
                                           WINHTTP_NO_PROXY_NAME, WINHTTP_NO_PROXY_BYPASS, 0));
    if (!m_session.IsValid() || !WinHttpSetTimeouts(m_session.Get(), kResolveTimeout,
                                                    kConnectTimeout, kSendTimeout,
                                                    kReceiveTimeout))
        return FO_ERROR_HOST_UNREACHABLE;
    if (m_address.secure) {
        // A system that cannot be held to TLS 1.2 and newer is not used for the service at all.
        DWORD protocols = kTls12And13;
        // Set on the session before the connection and its requests are made, so that they inherit
        // it.
        if (!WinHttpSetOption(m_session.Get(), WINHTTP_OPTION_SECURE_PROTOCOLS, &protocols,
                              sizeof protocols)) {
            protocols = kTls12; // a system that knows no TLS 1.3
            if (!WinHttpSetOption(m_session.Get(), WINHTTP_OPTION_SECURE_PROTOCOLS, &protocols,
                                  sizeof protocols)) {
                m_session.Close();
                return FO_ERROR_SECURE_CONNECTION_FAILED;
            }
        }
    }
    std::wstring host;
    AppendAscii(host, m_address.host);
    m_connection = InternetHandle(WinHttpConnect(m_session.Get(), host.c_str(), m_address.port, 0));
    return m_connection.IsValid() ? FO_OK : StatusOfTransportError(GetLastError());
}

FO_STATUS ServiceConnection::Send(const ServiceRequest& request, ServiceAnswer& answer,
                                  const HeadersSeen& headers, const BodySink& sink,
                                  const FO_STATUS* stopStatus) {
    // Clears what an earlier exchange left, such as an etag or a body, so that a caller who reuses
    // the object does not find old values after an early return.
    answer = ServiceAnswer();
    FO_STATUS status = Open();
    if (status != FO_OK)
        return status;
    std::wstring path;
    AppendAscii(path, request.path);
    // The request belongs to this call and closes on each return, while session and connection
    // stay open for the next one. WINHTTP_FLAG_SECURE is what turns TLS on for it.
    InternetHandle handle(WinHttpOpenRequest(m_connection.Get(), request.method, path.c_str(),
                                             nullptr, WINHTTP_NO_REFERER,
                                             WINHTTP_DEFAULT_ACCEPT_TYPES,
                                             m_address.secure ? WINHTTP_FLAG_SECURE : 0));
    if (!handle.IsValid())
        return StatusOfTransportError(GetLastError());
    // The flags of a refused certificate, where the system tells them (Windows does, with
    // ERROR_WINHTTP_SECURE_FAILURE).
    DWORD secureFlags = 0;
    if (m_address.secure) {
        // Revoked certificates are refused too. A system without the feature checks without it.
        DWORD feature = WINHTTP_ENABLE_SSL_REVOCATION;
        WinHttpSetOption(handle.Get(), WINHTTP_OPTION_ENABLE_FEATURE, &feature, sizeof feature);
        // Must come before WinHttpSendRequest, where the handshake takes place. That call also
        // supplies the address of secureFlags as the context.
        WinHttpSetStatusCallback(handle.Get(), NoteSecureFailure,
                                 WINHTTP_CALLBACK_FLAG_SECURE_FAILURE, 0);
    }

    // Collects the header lines in one block, for example "Range: bytes=100-" followed by CR LF.
    // It is a WipedWide because the bearer token ends up in it.
    WipedWide extra;
    for (const auto& [name, value] : request.headers) {
        AppendAscii(extra.text, name);
        extra.text += L": ";
        AppendAscii(extra.text, value);
        extra.text += L"\r\n";
    }
    if (request.contentType != nullptr) {
        extra.text += L"Content-Type: ";
        AppendAscii(extra.text, request.contentType);
        extra.text += L"\r\n";
    }
    if (request.token != nullptr && !request.token->empty()) {
        extra.text += L"Authorization: Bearer ";
        AppendAscii(extra.text, request.token->View());
        extra.text += L"\r\n";
    }
    if (!extra.text.empty() &&
        !WinHttpAddRequestHeaders(handle.Get(), extra.text.c_str(),
                                  static_cast<DWORD>(extra.text.size()),
                                  WINHTTP_ADDREQ_FLAG_ADD | WINHTTP_ADDREQ_FLAG_REPLACE))
        return FO_ERROR_BAD_ARGUMENT;

    // A file takes precedence over bodyText. WinHttpSendRequest takes the total as a DWORD, so
    // 4,294,967,295 bytes is the most that can be announced; one byte more would be cast to 0.
    uint64_t total = request.bodyFile != nullptr ? request.bodyFileSize : request.bodyText.size();
    if (total > 0xFFFFFFFFu)
        return FO_ERROR_SOURCE_UNREADABLE;
    // The handshake happens here: no byte of the body (a password, an upload) is sent unless the
    // connection is secure as asked.
    if (!WinHttpSendRequest(handle.Get(), WINHTTP_NO_ADDITIONAL_HEADERS, 0,
                            WINHTTP_NO_REQUEST_DATA, 0, static_cast<DWORD>(total),
                            reinterpret_cast<DWORD_PTR>(&secureFlags)))
        return StatusOfTransportError(GetLastError(), secureFlags);
    // One buffer serves the upload and then the download. With nothrow, a lack of memory becomes a
    // status here instead of an exception.
    std::unique_ptr<uint8_t[]> buffer(new (std::nothrow) uint8_t[kChunkSize]);
    if (!buffer)
        return FO_ERROR_BAD_ARGUMENT;
    if (request.bodyFile != nullptr) {
        uint64_t sent = 0;
        // A file of 600,000 bytes goes out as 262,144, 262,144 and 75,712 bytes. Reading begins at
        // the handle's current position, so the caller must have placed it.
        while (sent < total) {
            DWORD chunk = static_cast<DWORD>(std::min<uint64_t>(kChunkSize, total - sent));
            DWORD read = 0;
            // Fewer bytes than asked for means that the file is shorter than bodyFileSize. The
            // announced length can then no longer be met, so the upload is given up.
            if (!ReadFile(request.bodyFile, buffer.get(), chunk, &read, nullptr) || read != chunk)
                return FO_ERROR_SOURCE_UNREADABLE;
            DWORD written = 0;
            if (!WinHttpWriteData(handle.Get(), buffer.get(), chunk, &written) || written != chunk)
                return StatusOfBrokenTransfer(GetLastError());
            sent += chunk;
        }
    } else if (!request.bodyText.empty()) {
        DWORD written = 0;
        if (!WinHttpWriteData(handle.Get(), request.bodyText.data(),
                              static_cast<DWORD>(request.bodyText.size()), &written) ||
            written != request.bodyText.size())
            return StatusOfBrokenTransfer(GetLastError());
    }
    // Comes after the whole body is written. The secure flags are passed on here as well, so that
    // a secure failure found at this step keeps its reason.
    if (!WinHttpReceiveResponse(handle.Get(), nullptr))
        return StatusOfTransportError(GetLastError(), secureFlags);

    DWORD code = 0;
    DWORD size = sizeof code;
    if (!WinHttpQueryHeaders(handle.Get(), WINHTTP_QUERY_STATUS_CODE | WINHTTP_QUERY_FLAG_NUMBER,
                             WINHTTP_HEADER_NAME_BY_INDEX, &code, &size, WINHTTP_NO_HEADER_INDEX))
        return FO_ERROR_BAD_ANSWER;
    answer.httpStatus = code;
    answer.etag = TextHeader(handle.Get(), WINHTTP_QUERY_ETAG);
    answer.contentRange = TextHeader(handle.Get(), WINHTTP_QUERY_CONTENT_RANGE);
    answer.retryAfter = TextHeader(handle.Get(), WINHTTP_QUERY_RETRY_AFTER);
    // False when the header is missing or is not a plain number. The two length checks below are
    // then skipped, and the end of the body is taken as it comes.
    answer.hasContentLength =
        ParseLength(TextHeader(handle.Get(), WINHTTP_QUERY_CONTENT_LENGTH), &answer.contentLength);
    // Reads *stopStatus at the moment of the stop, so a callback can store its reason just before
    // it returns false. FO_OK there is replaced, since a stopped transfer must not look complete.
    auto stopped = [&] {
        return stopStatus != nullptr && *stopStatus != FO_OK ? *stopStatus
                                                             : FO_ERROR_TRANSFER_CANCELLED;
    };
    // Called for error answers too, so the callback has to look at httpStatus itself. The body is
    // still empty at this point.
    if (headers != nullptr && !headers(answer))
        return stopped();
    // An error's text is read whole, never handed to the sink as if it were the file.
    bool toSink = sink != nullptr && (answer.httpStatus == 200 || answer.httpStatus == 206);

    uint64_t received = 0;
    for (;;) {
        DWORD read = 0;
        if (!WinHttpReadData(handle.Get(), buffer.get(), kChunkSize, &read))
            return StatusOfBrokenTransfer(GetLastError());
        // A successful read of 0 bytes is how WinHTTP marks the end of the body.
        if (read == 0)
            break;
        received += read;
        // Checked before the bytes are passed on, so that a sink is not given a read that goes
        // beyond the announced length.
        if (answer.hasContentLength && received > answer.contentLength)
            return FO_ERROR_BAD_ANSWER;
        if (toSink) {
            // A read of 150,000 bytes reaches the sink as 65,536, 65,536 and 18,928 bytes. The
            // next read overwrites the buffer, so a sink must use or copy its bytes before it
            // returns.
            for (DWORD at = 0; at < read; at += kSinkPiece)
                if (!sink(buffer.get() + at, std::min(kSinkPiece, read - at)))
                    return stopped();
        } else {
            // Tested before appending, so answer.body stays within the limit.
            if (answer.body.size() + read > kMaxAnswerBodySize)
                return FO_ERROR_BAD_ANSWER;
            answer.body.append(reinterpret_cast<const char*>(buffer.get()), read);
        }
    }
    // By now the sink already has the bytes that did arrive; the status tells the caller that they
    // are not the whole body.
    if (answer.hasContentLength && received != answer.contentLength)
        return FO_ERROR_CONNECTION_BROKEN;
    return FO_OK;
}

} // namespace orvfftp
