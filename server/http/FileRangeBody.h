// A Beast response body of a byte range of an open file, read in blocks as the answer is sent.
#pragma once

#include "BlobStore.h"

#include <boost/asio/buffer.hpp>
#include <boost/beast/core/error.hpp>
#include <boost/beast/http/message.hpp>
#include <boost/optional.hpp>

#include <cerrno>
#include <cstdint>
#include <unistd.h>

namespace exchange {

// Lets Beast send length bytes of file from offset: size gives the Content-Length, and the
// serializer calls the writer's init and then get for block after block, until nothing follows.
// The file must hold the whole range, as its length is announced before the first read.
struct FileRangeBody {
    struct value_type {
        UniqueFd file;
        uint64_t offset = 0;
        uint64_t length = 0;
    };

    static uint64_t size(const value_type& body) { return body.length; }

    class writer {
    public:
        using const_buffers_type = boost::asio::const_buffer;

        template <bool isRequest, class Fields>
        writer(boost::beast::http::header<isRequest, Fields>&, value_type& body) : m_body(body) {}

        void init(boost::beast::error_code& ec) {
            m_position = m_body.offset;
            m_left = m_body.length;
            ec = {};
        }

        boost::optional<std::pair<const_buffers_type, bool>> get(boost::beast::error_code& ec) {
            ec = {};
            if (m_left == 0)
                return boost::none;
            size_t want = m_left < sizeof m_block ? static_cast<size_t>(m_left) : sizeof m_block;
            ssize_t got;
            do {
                // pread takes its position as an argument, so the descriptor's own offset is
                // neither used nor moved.
                got = pread(m_body.file.Get(), m_block, want, static_cast<off_t>(m_position));
            } while (got < 0 && errno == EINTR);
            // Zero means the file ended before the range did; the announced length cannot be met,
            // so it is an error like a failed read.
            if (got <= 0) {
                ec = boost::beast::errc::make_error_code(boost::beast::errc::io_error);
                return boost::none;
            }
            m_position += static_cast<uint64_t>(got);
            m_left -= static_cast<uint64_t>(got);
            // The buffer points into m_block and holds until the next get overwrites it. With full
            // reads, 100 KiB go as 64 KiB with true (more follows), then 36 KiB with false.
            return std::make_pair(const_buffers_type(m_block, static_cast<size_t>(got)),
                                  m_left > 0);
        }

    private:
        value_type& m_body;
        uint64_t m_position = 0;
        uint64_t m_left = 0;
        char m_block[64 * 1024];
    };
};

} // namespace exchange
