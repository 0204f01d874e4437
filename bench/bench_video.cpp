// Decoding a 640 x 480 clip of 300 frames and copying each frame into a 32-bit texture,
// against FFmpeg decoding the same clip alone: what conversion and copy add.

#include "platform/video/VideoFile.h"
#include "tests/support/VideoClipWriter.h"

#include <benchmark/benchmark.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include <filesystem>
#include <string>
#include <vector>

namespace {

// Measures how many frames per second VideoFile decodes and converts, next to a bare FFmpeg loop
// over the same clip. TheClip writes the clip on first use and keeps it until the program ends, so
// both benchmarks read one file, and both check Written before they start. Each iteration opens
// the clip anew, so the cost of opening counts in both rates.
constexpr std::uint32_t kWidth = 640;
constexpr std::uint32_t kHeight = 480;
constexpr std::uint32_t kFrames = 300;

class Clip {
public:
    Clip() {
        m_root = std::filesystem::temp_directory_path() / "caremont-bench-video";
        std::filesystem::create_directories(m_root);
        test_support::VideoClipSpec spec;
        spec.m_uiWidth = kWidth;
        spec.m_uiHeight = kHeight;
        spec.m_uiFrameCount = kFrames;
        spec.m_uiFrameRate = 30;
        m_bWritten = test_support::WriteVideoClip(Path(), spec);
    }
    // Removes the whole folder, with anything else that was put there.
    ~Clip() { std::filesystem::remove_all(m_root); }
    std::string Path() const { return (m_root / "clip.bik").string(); }
    bool Written() const { return m_bWritten; }

private:
    std::filesystem::path m_root;
    bool m_bWritten = false;
};

const Clip& TheClip() {
    static const Clip clip;
    return clip;
}

void BM_DecodeAndCopy640x480Clip(benchmark::State& state) {
    if (!TheClip().Written()) {
        state.SkipWithError("clip not written");
        return;
    }
    // Four bytes per pixel without row padding: 640 * 4 = 2560 bytes per row, 1,228,800 in all.
    // One buffer serves every frame.
    std::vector<std::uint8_t> texture(std::size_t{kWidth} * kHeight * 4);
    for (auto _ : state) {
        auto video = platform::VideoFile::Open(TheClip().Path(), platform::VideoOpenFlags::Normal);
        for (std::uint32_t frame = 0; frame < kFrames; ++frame) {
            // The order matters: decode the current frame, copy it out, then advance to the next.
            video->DoFrame();
            video->CopyToBuffer(texture.data(), kWidth * 4, kHeight, 0, 0, platform::VideoCopyFlags::Bgra32);
            video->NextFrame();
        }
        benchmark::DoNotOptimize(texture.data());
    }
    // This kind of rate divides by the time alone, so the total is passed: 10 iterations in 2 s
    // give 3000 / 2 = 1500.
    state.counters["frames_per_second"] =
        benchmark::Counter(static_cast<double>(state.iterations() * kFrames), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_DecodeAndCopy640x480Clip)->Unit(benchmark::kMillisecond);

void BM_DecodeWithFfmpegAlone(benchmark::State& state) {
    if (!TheClip().Written()) {
        state.SkipWithError("clip not written");
        return;
    }
    AVPacket* packet = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    for (auto _ : state) {
        // Must be null, so that FFmpeg allocates the context itself.
        AVFormatContext* input = nullptr;
        avformat_open_input(&input, TheClip().Path().c_str(), nullptr, nullptr);
        avformat_find_stream_info(input, nullptr);
        const int stream = av_find_best_stream(input, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
        const AVCodec* codec = avcodec_find_decoder(input->streams[stream]->codecpar->codec_id);
        AVCodecContext* decoder = avcodec_alloc_context3(codec);
        // The stream's parameters have to be in the decoder's context before it is opened.
        avcodec_parameters_to_context(decoder, input->streams[stream]->codecpar);
        avcodec_open2(decoder, codec, nullptr);
        while (av_read_frame(input, packet) >= 0) {
            // A packet may yield no frame or several, so the inner loop takes frames until the
            // decoder asks for more input.
            if (packet->stream_index == stream && avcodec_send_packet(decoder, packet) >= 0) {
                while (avcodec_receive_frame(decoder, frame) >= 0) av_frame_unref(frame);
            }
            // Outside the condition because packets of other streams hold a reference too, which
            // would leak at the next read.
            av_packet_unref(packet);
        }
        avcodec_free_context(&decoder);
        avformat_close_input(&input);
    }
    av_frame_free(&frame);
    av_packet_free(&packet);
    state.counters["frames_per_second"] =
        benchmark::Counter(static_cast<double>(state.iterations() * kFrames), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_DecodeWithFfmpegAlone)->Unit(benchmark::kMillisecond);

}  // namespace
