// SHA-256 through the system's bcrypt.dll: the known digests, in any pieces, and again after a
// Reset.
#include "Sha256.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace {

using namespace orvfftp;

const uint8_t* BytesOf(const std::string& text) {
    return reinterpret_cast<const uint8_t*>(text.data());
}

// Hashes the text in slices of at most piece bytes, the last one cut to what is left, and returns
// the digest as text. The hash is not reset here, so its state on entry counts. An empty text
// makes no Update call, and piece must not be 0, or the loop would not advance.
std::string DigestOf(Sha256& hash, const std::string& text, size_t piece) {
    for (size_t i = 0; i < text.size(); i += piece)
        hash.Update(BytesOf(text) + i, std::min(piece, text.size() - i));
    uint8_t digest[kSha256Size];
    return hash.Finish(digest) ? DigestText(digest) : "(no digest)";
}

TEST(Sha256, KnownDigestsInAnyPieces) {
    struct Case {
        std::string text;
        const char* digest;
    };
    const Case cases[] = {
        {"", "sha256:e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"abc", "sha256:ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
         "sha256:248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
        {std::string(1000000, 'a'),
         "sha256:cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
    };
    for (const Case& c : cases) {
        // SHA-256 works in blocks of 64 bytes, so 63, 64 and 65 end the first piece just before,
        // on and just after a block's edge. 100000 hands over the short texts whole and cuts the
        // long one into ten.
        for (size_t piece : {size_t(1), size_t(63), size_t(64), size_t(65), size_t(100000)}) {
            // Spares the million-byte text a million Update calls.
            if (piece == 1 && c.text.size() > 1000)
                continue;
            SCOPED_TRACE(testing::Message() << c.text.size() << " bytes in pieces of " << piece);
            Sha256 hash;
            EXPECT_EQ(DigestOf(hash, c.text, piece), c.digest);
        }
        // The one-call form must agree with the piecewise one.
        EXPECT_EQ(DigestTextOf(BytesOf(c.text), c.text.size()), c.digest);
    }
    EXPECT_TRUE(IsDigestText(cases[0].digest));
}

TEST(Sha256, ResetStartsAgain) {
    const char kAbc[] = "sha256:ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad";
    Sha256 hash;
    // 11 is the length of the text without its terminating null.
    hash.Update(BytesOf("left behind"), 11);
    hash.Reset();
    EXPECT_EQ(DigestOf(hash, "abc", 2), kAbc) << "what came before the Reset counts for nothing";
    uint8_t digest[kSha256Size];
    EXPECT_FALSE(hash.Finish(digest)) << "a finished hash gives no second digest";
    hash.Reset();
    EXPECT_EQ(DigestOf(hash, "abc", 3), kAbc) << "a finished hash is used again after a Reset";
}

} // namespace
