/*
 * Checks reading a logo from PNG bytes and from a path. Decoding is compared pixel by pixel with
 * known pictures, and each refusal with the exact message a user would see. Damaged inputs are
 * made by cutting or altering one good PNG, or put together chunk by chunk, so that each has a
 * single thing wrong with it. The file tests use one path in a temporary folder and put a
 * different kind of file there each time.
 */
#include "report/LogoImage.h"

#include "PdfReadback.h"
#include "PngFixtures.h"
#include "TinyLogoPng.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>

namespace {

// A picture whose every pixel differs from its neighbours, so that a pixel put in the wrong place by
// the interlacing shows.
Rgba patterned(int column, int row) {
    // The casts wrap at 256: in a picture 11 wide, red in the last column is 400 - 256 = 144,
    // still different from the 104 beside it.
    return {static_cast<uint8_t>(column * 40), static_cast<uint8_t>(row * 50),
            static_cast<uint8_t>(column + row), static_cast<uint8_t>(255 - column * row * 10)};
}

std::string tinyLogo() {
    // The length is given because PNG data contains zero bytes, at which a plain C string would
    // end.
    return std::string(reinterpret_cast<const char*>(TINY_LOGO_PNG), sizeof TINY_LOGO_PNG);
}

std::string withByteFlipped(std::string bytes, size_t at) {
    // Changing one bit is enough to make a checksum fail and leaves the length and every other
    // byte as they were.
    bytes[at] = static_cast<char>(bytes[at] ^ 0x01);
    return bytes;
}

// The last four bytes before IEND (12 bytes) are the checksum of the tiny logo's IDAT chunk.
constexpr size_t TINY_LOGO_IDAT_CHECKSUM = sizeof TINY_LOGO_PNG - 12 - 1;

TEST(LogoImageTest, DecodesRgbAndInterlacedRgbaPixelForPixel) {
    const LogoReading rgb = decodeLogoPng(tinyLogo(), "logo.png");
    ASSERT_TRUE(rgb.image) << rgb.problem;
    EXPECT_EQ(rgb.image->width, TINY_LOGO_WIDTH);
    EXPECT_EQ(rgb.image->height, TINY_LOGO_HEIGHT);
    EXPECT_TRUE(rgb.image->alpha.empty()) << "an opaque picture needs no mask";
    ASSERT_EQ(rgb.image->rgb.size(), static_cast<size_t>(TINY_LOGO_WIDTH * TINY_LOGO_HEIGHT * 3));
    EXPECT_EQ(rgb.image->rgb[0], 255);
    EXPECT_EQ(rgb.image->rgb[1], 0);

    for (const bool interlaced : {false, true}) {
        SCOPED_TRACE(interlaced ? "interlaced" : "progressive");
        // Neither side is a multiple of 8, the block size of PNG interlacing, so the passes end in
        // incomplete blocks.
        const int width = 11;
        const int height = 6;
        const LogoReading rgba = decodeLogoPng(rgbaPng(width, height, patterned, interlaced), "logo.png");
        ASSERT_TRUE(rgba.image) << rgba.problem;
        ASSERT_EQ(rgba.image->width, width);
        ASSERT_EQ(rgba.image->height, height);
        ASSERT_EQ(rgba.image->alpha.size(), static_cast<size_t>(width * height));
        for (int row = 0; row < height; ++row) {
            for (int column = 0; column < width; ++column) {
                // Pixels are stored row by row. Colour takes three bytes a pixel and opacity has
                // an array of its own, with one.
                const size_t pixel = static_cast<size_t>(row * width + column);
                const Rgba expected = patterned(column, row);
                EXPECT_EQ(rgba.image->rgb[pixel * 3], expected.red);
                EXPECT_EQ(rgba.image->rgb[pixel * 3 + 1], expected.green);
                EXPECT_EQ(rgba.image->rgb[pixel * 3 + 2], expected.blue);
                EXPECT_EQ(rgba.image->alpha[pixel], expected.alpha) << column << ", " << row;
            }
        }
    }
}

TEST(LogoImageTest, RefusesDamagedAndOversizedFilesWithTheReason) {
    const std::string opaque = tinyLogo();
    // The header promises 16000 x 16000 x 3 = 768 million bytes while the data unpacks to 64. The
    // refusal has to come from the header, before room for the picture is set aside.
    const std::string cornerOnly =
        pngFile({pngHeader(16000, 16000, 2, false), pngChunk("IDAT", zlibCompressed(std::string(64, '\0'))),
                 pngChunk("IEND", "")});
    // Has no image data at all, yet the expected message is about the size, so the size is judged
    // first.
    const std::string wideStrip = pngFile({pngHeader(LOGO_MAX_SIDE + 1, 1, 2, false), pngChunk("IEND", "")});
    const std::string brokenDeflate =
        pngFile({pngHeader(2, 2, 6, false), pngChunk("IDAT", "\x78\x9C\xFF\xFF\xFF"), pngChunk("IEND", "")});
    // A chunk that claims more data than follows, with a type that is not four letters.
    const std::string badChunkType = pngFile({pngHeader(2, 2, 6, false)}) + bigEndian32(100) +
                                     std::string("ID\x01T") + std::string(8, 'x');
    struct Case {
        const char* what;
        std::string bytes;
        std::string problem;
    };
    // The offsets follow from the layout. The signature (8 bytes) and header chunk (25) end at 33,
    // so 40 bytes leave 7 of the next chunk's 8 bytes of length and type, and the message cannot
    // name it. At 60 the type is known and the data is cut. Dropping the last 12 bytes removes
    // exactly the IEND chunk. Byte 29 is the first of the header's checksum: 8 + 4 for the length
    // + 4 for the type + 13 of data.
    const Case cases[] = {
        {"40 bytes: signature, header and the start of a chunk", opaque.substr(0, 40),
         "logo.png is damaged: it ends inside a chunk"},
        {"cut inside the image data", opaque.substr(0, 60),
         "logo.png is damaged: it ends inside its IDAT chunk"},
        {"no end chunk", opaque.substr(0, sizeof TINY_LOGO_PNG - 12),
         "logo.png is damaged: it ends before its IEND chunk"},
        {"bad checksum in the image data", withByteFlipped(opaque, TINY_LOGO_IDAT_CHECKSUM),
         "logo.png is damaged: bad checksum in its IDAT chunk"},
        {"bad checksum in the header", withByteFlipped(opaque, 29),
         "logo.png is damaged: bad checksum in its IHDR chunk"},
        {"chunk type that is not letters", badChunkType,
         "logo.png is damaged: it ends inside a chunk of no valid type"},
        {"16000 x 16000 pixels in a tiny file", cornerOnly,
         "logo.png is 16000 x 16000 pixels, more than 4096 x 4096"},
        {"one pixel wider than allowed", wideStrip, "logo.png is 4097 x 1 pixels, more than 4096 x 4096"},
        {"image data that does not inflate", brokenDeflate, "logo.png cannot be decoded as a PNG image"},
        {"a GIF", "GIF89a\x01\x00\x01\x00", "logo.png is not a PNG image"},
        {"empty", "", "logo.png is not a PNG image"},
    };
    for (const Case& c : cases) {
        const LogoReading reading = decodeLogoPng(c.bytes, "logo.png");
        EXPECT_FALSE(reading.image) << c.what;
        EXPECT_EQ(reading.problem, c.problem) << c.what;
    }
}

TEST(LogoImageTest, BadChecksumInAChunkTheDecoderSkipsIsHarmless) {
    // 20 counts the zero byte between the keyword and its text: 7 + 1 + 12. Without the length the
    // string would end at that zero.
    std::string comment = pngChunk("tEXt", std::string("Comment\0made by hand", 20));
    // The last byte of a chunk belongs to its checksum, so the text itself stays intact.
    comment[comment.size() - 1] = static_cast<char>(comment.back() ^ 0x01);
    const std::string tiny = tinyLogo();
    // After the signature and the 25-byte header chunk.
    const std::string withComment = tiny.substr(0, 33) + comment + tiny.substr(33);
    const LogoReading reading = decodeLogoPng(withComment, "logo.png");
    ASSERT_TRUE(reading.image) << reading.problem;
    EXPECT_EQ(reading.image->width, TINY_LOGO_WIDTH);
}

TEST(LogoImageTest, ReadsOnlyRegularFilesOfBoundedSize) {
    TemporaryFolder folder;
    const std::filesystem::path logo = folder.path / "logo.png";
    const std::string name = logo.string();

    writeTinyLogo(logo);
    EXPECT_TRUE(readLogo(logo).image);

    std::filesystem::remove(logo);
    // The message ends with the system's own text for the error.
    EXPECT_EQ(readLogo(logo).problem, "cannot read " + name + ": No such file or directory");

    std::filesystem::create_directory(logo);
    EXPECT_EQ(readLogo(logo).problem, name + " is not a regular file");
    std::filesystem::remove(logo);

    // Nobody writes to it: opening it must not wait for a writer.
    ASSERT_EQ(mkfifo(logo.c_str(), 0600), 0);
    // An open that waited would hang the test here instead of failing it.
    EXPECT_EQ(readLogo(logo).problem, name + " is not a regular file");
    std::filesystem::remove(logo);

    writeTinyLogo(logo);
    // Lengthening the file leaves the good PNG at its start untouched, so its size, one byte over
    // the limit, is the only ground for refusing it.
    std::filesystem::resize_file(logo, LOGO_MAX_FILE_BYTES + 1);
    EXPECT_EQ(readLogo(logo).problem, name + " is larger than 4 MB");
}

} // namespace
