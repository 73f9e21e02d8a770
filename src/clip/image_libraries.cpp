#include "clip/image_libraries.hpp"

#include "util/shared_library.hpp"

namespace vl {
namespace {

#define VL_STRINGISE_(x) #x
#define VL_STRINGISE(x) VL_STRINGISE_(x)

// The sonames of the ABIs that the headers describe.
constexpr const char* kPngSoname = "libpng" VL_STRINGISE(PNG_LIBPNG_VER_DLLNUM) ".so." VL_STRINGISE(PNG_LIBPNG_VER_SONUM);
constexpr const char* kJpegSoname = "libjpeg.so." VL_STRINGISE(JPEG_LIB_VERSION);

std::expected<PngLibrary, std::string> load_png() {
    return open_library_table<PngLibrary>(kPngSoname, [](SharedLibrary& lib, PngLibrary& t) {
        return lib.bind(t.image_begin_read_from_memory, "png_image_begin_read_from_memory") &&
               lib.bind(t.image_finish_read, "png_image_finish_read") && lib.bind(t.image_free, "png_image_free") &&
               lib.bind(t.image_write_to_memory, "png_image_write_to_memory");
    });
}

std::expected<JpegLibrary, std::string> load_jpeg() {
    return open_library_table<JpegLibrary>(kJpegSoname, [](SharedLibrary& lib, JpegLibrary& t) {
        return lib.bind(t.std_error, "jpeg_std_error") && lib.bind(t.create_decompress, "jpeg_CreateDecompress") &&
               lib.bind(t.destroy_decompress, "jpeg_destroy_decompress") && lib.bind(t.mem_src, "jpeg_mem_src") &&
               lib.bind(t.read_header, "jpeg_read_header") && lib.bind(t.start_decompress, "jpeg_start_decompress") &&
               lib.bind(t.read_scanlines, "jpeg_read_scanlines") &&
               lib.bind(t.finish_decompress, "jpeg_finish_decompress");
    });
}

}  // namespace

std::expected<const PngLibrary*, std::string> png_library() {
    static const auto library = load_png();
    return kept_table(library);
}

std::expected<const JpegLibrary*, std::string> jpeg_library() {
    static const auto library = load_jpeg();
    return kept_table(library);
}

}  // namespace vl
