#pragma once
// A video file decoded frame by frame into 32-bit pictures, with its own sound played
// through the audio layer. The kind of file is found from its content, whatever its name,
// so a ".bik" file may hold any codec the decoder knows.
//
// A frame is asked for in three steps, once per shown frame: Wait (is the next frame due
// yet?), DoFrame (decode it), NextFrame (move on). Frame n is due n / frame rate seconds
// after the first DoFrame, by the video's clock. After the last frame NextFrame starts
// the video again from its first.

#include <cstdint>
#include <memory>
#include <string_view>

namespace platform {

class AudioSystem;

// Seconds on a steady clock; tests put their own behind a video.
class VideoClock {
public:
    virtual ~VideoClock() = default;
    virtual double Seconds() = 0;
};

namespace VideoOpenFlags {
// Both are accepted; the layer needs no hint to open a file.
inline constexpr std::uint32_t Normal = 0x80000;
inline constexpr std::uint32_t Preload = 0x82000;
}  // namespace VideoOpenFlags

namespace VideoCopyFlags {
// Every copy writes a 32-bit texel as the renderer's A8R8G8B8 and X8R8G8B8 textures hold it
// in memory: bytes blue, green, red, alpha.
inline constexpr std::uint32_t Bgra32 = 0x80000003;
}  // namespace VideoCopyFlags

class VideoFile {
public:
    // Largest picture and longest video we agree to open; both are checked before any
    // buffer is made.
    static constexpr std::uint32_t kMaxDimension = 8192;
    static constexpr std::uint32_t kMaxFrameCount = 10'000'000;

    // Null when the file is missing (or is a folder or a named pipe), is not a video, or
    // claims an impossible size, rate or frame count. Without a clock the steady clock is
    // used.
    static std::unique_ptr<VideoFile> Open(std::string_view path, std::uint32_t flags,
                                           VideoClock* clock = nullptr);

    // Where later opened videos play their sound (null: silently). The video layer plays
    // it on one streamed channel of that system; the system must outlive those videos.
    static void SetSoundOutput(AudioSystem* output);

    ~VideoFile();
    VideoFile(const VideoFile&) = delete;
    VideoFile& operator=(const VideoFile&) = delete;

    std::uint32_t Width() const;
    std::uint32_t Height() const;
    std::uint32_t FrameCount() const;
    double FrameRate() const;
    // Index of the frame the next DoFrame decodes, from 0.
    std::uint32_t CurrentFrame() const;
    bool HasSound() const;

    // True while the current frame is not yet due.
    bool Wait();
    // Decodes the current frame: 0 on success; non-zero when it cannot be decoded, and
    // the last good picture stays.
    int DoFrame();
    // Converts the last decoded picture into a 32-bit buffer of `height` rows of `pitch`
    // bytes, its top left corner at (x, y). What does not fit is clipped: nothing is ever
    // written outside the rows and pitch given. False without a picture or room.
    bool CopyToBuffer(void* buffer, std::uint32_t pitch, std::uint32_t height, std::uint32_t x,
                      std::uint32_t y, std::uint32_t flags);
    void NextFrame();
    // Stops the clock and the sound, or starts both again.
    void SetPaused(bool paused);

private:
    struct State;
    explicit VideoFile(std::unique_ptr<State> state);
    std::unique_ptr<State> m_pkState;
};

}  // namespace platform
