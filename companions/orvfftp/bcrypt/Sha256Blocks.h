// SHA-256's compression of whole 64-byte blocks with the processor's SHA extensions (SHA-NI), for
// Sha256 where the processor has them: the system's bcrypt.dll under Wine digested a download
// more slowly than the download arrived.
#pragma once

#include <cstddef>
#include <cstdint>

namespace orvfftp {

// Whether this processor has the SHA extensions and SSE4.1 that CompressBlocks needs.
bool HasShaExtensions();

// Runs blocks whole 64-byte blocks at bytes through state (a, b, ..., h). Only where
// HasShaExtensions().
void CompressBlocks(uint32_t state[8], const uint8_t* bytes, size_t blocks);

} // namespace orvfftp
