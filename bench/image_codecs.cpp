// PNG decoding and encoding of one 1024 × 1024 RGBA picture (gradients, noise, every alpha value)
// by the engine's codec, next to libpng's simplified API on the same bytes in the same run, and
// the engine bitmap format's decoding of the same picture. The engine's decoder premultiplies,
// the simplified API hands back straight samples; both allocate their result on every pass.

#include <benchmark/benchmark.h>
#include <png.h>

#include <cstdint>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "tarvine/image/bitmap_format.hpp"
#include "tarvine/image/png.hpp"
#include "tarvine/image/premultiply.hpp"

namespace {

constexpr int side = 1024;

png_image simplified_image() {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = side;
    image.height = side;
    image.format = PNG_FORMAT_RGBA;
    return image;
}

// Straight R, G, B, A bytes: red and green gradients, blue noise, alpha stepping through every
// value along each row.
const std::vector<unsigned char>& picture() {
    static const std::vector<unsigned char> rgba = [] {
        std::vector<unsigned char> bytes(std::size_t{side} * side * 4);
        std::mt19937 random(7);
        for (std::size_t y = 0; y < side; ++y)
            for (std::size_t x = 0; x < side; ++x) {
                unsigned char* p = &bytes[(y * side + x) * 4];
                p[0] = static_cast<unsigned char>(x * 255 / (side - 1));
                p[1] = static_cast<unsigned char>(y * 255 / (side - 1));
                p[2] = static_cast<unsigned char>(random() & 0xFF);
                p[3] = static_cast<unsigned char>((x + 3 * y) & 0xFF);
            }
        return bytes;
    }();
    return rgba;
}

const std::string& png_file() {
    static const std::string file = [] {
        png_image image = simplified_image();
        png_alloc_size_t size = 0;
        if (!png_image_write_to_memory(&image, nullptr, &size, 0, picture().data(), 0, nullptr))
            throw std::runtime_error(image.message);
        std::string bytes(size, '\0');
        if (!png_image_write_to_memory(&image, bytes.data(), &size, 0, picture().data(), 0,
                                       nullptr))
            throw std::runtime_error(image.message);
        bytes.resize(size);
        return bytes;
    }();
    return file;
}

const tarvine::multi_array<unsigned int, 2>& premultiplied() {
    static const auto image = tarvine::decode_png(png_file());
    return image;
}

// What the engine's encoder writes for the premultiplied picture, as straight bytes: the two
// encoders compress the same samples.
const std::vector<unsigned char>& written_samples() {
    static const std::vector<unsigned char> rgba = [] {
        std::vector<unsigned char> bytes(premultiplied().elements.size() * 4);
        for (std::size_t i = 0; i < premultiplied().elements.size(); ++i)
            tarvine::image_detail::unpremultiply_pixel(premultiplied().elements[i], &bytes[i * 4]);
        return bytes;
    }();
    return rgba;
}

// Builds the inputs before any timing starts.
void prepare(const benchmark::State&) {
    written_samples();
}

void BM_DecodePngEngine(benchmark::State& state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(tarvine::decode_png(png_file()));
    state.SetBytesProcessed(state.iterations() * std::int64_t{side} * side * 4);
}
BENCHMARK(BM_DecodePngEngine)->Setup(prepare)->Unit(benchmark::kMillisecond);

void BM_DecodePngSimplifiedApi(benchmark::State& state) {
    for (auto _ : state) {
        png_image image{};
        image.version = PNG_IMAGE_VERSION;
        if (!png_image_begin_read_from_memory(&image, png_file().data(), png_file().size()))
            state.SkipWithError(image.message);
        image.format = PNG_FORMAT_RGBA;
        std::vector<unsigned char> rgba(PNG_IMAGE_SIZE(image));
        if (!png_image_finish_read(&image, nullptr, rgba.data(), 0, nullptr))
            state.SkipWithError(image.message);
        benchmark::DoNotOptimize(rgba.data());
    }
    state.SetBytesProcessed(state.iterations() * std::int64_t{side} * side * 4);
}
BENCHMARK(BM_DecodePngSimplifiedApi)->Setup(prepare)->Unit(benchmark::kMillisecond);

void BM_EncodePngEngine(benchmark::State& state) {
    std::size_t size = 0;
    for (auto _ : state) {
        const std::string file = tarvine::encode_png(premultiplied());
        size = file.size();
        benchmark::DoNotOptimize(file.data());
    }
    state.counters["file_bytes"] = static_cast<double>(size);
}
BENCHMARK(BM_EncodePngEngine)->Setup(prepare)->Unit(benchmark::kMillisecond);

void BM_EncodePngSimplifiedApi(benchmark::State& state) {
    // The buffer is made once, at the largest size the file can have: in libpng's favour.
    png_image sizing = simplified_image();
    std::vector<unsigned char> file(PNG_IMAGE_PNG_SIZE_MAX(sizing));
    std::size_t size = 0;
    for (auto _ : state) {
        png_image image = simplified_image();
        png_alloc_size_t written = file.size();
        if (!png_image_write_to_memory(&image, file.data(), &written, 0, written_samples().data(),
                                       0, nullptr))
            state.SkipWithError(image.message);
        size = written;
        benchmark::DoNotOptimize(file.data());
    }
    state.counters["file_bytes"] = static_cast<double>(size);
}
BENCHMARK(BM_EncodePngSimplifiedApi)->Setup(prepare)->Unit(benchmark::kMillisecond);

void BM_DecodeEngineBitmap(benchmark::State& state) {
    const std::string file = tarvine::encode_bitmap(premultiplied());
    for (auto _ : state)
        benchmark::DoNotOptimize(tarvine::decode_bitmap(file));
    state.SetBytesProcessed(state.iterations() * std::int64_t{side} * side * 4);
}
BENCHMARK(BM_DecodeEngineBitmap)->Setup(prepare)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
