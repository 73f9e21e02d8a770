#include "platform/shell/window/gtk_pixbuf.hpp"

namespace vl {

GdkPixbuf* pixbuf_from_rgba(const RgbaImage& image) {
    std::size_t expected = std::size_t{image.width} * image.height * 4;
    if (image.width == 0 || image.height == 0 || image.pixels.size() != expected) return nullptr;
    GBytes* bytes = g_bytes_new(image.pixels.data(), image.pixels.size());
    GdkPixbuf* pixbuf = gdk_pixbuf_new_from_bytes(bytes, GDK_COLORSPACE_RGB, TRUE, 8, static_cast<int>(image.width),
                                                  static_cast<int>(image.height), static_cast<int>(image.width * 4));
    g_bytes_unref(bytes);
    return pixbuf;
}

std::expected<void, std::string> save_rgba_png(const RgbaImage& image, const std::filesystem::path& file) {
    GdkPixbuf* pixbuf = pixbuf_from_rgba(image);
    if (pixbuf == nullptr) return std::unexpected(std::string("the icon has no image"));
    GError* error = nullptr;
    gboolean saved = gdk_pixbuf_save(pixbuf, file.c_str(), "png", &error, nullptr);
    g_object_unref(pixbuf);
    if (saved) return {};
    std::string text = error ? error->message : "unknown error";
    if (error) g_error_free(error);
    return std::unexpected("cannot write " + file.string() + ": " + text);
}

}  // namespace vl
