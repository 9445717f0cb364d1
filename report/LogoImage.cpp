/*
 * Turns a PNG file into separate colour and alpha planes, or into a sentence saying why it cannot.
 * readLogo opens the file, checks its kind and size and reads it whole; decodeLogoPng then tests
 * size, signature, dimensions and chunk checksums before the pixels are decoded, and splitAlpha
 * sorts them into planes. Each step relies on the ones before it: the chunk walk needs the
 * signature to be present, and the decoder's int size needs the byte limit.
 */
#include "report/LogoImage.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <cerrno>
#include <memory>
#include <system_error>

// The one place stb_image is compiled: PNG only, decoding from memory only.
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#define STBI_NO_STDIO
#define STBI_NO_LINEAR
#define STBI_NO_HDR
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wimplicit-fallthrough"
#include <stb/stb_image.h>
#pragma GCC diagnostic pop

namespace {

constexpr unsigned char PNG_SIGNATURE[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
// Length, type and checksum around each chunk's data.
constexpr size_t CHUNK_FRAME_BYTES = 12;

LogoReading refused(std::string problem) {
    return LogoReading{std::nullopt, std::move(problem)};
}

// The caller makes sure that four bytes follow at. The cast keeps bytes above 127 from being
// sign-extended into the higher ones; 0, 0, 1, 2 gives 258.
uint32_t bigEndian32(std::string_view bytes, size_t at) {
    uint32_t value = 0;
    for (size_t index = 0; index < 4; ++index) {
        value = (value << 8) | static_cast<unsigned char>(bytes[at + index]);
    }
    return value;
}

bool isAsciiLetter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// Chunk types are four ASCII letters; anything else is not quoted, so the message stays printable.
std::string chunkName(std::string_view type) {
    for (char c : type) {
        if (!isAsciiLetter(c)) {
            return "a chunk of no valid type";
        }
    }
    return "its " + std::string(type) + " chunk";
}

// What is wrong with the chunks from the signature to IEND, or nothing. The decoder skips checksums, so a
// file whose data was damaged in transit would otherwise be drawn as whatever the damage decodes to.
// Ancillary chunks (lower-case first letter) are ignored by the decoder, so only critical ones must match.
std::optional<std::string> chunkDamage(std::string_view bytes) {
    size_t at = sizeof PNG_SIGNATURE;
    while (true) {
        // The position never passes the end, so the subtraction cannot wrap: the signature was
        // checked by the caller, and each chunk is known to fit before it is stepped over.
        if (bytes.size() - at < CHUNK_FRAME_BYTES) {
            return std::string(at == bytes.size() ? "it ends before its IEND chunk"
                                                  : "it ends inside a chunk");
        }
        const uint32_t length = bigEndian32(bytes, at);
        const std::string_view type = bytes.substr(at + 4, 4);
        // Subtracting from what is left, instead of adding to the length, keeps a huge length from
        // wrapping where size_t has 32 bits. With 100 bytes and a chunk at 33, at most 100 - 33 -
        // 12 = 55 may be data.
        if (length > bytes.size() - at - CHUNK_FRAME_BYTES) {
            return "it ends inside " + chunkName(type);
        }
        // The checksum covers the type and the data but not the length field.
        const std::string_view typeAndData = bytes.substr(at + 4, 4 + static_cast<size_t>(length));
        const auto checksum = static_cast<uint32_t>(crc32(
            0L, reinterpret_cast<const Bytef*>(typeAndData.data()), static_cast<uInt>(typeAndData.size())));
        if (type[0] >= 'A' && type[0] <= 'Z' && checksum != bigEndian32(bytes, at + 8 + length)) {
            return "bad checksum in " + chunkName(type);
        }
        // The walk stops here, so bytes after IEND are not looked at.
        if (type == "IEND") {
            return std::nullopt;
        }
        // A first chunk with 13 bytes of data moves the position from 8 to 8 + 12 + 13 = 33.
        at += CHUNK_FRAME_BYTES + length;
    }
}

// Expects four bytes per pixel: pixel 2 is read from bytes 8 to 11 and goes to rgb 6 to 8 and
// alpha 2.
RgbImage splitAlpha(const stbi_uc* rgba, int width, int height) {
    RgbImage image;
    image.width = width;
    image.height = height;
    const size_t pixels = static_cast<size_t>(width) * static_cast<size_t>(height);
    image.rgb.resize(pixels * 3);
    image.alpha.resize(pixels);
    bool opaque = true;
    for (size_t pixel = 0; pixel < pixels; ++pixel) {
        for (size_t channel = 0; channel < 3; ++channel) {
            image.rgb[pixel * 3 + channel] = rgba[pixel * 4 + channel];
        }
        image.alpha[pixel] = rgba[pixel * 4 + 3];
        opaque = opaque && image.alpha[pixel] == 255;
    }
    // An empty alpha plane means that the image is fully opaque.
    if (opaque) {
        image.alpha.clear();
        image.alpha.shrink_to_fit();
    }
    return image;
}

// Closes the descriptor on every way out of readLogo. Copying is ruled out because two owners
// would close the same number twice; a negative one from a failed open is held but not closed.
class FileDescriptor {
  public:
    explicit FileDescriptor(int descriptor) : descriptor(descriptor) {}
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    ~FileDescriptor() {
        if (descriptor >= 0) {
            ::close(descriptor);
        }
    }
    int get() const { return descriptor; }

  private:
    int descriptor;
};

std::string systemReason(int error) {
    return std::generic_category().message(error);
}

std::string sizeProblem(const std::string& name) {
    return name + " is larger than " + std::to_string(LOGO_MAX_FILE_BYTES / (1024 * 1024)) + " MB";
}

} // namespace

LogoReading decodeLogoPng(std::string_view bytes, const std::string& name) {
    if (bytes.size() > LOGO_MAX_FILE_BYTES) {
        return refused(sizeProblem(name));
    }
    if (bytes.size() < sizeof PNG_SIGNATURE ||
        bytes.substr(0, sizeof PNG_SIGNATURE) !=
            std::string_view(reinterpret_cast<const char*>(PNG_SIGNATURE), sizeof PNG_SIGNATURE)) {
        return refused(name + " is not a PNG image");
    }
    const auto* data = reinterpret_cast<const stbi_uc*>(bytes.data());
    // The size limit tested above guarantees that the value fits an int.
    const auto size = static_cast<int>(bytes.size());
    int width = 0;
    int height = 0;
    int channels = 0;
    // The header alone gives the size, so an oversized image is refused before any pixel is decoded.
    if (stbi_info_from_memory(data, size, &width, &height, &channels) == 0) {
        return refused(name + " cannot be decoded as a PNG image");
    }
    // A side of exactly 4096 still passes, so the decoded pixels take at most 4096 x 4096 x 4
    // bytes, or 64 MiB.
    if (width > LOGO_MAX_SIDE || height > LOGO_MAX_SIDE) {
        return refused(name + " is " + std::to_string(width) + " x " + std::to_string(height) +
                       " pixels, more than " + std::to_string(LOGO_MAX_SIDE) + " x " +
                       std::to_string(LOGO_MAX_SIDE));
    }
    if (std::optional<std::string> damage = chunkDamage(bytes)) {
        return refused(name + " is damaged: " + *damage);
    }
    // The 4 asks for RGBA whatever the file stores, which is the layout splitAlpha reads; channels
    // still reports the file's own count.
    std::unique_ptr<stbi_uc, void (*)(void*)> rgba(
        stbi_load_from_memory(data, size, &width, &height, &channels, 4), stbi_image_free);
    if (rgba == nullptr) {
        return refused(name + " cannot be decoded as a PNG image");
    }
    return LogoReading{splitAlpha(rgba.get(), width, height), std::string()};
}

LogoReading readLogo(const std::filesystem::path& path) {
    const std::string name = path.string();
    // Without O_NONBLOCK a FIFO planted under the logo's name would hold the export until someone wrote to
    // it.
    const FileDescriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (file.get() < 0) {
        return refused("cannot read " + name + ": " + systemReason(errno));
    }
    struct stat status {};
    // Asking the open descriptor and not the path makes sure that the file checked is the one read
    // below.
    if (::fstat(file.get(), &status) != 0) {
        return refused("cannot read " + name + ": " + systemReason(errno));
    }
    if (!S_ISREG(status.st_mode)) {
        return refused(name + " is not a regular file");
    }
    // Tested before the buffer is allocated, as its size comes straight from the file's.
    if (static_cast<uintmax_t>(status.st_size) > LOGO_MAX_FILE_BYTES) {
        return refused(sizeProblem(name));
    }
    std::string bytes(static_cast<size_t>(status.st_size), '\0');
    size_t filled = 0;
    // One read may deliver less than asked for or be interrupted by a signal, so reading goes on
    // until the buffer is full or the file ends.
    while (filled < bytes.size()) {
        const ssize_t step = ::read(file.get(), bytes.data() + filled, bytes.size() - filled);
        if (step < 0 && errno == EINTR) {
            continue;
        }
        if (step < 0) {
            return refused("cannot read " + name + ": " + systemReason(errno));
        }
        if (step == 0) {
            break;
        }
        filled += static_cast<size_t>(step);
    }
    // A file that shrank since fstat leaves fewer bytes than expected; the rest is cut off so that
    // the decoder does not see the zero filling.
    bytes.resize(filled);
    return decodeLogoPng(bytes, name);
}
