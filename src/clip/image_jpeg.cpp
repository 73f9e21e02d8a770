#include <csetjmp>
#include <cstdio>

#include <jpeglib.h>

#include "clip/image_codec.hpp"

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

// Decodes into `out`; no object with a destructor lives across the jumps
// but `out`, which is only resized before the first one that can follow it.
bool decode_jpeg_into(std::string_view bytes, ClipImage& out, std::string& error) {
    jpeg_decompress_struct info;
    JpegErrors errors;
    info.err = jpeg_std_error(&errors.manager);
    errors.manager.error_exit = on_jpeg_error;
    errors.manager.output_message = ignore_jpeg_message;
    if (setjmp(errors.jump)) {
        error = std::string("JPEG: ") + errors.message;
        jpeg_destroy_decompress(&info);
        return false;
    }
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
    jpeg_read_header(&info, TRUE);
    if (auto fits = check_dimensions(info.image_width, info.image_height); !fits) {
        error = fits.error();
        jpeg_destroy_decompress(&info);
        return false;
    }
    info.out_color_space = JCS_EXT_RGBA;
    jpeg_start_decompress(&info);
    out.width = info.output_width;
    out.height = info.output_height;
    out.pixels.resize(static_cast<std::size_t>(out.width) * out.height * 4);
    while (info.output_scanline < info.output_height) {
        JSAMPROW row = out.pixels.data() + static_cast<std::size_t>(info.output_scanline) * out.width * 4;
        jpeg_read_scanlines(&info, &row, 1);
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    return true;
}

}  // namespace

ImageResult decode_jpeg(std::string_view bytes) {
    ClipImage out;
    std::string error;
    if (!decode_jpeg_into(bytes, out, error)) return std::unexpected(error);
    return out;
}

}  // namespace vl
