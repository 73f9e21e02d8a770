// libpng's and libjpeg's functions that the image codec uses, from the
// libraries opened at the first image: a run that never converts one does
// not map them (nor zlib). A library that cannot be opened is an image that
// cannot be converted: the codec's error carries the loader's text.
#pragma once

#include <csetjmp>
#include <cstdio>
#include <expected>
#include <string>

#include <jpeglib.h>
#include <png.h>

namespace vl {

struct PngLibrary {
    decltype(&::png_image_begin_read_from_memory) image_begin_read_from_memory;
    decltype(&::png_image_finish_read) image_finish_read;
    decltype(&::png_image_free) image_free;
    decltype(&::png_image_write_to_memory) image_write_to_memory;
};

// libjpeg's error_exit is still ours (it long-jumps back into the codec's
// own frame); the table only says where the library's functions are.
struct JpegLibrary {
    decltype(&::jpeg_std_error) std_error;
    decltype(&::jpeg_CreateDecompress) create_decompress;
    decltype(&::jpeg_destroy_decompress) destroy_decompress;
    decltype(&::jpeg_mem_src) mem_src;
    decltype(&::jpeg_read_header) read_header;
    decltype(&::jpeg_start_decompress) start_decompress;
    decltype(&::jpeg_read_scanlines) read_scanlines;
    decltype(&::jpeg_finish_decompress) finish_decompress;
};

// The libraries, or why they cannot be loaded. Opened once, kept for the run.
std::expected<const PngLibrary*, std::string> png_library();
std::expected<const JpegLibrary*, std::string> jpeg_library();

}  // namespace vl
