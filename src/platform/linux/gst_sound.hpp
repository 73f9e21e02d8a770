// Sound playback with GStreamer: one playbin per alias, audio only, to the
// default audio sink.
//
// The three commands of the port, as this backend carries them out:
//   open   the file's URI set on a new playbin, which is taken to the paused
//          state; done when it has prerolled (the stream is known) and holds
//          an audio stream
//   play   the playing state, until the end of the stream or an error
//   close  the null state; the playbin is released
//
// Error codes (stable; 0 is success):
//   1     the playbin could not be created
//   2     the path cannot be turned into a file URI
//   3     the file holds no audio stream
//   4     the open did not finish within 30 seconds
//   5     no sound is open under the alias
//   6     a state change failed without saying why
//   100 + c, 200 + c, 300 + c, 400 + c
//         GStreamer's error c of the core, library, resource or stream
//         domain (303: the file was not found; 404: its type was not
//         recognised; 405: its contents are not of the type found; 406: no
//         decoder for it; 407: its contents could not be decoded)
//   900   an error of another domain
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "platform/sound.hpp"

typedef struct _GstElement GstElement;

namespace vl {

struct GstLibrary;

class GstSound final : public SoundPort {
public:
    // Nothing when GStreamer cannot be loaded or started, or has no playbin.
    static std::unique_ptr<GstSound> create_if_available();
    ~GstSound() override;

    std::uint32_t open(const std::string& alias, const std::string& path) override;
    std::uint32_t play_wait(const std::string& alias) override;
    std::uint32_t close(const std::string& alias) override;

private:
    explicit GstSound(const GstLibrary& gst) : gst_(gst) {}
    GstElement* take(const std::string& alias);
    GstElement* find(const std::string& alias);

    const GstLibrary& gst_;
    std::mutex mutex_;
    std::map<std::string, GstElement*> open_;
};

}  // namespace vl
