#include <csetjmp>

#include "clip/clip_limits.hpp"
#include "clip/image_codec.hpp"
#include "clip/image_libraries.hpp"

namespace vl {
namespace {

struct JpegErrors {
    jpeg_error_mgr manager;
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
};

void on_jpeg_error(j_common_ptr info) {
    auto* errors = reinterpret_cast<JpegErrors*>(info->err);
    (*info->err->format_message)(info, errors->message);
    std::longjmp(errors->jump, 1);
}

void ignore_jpeg_message(j_common_ptr) {}

// Read once the header is in: whether the scan data that came can describe
// the frame's blocks (see kJpegBlocksPerScanByte). Arithmetic coding can
// spend less than a bit on a block; the pixel limit bounds it alone.
std::expected<void, std::string> check_scan_data_size(const jpeg_decompress_struct& info) {
    if (info.arith_code) return {};
    std::uint64_t blocks = 0;
    for (int c = 0; c < info.num_components; ++c) {
        blocks += std::uint64_t{info.comp_info[c].width_in_blocks} * info.comp_info[c].height_in_blocks;
    }
    const std::uint64_t scan_bytes = info.src->bytes_in_buffer;
    if (blocks <= scan_bytes * kJpegBlocksPerScanByte) return {};
    return std::unexpected("JPEG: " + std::to_string(scan_bytes) + " bytes of scan data cannot hold " +
                           std::to_string(info.image_width) + "x" + std::to_string(info.image_height) + " pixels");
}

// Decodes into `out`; no object with a destructor lives across the jumps
// but `out`, which is only resized before the first one that can follow it.
bool decode_jpeg_into(const JpegLibrary& jpeg, std::string_view bytes, ClipImage& out, std::string& error) {
    jpeg_decompress_struct info;
    JpegErrors errors;
    info.err = jpeg.std_error(&errors.manager);
    errors.manager.error_exit = on_jpeg_error;
    errors.manager.output_message = ignore_jpeg_message;
    if (setjmp(errors.jump)) {
        error = std::string("JPEG: ") + errors.message;
        jpeg.destroy_decompress(&info);
        return false;
    }
    jpeg.create_decompress(&info, JPEG_LIB_VERSION, sizeof info);
    info.mem->max_memory_to_use = kJpegWorkMemoryLimit;
    jpeg.mem_src(&info, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
    jpeg.read_header(&info, TRUE);
    auto fits = check_dimensions(info.image_width, info.image_height);
    if (fits) fits = check_scan_data_size(info);
    if (!fits) {
        error = fits.error();
        jpeg.destroy_decompress(&info);
        return false;
    }
    info.out_color_space = JCS_EXT_RGBA;
    jpeg.start_decompress(&info);
    out = allocate_image(info.output_width, info.output_height);
    while (info.output_scanline < info.output_height) {
        JSAMPROW row = out.data() + static_cast<std::size_t>(info.output_scanline) * out.width * 4;
        jpeg.read_scanlines(&info, &row, 1);
    }
    jpeg.finish_decompress(&info);
    jpeg.destroy_decompress(&info);
    return true;
}

}  // namespace

ImageResult decode_jpeg(std::string_view bytes) {
    auto library = jpeg_library();
    if (!library) return std::unexpected("JPEG: " + library.error());
    ClipImage out;
    std::string error;
    if (!decode_jpeg_into(**library, bytes, out, error)) return std::unexpected(error);
    return out;
}

}  // namespace vl
