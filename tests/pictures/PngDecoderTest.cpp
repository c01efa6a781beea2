#include <gtest/gtest.h>

#include <map>
#include <ostream>
#include <string>

#include "tests/pictures/PictureChecks.h"
#include "tests/pictures/builders/DibBuilder.h"
#include "tests/pictures/builders/PngBuilder.h"

namespace {

using pictures::DecodeError;
using namespace picturetest;

// Two rows of 16-bit RGBA: the samples 0x8080 and 0x7F80 lie each side of a rounding edge.
Bytes rgba16File() {
    const Bytes top = BigEndianWriter()
                          .u16(0xFFFF)
                          .u16(0x0000)
                          .u16(0x8080)
                          .u16(0xFFFF)
                          .u16(0x7F80)
                          .u16(0x0101)
                          .u16(0x00FF)
                          .u16(0x8000)
                          .take();
    const Bytes bottom = BigEndianWriter()
                             .u16(0x0000)
                             .u16(0x0000)
                             .u16(0x0000)
                             .u16(0x0000)
                             .u16(0x1234)
                             .u16(0xABCD)
                             .u16(0xFFFE)
                             .u16(0x0080)
                             .take();
    return pngFile({pngHeader(2, 2, 16, pngTruecolourAlpha),
                    pngChunk("IDAT", zlibCompressed(unfilteredRows({top, bottom}))), pngEnd()});
}

// Four palette colours, the first two made see-through by a shorter tRNS chunk.
Bytes paletteFile(bool withTransparency) {
    std::vector<Bytes> chunks = {
        pngHeader(4, 1, 2, pngPalette),
        pngChunk("PLTE", {255, 0, 0, 0, 255, 0, 0, 0, 255, 10, 20, 30}),
    };
    if (withTransparency) {
        chunks.push_back(pngChunk("tRNS", {0, 128}));
    }
    chunks.push_back(pngChunk("IDAT", zlibCompressed(unfilteredRows({{0b00011011}}))));
    chunks.push_back(pngEnd());
    return pngFile(chunks);
}

TEST(PngDecoder, SixteenBitSamplesRoundToTheNearestEightBitValue) {
    const pictures::DecodeResult result = decode(rgba16File());
    ASSERT_TRUE(result.picture) << pictures::decodeErrorName(result.error);
    EXPECT_EQ(result.picture->kind, raster::PictureKind::Png);
    EXPECT_TRUE(result.picture->hasMask);
    // As Qt turns 16 bits into 8: (x - x / 256 + 128) / 256, which is x / 257 to the nearest
    // but for the halfway cases: 0x8080 is 128, 0x7F80 is 127, 0xFFFE is 255, 0x0080 is 1.
    EXPECT_EQ(pixelAt(*result.picture, 0, 0), 0xFFFF0080u);
    EXPECT_EQ(pixelAt(*result.picture, 1, 0), 0x807F0101u);
    EXPECT_EQ(pixelAt(*result.picture, 0, 1), 0x00000000u);
    EXPECT_EQ(pixelAt(*result.picture, 1, 1), 0x0112ABFFu);
}

TEST(PngDecoder, TransparencyChunkGivesAlphaAndOnlyThenAMask) {
    const pictures::DecodeResult opaque = decode(paletteFile(false));
    ASSERT_TRUE(opaque.picture) << pictures::decodeErrorName(opaque.error);
    EXPECT_FALSE(opaque.picture->hasMask);
    EXPECT_EQ(opaque.picture->pixels,
              (std::vector<std::uint32_t>{0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu, 0xFF0A141Eu}));

    const pictures::DecodeResult seeThrough = decode(paletteFile(true));
    ASSERT_TRUE(seeThrough.picture) << pictures::decodeErrorName(seeThrough.error);
    EXPECT_TRUE(seeThrough.picture->hasMask);
    EXPECT_EQ(seeThrough.picture->pixels,
              (std::vector<std::uint32_t>{0x00FF0000u, 0x8000FF00u, 0xFF0000FFu, 0xFF0A141Eu}));
}

// A valid 1 x 1 grey file split into its chunks, to break one of them at a time.
struct GreyChunks {
    Bytes header = pngHeader(1, 1, 8, pngGrey);
    Bytes data = zlibCompressed(unfilteredRows({{0x80}}));
};

// The bytes of a case are made by the test that decodes them: the bombs compress over 100 MB
// of zeros, which no other test (CTest runs each one in a process of its own) should pay for.
struct HostilePng {
    const char* name;
    Bytes (*make)();
    DecodeError error;
};

// Test names in CTest show the case's name, not its bytes.
void PrintTo(const HostilePng& c, std::ostream* os) {
    *os << c.name;
}

Bytes greyIdat() {
    return pngChunk("IDAT", GreyChunks().data);
}

// The grey image data split in two after its first 4 bytes.
Bytes greyDataPart(bool first) {
    const Bytes data = GreyChunks().data;
    return first ? Bytes(data.begin(), data.begin() + 4) : Bytes(data.begin() + 4, data.end());
}

std::vector<HostilePng> hostilePngs() {
    return {
        {"ValidForReference",
         [] {
             return pngFile({GreyChunks().header, greyIdat(), pngEnd()});
         },
         DecodeError::Ok},
        // 4 billion pixels described in a few dozen bytes.
        {"HugeDimensionsInATinyFile",
         [] {
             return pngFile({pngHeader(65536, 65536, 8, pngTruecolourAlpha), greyIdat(), pngEnd()});
         },
         DecodeError::TooManyPixels},
        // Within the pixel cap, but 100 bytes of compressed data cannot fill 80 megapixels:
        // refused before 320 MB are allocated.
        {"LargePictureWithTooLittleData",
         [] {
             return pngFile({pngHeader(8000, 10000, 8, pngGrey), greyIdat(), pngEnd()});
         },
         DecodeError::Truncated},
        // 400 megapixels of zeros in 60 kB.
        {"DecompressionBomb",
         [] {
             return pngFile({pngHeader(20000, 20000, 1, pngGrey),
                             pngChunk("IDAT", zlibZeros(std::uint64_t{20000} * 2501)), pngEnd()});
         },
         DecodeError::TooManyPixels},
        // A compressed comment that inflates to 64 MB.
        {"TextBomb",
         [] {
             Bytes text = {'C', 'o', 'm', 'm', 'e', 'n', 't', 0, 0};
             const Bytes comment = zlibZeros(64 * 1024 * 1024);
             text.insert(text.end(), comment.begin(), comment.end());
             return pngFile({GreyChunks().header, pngChunk("zTXt", text), greyIdat(), pngEnd()});
         },
         DecodeError::CorruptData},
        {"HeaderCrcWrong",
         [] {
             const Bytes header = GreyChunks().header;
             return pngFile({pngChunk("IHDR", Bytes(header.begin() + 8, header.end() - 4), true),
                             greyIdat(), pngEnd()});
         },
         DecodeError::CorruptData},
        {"ImageDataCrcWrong",
         [] {
             const GreyChunks grey;
             return pngFile({grey.header, pngChunk("IDAT", grey.data, true), pngEnd()});
         },
         DecodeError::CorruptData},
        {"FirstOfTwoImageChunksCrcWrong",
         [] {
             return pngFile({GreyChunks().header, pngChunk("IDAT", greyDataPart(true), true),
                             pngChunk("IDAT", greyDataPart(false)), pngEnd()});
         },
         DecodeError::CorruptData},
        {"EndCrcWrong",
         [] {
             return pngFile({GreyChunks().header, greyIdat(), pngChunk("IEND", {}, true)});
         },
         DecodeError::CorruptData},
        // As libpng and Qt do, a damaged ancillary chunk is dropped and the picture stays.
        {"AncillaryCrcWrongIsIgnored",
         [] {
             return pngFile({GreyChunks().header, pngChunk("tEXt", {'a', 0, 'b'}, true), greyIdat(),
                             pngEnd()});
         },
         DecodeError::Ok},
        {"NoImageData",
         [] {
             return pngFile({GreyChunks().header, pngEnd()});
         },
         DecodeError::CorruptData},
        {"ImageDataCutInsideTheStream",
         [] {
             return pngFile({GreyChunks().header, pngChunk("IDAT", greyDataPart(true)), pngEnd()});
         },
         DecodeError::Truncated},
        {"NoEnd",
         [] {
             return pngFile({GreyChunks().header, greyIdat()});
         },
         DecodeError::Truncated},
        {"PaletteMissing",
         [] {
             return pngFile({pngHeader(1, 1, 8, pngPalette), greyIdat(), pngEnd()});
         },
         DecodeError::CorruptData},
        {"BitDepthInvalidForColourType",
         [] {
             return pngFile({pngHeader(1, 1, 4, pngTruecolour), greyIdat(), pngEnd()});
         },
         DecodeError::BadHeader},
        {"ZeroWidth",
         [] {
             return pngFile({pngHeader(0, 1, 8, pngGrey), greyIdat(), pngEnd()});
         },
         DecodeError::BadHeader},
    };
}

class HostilePngTest : public testing::TestWithParam<HostilePng> {};

TEST_P(HostilePngTest, GivesTheExpectedOutcome) {
    // Made once, on first use, should the test run again in the same process.
    static std::map<std::string, Bytes> made;
    auto [kept, isNew] = made.try_emplace(GetParam().name);
    if (isNew) {
        kept->second = GetParam().make();
    }
    const pictures::DecodeResult result = decode(kept->second);
    EXPECT_EQ(result.picture.has_value(), GetParam().error == DecodeError::Ok);
    EXPECT_EQ(pictures::decodeErrorName(result.error), pictures::decodeErrorName(GetParam().error));
}

INSTANTIATE_TEST_SUITE_P(Cases, HostilePngTest, testing::ValuesIn(hostilePngs()),
                         [](const auto& info) { return info.param.name; });

// Every length of a valid file short of the whole gives none, whichever chunk the cut falls
// in, except a file that lacks only the CRC of its IEND chunk: like libpng and Qt, libspng
// takes those, as some writers leave it out.
TEST(PngDecoder, CutAtEveryLengthGivesNone) {
    const Bytes whole = paletteFile(true);
    ASSERT_TRUE(decode(whole).picture);
    for (std::size_t size = 0; size < whole.size(); ++size) {
        const pictures::DecodeResult result = decode(cutTo(whole, size));
        ASSERT_EQ(result.picture.has_value(), size >= whole.size() - 4)
            << "cut to " << size << " bytes";
        ASSERT_NE(result.error, DecodeError::Internal) << "cut to " << size << " bytes";
    }
}

TEST(PngDecoder, IconEntryStoredAsPngIsAnIconWithItsAlpha) {
    IconEntry entry;
    entry.widthByte = 2;
    entry.heightByte = 2;
    entry.image = rgba16File();
    const pictures::DecodeResult result = decode(iconFile({entry}));
    ASSERT_TRUE(result.picture) << pictures::decodeErrorName(result.error);
    EXPECT_EQ(result.picture->kind, raster::PictureKind::Ico);
    EXPECT_TRUE(result.picture->hasMask);
    EXPECT_EQ(result.picture->pixels, decode(rgba16File()).picture->pixels);

    IconEntry opaque;
    opaque.image = paletteFile(false);
    const pictures::DecodeResult cursor = decode(iconFile({opaque}, 2));
    ASSERT_TRUE(cursor.picture) << pictures::decodeErrorName(cursor.error);
    EXPECT_EQ(cursor.picture->kind, raster::PictureKind::Cur);
    EXPECT_TRUE(cursor.picture->hasMask);
}

}  // namespace
