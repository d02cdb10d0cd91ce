// Decoding skin pixel data: runs that cross rows, the special codes, partial decodes for both
// compressions, padded rows, and damaged streams that must never take the decoder outside its
// buffers.
#include "skin/SkinRows.h"
#include "skin/SkinFormat.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

namespace {
using Bytes = std::vector<std::uint8_t>;
// The compression value of rows stored byte for byte, with no run codes.
constexpr std::uint32_t kPlain = 0;
constexpr std::uint8_t kRun = kSkinRunCode;

// Decodes the whole picture; the result is top row first.
Bytes DecodeAll(const Bytes& source, int nStride, int nHeight, std::uint32_t dwCompression,
                long* pnConsumed = nullptr) {
    // Filled with 0xEE first, so a byte the decoder leaves out shows up instead of passing as a
    // zero.
    Bytes dest(static_cast<std::size_t>(nStride * nHeight), 0xEE);
    // Row 0 is the first wanted and the count wanted is the full height, so the picture is decoded
    // in one call.
    const long n = DecodeSkinRows(dest.data(), source.data(), nStride, nHeight, dwCompression, 0,
                                  nHeight, source.size());
    if (pnConsumed)
        *pnConsumed = n;
    return dest;
}

TEST(SkinRowsTest, RunLengthCodesProduceTheirBytes) {
    // A 4 x 2 picture: stored bottom row first, so the stream's first 4 bytes are the bottom row.
    struct Case {
        const char* name;
        Bytes stream;
        Bytes topDown; // the decoded picture, top row first
    };
    // In the crossing case the stream unpacks to 1 2 9 9 and then 9 9 7 8. The first four bytes
    // are the bottom row, so they come last in the result. A decoder that ended runs at a row's
    // end would lose two of the nines.
    const Case cases[] = {
        {"literals", {1, 2, 3, 4, 5, 6, 7, 8}, {5, 6, 7, 8, 1, 2, 3, 4}},
        {"a run crosses from the bottom row into the row above it",
         {1, 2, kRun, 4, 9, 7, 8},
         {9, 9, 7, 8, 1, 2, 9, 9}},
        {"(FF, 1, FF) is one pixel of 255",
         {kRun, 1, 0xFF, 2, 3, 4, 5, 6, 7, 8},
         {5, 6, 7, 8, 0xFF, 2, 3, 4}},
        {"(FF, 0, x) is one pixel of x",
         {kRun, 0, 9, 2, 3, 4, 5, 6, 7, 8},
         {5, 6, 7, 8, 9, 2, 3, 4}},
        {"one run fills the picture", {kRun, 8, 6}, {6, 6, 6, 6, 6, 6, 6, 6}},
    };
    for (const Case& c : cases) {
        long nConsumed = 0;
        EXPECT_EQ(DecodeAll(c.stream, 4, 2, kSkinRunLength, &nConsumed), c.topDown) << c.name;
        // Each stream describes exactly 8 pixels, so the decoder must have used it up, with no
        // byte left over.
        EXPECT_EQ(nConsumed, static_cast<long>(c.stream.size())) << c.name;
    }
}

TEST(SkinRowsTest, ARunPastThePicturesLastByteIsCutOff) {
    // The four literals fill the bottom row and leave room for 4 of the run's 200 bytes.
    const Bytes stream{1, 2, 3, 4, kRun, 200, 5, 99, 98};
    long nConsumed = 0;
    EXPECT_EQ(DecodeAll(stream, 4, 2, kSkinRunLength, &nConsumed), (Bytes{5, 5, 5, 5, 1, 2, 3, 4}));
    // Four literals and the three bytes of the run code make 7 of the stream's 9 bytes; a run that
    // is cut short still counts as read in full.
    EXPECT_EQ(nConsumed, 7) << "the picture ends inside the run; the bytes after it are unused";
}

// A 20-row picture whose row y (from the top) is all y + 1, in both stored forms.
struct TwentyRows {
    static constexpr int kHeight = 20;
    static constexpr int kStride = 8;
    Bytes plain;
    Bytes runs;
    TwentyRows() {
        for (int stored = 0; stored < kHeight; ++stored) {
            // The first stored row gets 20 and the last gets 1. No row is 0 or 0xEE, so neither
            // zero filling nor an untouched destination can pass for picture data.
            const auto v = static_cast<std::uint8_t>(kHeight - stored); // bottom row first
            plain.insert(plain.end(), kStride, v);
            // One code for a whole row, so runs has 3 bytes a row against 8 in plain: 60 and 160
            // bytes in all.
            runs.insert(runs.end(), {kRun, static_cast<std::uint8_t>(kStride), v});
        }
    }
};

TEST(SkinRowsTest, FirstRowAndRowsWantedPickTheSameRowsInBothCompressions) {
    const TwentyRows picture;
    for (const std::uint32_t dwCompression : {kPlain, kSkinRunLength}) {
        const Bytes& source = dwCompression == kPlain ? picture.plain : picture.runs;
        Bytes dest(5 * TwentyRows::kStride, 0xEE);
        // Asks for 5 rows from row 10, so rows 10 to 14 with the values 11 to 15 must arrive, top
        // one first. They lie in the middle of the stored data, with rows to pass over on both
        // sides.
        const long n = DecodeSkinRows(dest.data(), source.data(), TwentyRows::kStride, 5,
                                      dwCompression, 10, TwentyRows::kHeight, source.size());
        // The count covers the whole stream and not just the part up to the last row wanted: the
        // ten rows above row 10 are stored after it and are counted too.
        EXPECT_EQ(n, static_cast<long>(source.size())) << "compression " << dwCompression;
        for (int k = 0; k < 5; ++k)
            for (int j = 0; j < TwentyRows::kStride; ++j)
                EXPECT_EQ(dest[k * TwentyRows::kStride + j], 10 + k + 1)
                    << "compression " << dwCompression << ", destination row " << k;
    }
}

TEST(SkinRowsTest, RowsArePaddedToTheStrideAndThePadTravelsWithThem) {
    // Width 5: stride 8. The pad bytes are part of each stored row, for both compressions.
    constexpr int kStride = SkinStride(5);
    static_assert(kStride == 8);
    // The two rows have different pad bytes, 0 and 42, so a decoder that skipped the pad or wrote
    // zeros there would give another result.
    const Bytes plain{1, 2, 3, 4, 5, 0, 0, 0, 6, 7, 8, 9, 10, 42, 42, 42};
    const Bytes runs{1, 2, 3, 4, 5, kRun, 3, 0, 6, 7, 8, 9, 10, kRun, 3, 42};
    const Bytes topDown{6, 7, 8, 9, 10, 42, 42, 42, 1, 2, 3, 4, 5, 0, 0, 0};
    EXPECT_EQ(DecodeAll(plain, kStride, 2, kPlain), topDown);
    EXPECT_EQ(DecodeAll(runs, kStride, 2, kSkinRunLength), topDown);
}

TEST(SkinRowsTest, AStreamThatEndsTooSoonIsReportedAndFilledWithZeros) {
    struct Case {
        const char* name;
        Bytes stream;
        std::uint32_t dwCompression;
    };
    // The picture needs 8 bytes and each stream gives fewer. The two cut run codes stop at
    // different places, since the decoder has to check for the end before it reads the count as
    // well as before it reads the value.
    const Case cases[] = {
        {"run-length stream short of the picture", {1, 2, 3}, kSkinRunLength},
        {"run code cut after its marker", {1, 2, 3, 4, 5, kRun}, kSkinRunLength},
        {"run code cut after its count", {1, 2, 3, 4, 5, kRun, 3}, kSkinRunLength},
        {"plain rows short of the picture", {1, 2, 3, 4, 5}, kPlain},
        {"empty", {}, kSkinRunLength},
    };
    for (const Case& c : cases) {
        long nConsumed = 0;
        const Bytes dest = DecodeAll(c.stream, 4, 2, c.dwCompression, &nConsumed);
        EXPECT_EQ(nConsumed, -1) << c.name;
        // The top row is stored last, so its last byte, dest[3], is the eighth of the picture,
        // which none of the streams reaches. DecodeAll had set it to 0xEE, so a zero here was
        // written by the decoder.
        EXPECT_EQ(dest[3], 0) << c.name << ": the end of the top row never arrived";
    }
}

TEST(SkinRowsTest, DamagedStreamsNeverWriteOutsideTheDestination) {
    // Random streams (fixed seed) into a destination with guard bytes on both sides; the source
    // is an exact-size buffer, so an over-read shows up under AddressSanitizer.
    constexpr int kStride = 12;
    constexpr int kHeight = 7;
    constexpr int kGuard = 64;
    constexpr std::uint8_t kGuardByte = 0xA5;
    // The generator gives the same numbers for the same seed, so a trial number in a failure
    // message names the same stream on the next run.
    std::mt19937 random(12345);
    for (int trial = 0; trial < 2000; ++trial) {
        // At most 39 bytes for a picture of 12 x 7 = 84: plain data is always too short, while a
        // run-length stream can be too short, fit, or run past the end.
        Bytes source(random() % 40);
        // About every third byte is a run code, far more than chance would give, so cut codes,
        // zero counts and long runs come up often.
        for (std::uint8_t& b : source)
            b = random() % 3 == 0 ? kRun : static_cast<std::uint8_t>(random());
        // From -3 to 8 for a picture with rows 0 to 6, so the wanted rows may begin above it or
        // below it. The cast comes before the subtraction because the generator's numbers are
        // unsigned and could not go below zero.
        const int nFirst = static_cast<int>(random() % 12) - 3;
        const int nWanted = static_cast<int>(random() % 10) + 1;
        const std::uint32_t dwCompression = random() % 2 ? kSkinRunLength : kPlain;
        Bytes dest(static_cast<std::size_t>(2 * kGuard + nWanted * kStride), kGuardByte);
        // An empty stream is passed as a null pointer with size 0, which the decoder must accept
        // without reading from it.
        const auto* pSource = source.empty() ? nullptr : source.data();
        const long n = DecodeSkinRows(dest.data() + kGuard, pSource, kStride, nWanted,
                                      dwCompression, nFirst, kHeight, source.size());
        // Only an upper bound, as a stream that ends too soon gives -1.
        EXPECT_LE(n, static_cast<long>(source.size()));
        for (int i = 0; i < kGuard; ++i) {
            ASSERT_EQ(dest[i], kGuardByte) << "trial " << trial << " wrote before the buffer";
            ASSERT_EQ(dest[dest.size() - 1 - i], kGuardByte)
                << "trial " << trial << " wrote after the buffer";
        }
    }
}

TEST(SkinRowsTest, WantedRowsOutsideThePictureAreZero) {
    const TwentyRows picture;
    Bytes dest(4 * TwentyRows::kStride, 0xEE);
    // Asks for rows 18 to 21 of a picture that ends at row 19. The first two hold 19 and 20; the
    // other two must be set to zero and not keep the 0xEE.
    DecodeSkinRows(dest.data(), picture.runs.data(), TwentyRows::kStride, 4, kSkinRunLength, 18,
                   TwentyRows::kHeight, picture.runs.size());
    EXPECT_EQ(dest[0], 19);
    EXPECT_EQ(dest[TwentyRows::kStride], 20);
    EXPECT_EQ(dest[2 * TwentyRows::kStride], 0) << "row 20 does not exist";
    EXPECT_EQ(dest[3 * TwentyRows::kStride], 0);
}

} // namespace
