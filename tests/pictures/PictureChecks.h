// Small helpers for looking at decoded pictures in tests.
#pragma once

#include <stdlib.h>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <span>
#include <string>
#include <system_error>

#include "pictures/decoders/LoadPicture.h"
#include "tests/pictures/builders/ByteWriter.h"

namespace picturetest {

inline std::uint32_t pixelAt(const raster::Picture& picture, int x, int y) {
    return picture.pixels.at(static_cast<std::size_t>(y) * picture.width + x);
}

inline pictures::DecodeResult decode(const Bytes& bytes) {
    return pictures::decodeBytes(std::span<const std::uint8_t>(bytes));
}

// The largest difference of one channel between two 0xAARRGGBB pixels.
inline int channelDistance(std::uint32_t a, std::uint32_t b) {
    int largest = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        const int difference =
            std::abs(static_cast<int>(a >> shift & 0xFF) - static_cast<int>(b >> shift & 0xFF));
        largest = difference > largest ? difference : largest;
    }
    return largest;
}

// A file of the tests' data folder (fixtures/..., suites/...), whole.
inline std::string testDataPath(const std::string& name) {
    const char* root = std::getenv("NAMECARD_TEST_DATA");
    return std::string(root ? root : NAMECARD_PICTURE_TESTS_DIR) + "/" + name;
}

inline Bytes testDataBytes(const std::string& name) {
    std::ifstream in(testDataPath(name), std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A folder of its own for a test's files, removed with everything in it.
class TempFolder {
  public:
    TempFolder() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "namecard-pictures-XXXXXX").string();
        path_ =
            ::mkdtemp(pattern.data()) ? std::filesystem::path(pattern) : std::filesystem::path();
    }
    ~TempFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    const std::filesystem::path& path() const { return path_; }

  private:
    std::filesystem::path path_;
};

inline Bytes cutTo(const Bytes& bytes, std::size_t size) {
    return Bytes(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(size));
}

}  // namespace picturetest
