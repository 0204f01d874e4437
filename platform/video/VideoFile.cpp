#include "platform/video/VideoFile.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/imgutils.h>
#include <libavutil/opt.h>
#include <libavutil/pixdesc.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <chrono>
#include <climits>
#include <cmath>
#include <cstring>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/PlatformFileSystem.h"
#include "platform/audio/AudioSystem.h"

namespace platform {
namespace {

AudioSystem* g_pkSoundOutput = nullptr;

// Sound read ahead of the picture so that the audio stream never runs dry between frames.
constexpr double kSoundLeadSeconds = 0.75;
// Video packets held back while reading ahead for sound; a file whose sound lies further
// ahead than this plays with gaps rather than holding the whole video in memory.
constexpr std::size_t kMaxPendingVideoPackets = 256;

// Frame rates a stream may state; a video with neither of its rates in range is refused.
constexpr double kMinFrameRate = 1.0;
constexpr double kMaxFrameRate = 1000.0;
// A frame count worked out from the stated duration is taken only below this, which keeps
// the rounding far inside the integer range; a larger one is counted from the packets.
constexpr double kLargestRoundedFrameCount = 1e9;

// Sound rates taken as the file states them; any other plays at the fallback rate.
constexpr int kMinSoundRate = 8000;
constexpr int kMaxSoundRate = 192000;
constexpr int kFallbackSoundRate = 48000;

constexpr std::uint32_t kBytesPerTexel = 4;
// What the scaler rounds a row of output up to: its vectors reach 16 texels; 64 leaves room.
constexpr std::size_t kScalerVectorTexels = 64;

class SteadyClock final : public VideoClock {
public:
    double Seconds() override {
        return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
    }
};

struct PacketDeleter {
    void operator()(AVPacket* packet) const { av_packet_free(&packet); }
};
struct FrameDeleter {
    void operator()(AVFrame* frame) const { av_frame_free(&frame); }
};
struct CodecDeleter {
    void operator()(AVCodecContext* codec) const { avcodec_free_context(&codec); }
};
struct ResamplerDeleter {
    void operator()(SwrContext* resampler) const { swr_free(&resampler); }
};
struct ScalerDeleter {
    void operator()(SwsContext* scaler) const { sws_freeContext(scaler); }
};
using PacketPtr = std::unique_ptr<AVPacket, PacketDeleter>;
using FramePtr = std::unique_ptr<AVFrame, FrameDeleter>;
using CodecPtr = std::unique_ptr<AVCodecContext, CodecDeleter>;
using ResamplerPtr = std::unique_ptr<SwrContext, ResamplerDeleter>;
using ScalerPtr = std::unique_ptr<SwsContext, ScalerDeleter>;

class InputFile {
public:
    ~InputFile() { Close(); }
    bool Open(const std::string& path) {
        Close();
        if (avformat_open_input(&m_pkContext, path.c_str(), nullptr, nullptr) < 0) return false;
        return avformat_find_stream_info(m_pkContext, nullptr) >= 0;
    }
    void Close() {
        if (m_pkContext) avformat_close_input(&m_pkContext);
    }
    AVFormatContext* Get() const { return m_pkContext; }

private:
    AVFormatContext* m_pkContext = nullptr;
};

CodecPtr OpenDecoder(const AVStream* stream) {
    const AVCodec* codec = avcodec_find_decoder(stream->codecpar->codec_id);
    if (!codec) return nullptr;
    CodecPtr context(avcodec_alloc_context3(codec));
    if (!context || avcodec_parameters_to_context(context.get(), stream->codecpar) < 0) return nullptr;
    context->pkt_timebase = stream->time_base;
    // Damage is reported, not painted over: a frame that fails keeps the last good picture.
    context->err_recognition |= AV_EF_CRCCHECK | AV_EF_EXPLODE;
    if (avcodec_open2(context.get(), codec, nullptr) < 0) return nullptr;
    return context;
}

// The stream's average rate, else its base rate; 0 when neither is in range.
double FrameRateOf(const AVStream* stream) {
    for (AVRational rate : {stream->avg_frame_rate, stream->r_frame_rate}) {
        if (rate.num > 0 && rate.den > 0) {
            const double value = av_q2d(rate);
            if (value >= kMinFrameRate && value <= kMaxFrameRate) return value;
        }
    }
    return 0.0;
}

// The video's sound, decoded ahead of the picture and handed to the audio layer's stream.
class SoundQueue final : public AudioStreamSource {
public:
    SoundQueue(std::uint32_t rate, std::uint32_t channels) : m_uiRate(rate), m_uiChannels(channels) {}

    std::uint32_t SampleRate() const override { return m_uiRate; }
    std::uint32_t ChannelCount() const override { return m_uiChannels; }
    bool IsFinished() const override { return m_bEnded && m_kSamples.empty(); }
    bool Rewind() override { return true; }  // the video decides where its sound starts

    std::uint32_t Read(std::int16_t* samples, std::uint32_t frames) override {
        const std::size_t count = std::min<std::size_t>(std::size_t{frames} * m_uiChannels, m_kSamples.size());
        std::copy_n(m_kSamples.begin(), count, samples);
        m_kSamples.erase(m_kSamples.begin(), m_kSamples.begin() + static_cast<std::ptrdiff_t>(count));
        return static_cast<std::uint32_t>(count / m_uiChannels);
    }

    void Push(const std::int16_t* samples, std::size_t frames) {
        m_kSamples.insert(m_kSamples.end(), samples, samples + frames * m_uiChannels);
    }
    double BufferedSeconds() const { return static_cast<double>(m_kSamples.size()) / m_uiChannels / m_uiRate; }
    void SetEnded(bool ended) { m_bEnded = ended; }
    void Clear() { m_kSamples.clear(); }

private:
    std::uint32_t m_uiRate;
    std::uint32_t m_uiChannels;
    std::deque<std::int16_t> m_kSamples;
    bool m_bEnded = false;
};

}  // namespace

struct VideoFile::State {
    std::string m_kPath;
    InputFile m_kInput;
    int m_iVideoStream = -1;
    int m_iAudioStream = -1;
    CodecPtr m_pkVideoCodec;
    CodecPtr m_pkAudioCodec;
    FramePtr m_pkFrame{av_frame_alloc()};
    FramePtr m_pkPicture{av_frame_alloc()};  // the last good picture
    bool m_bHavePicture = false;
    PacketPtr m_pkPacket{av_packet_alloc()};
    std::deque<PacketPtr> m_kPendingVideo;
    bool m_bInputEnded = false;
    bool m_bVideoFlushed = false;

    std::uint32_t m_uiWidth = 0;
    std::uint32_t m_uiHeight = 0;
    std::uint32_t m_uiFrameCount = 0;
    double m_dFrameRate = 0.0;

    SteadyClock m_kSteadyClock;
    VideoClock* m_pkClock = nullptr;
    bool m_bStarted = false;
    double m_dStartTime = 0.0;
    bool m_bPaused = false;
    double m_dPauseTime = 0.0;
    std::uint32_t m_uiFrame = 0;
    std::int64_t m_iDecodedFrame = -1;

    ScalerPtr m_pkScaler;
    std::vector<std::uint8_t> m_kClipScratch;

    AudioSystem* m_pkSoundOutput = nullptr;
    ResamplerPtr m_pkResampler;
    std::unique_ptr<SoundQueue> m_pkSoundQueue;
    std::vector<std::int16_t> m_kResampled;
    AudioSound m_kSound;
    AudioChannel m_kChannel;

    // A file that no longer opens reads as one that has ended.
    bool OpenInput() {
        m_bInputEnded = !m_kInput.Open(m_kPath);
        return !m_bInputEnded;
    }

    AVStream* VideoStream() const { return m_kInput.Get()->streams[m_iVideoStream]; }

    // Reads one packet into the decoders; false at the end of the file (or a read error,
    // which ends it just the same).
    bool ReadPacket() {
        if (m_bInputEnded) return false;
        AVPacket* packet = m_pkPacket.get();
        if (av_read_frame(m_kInput.Get(), packet) < 0) {
            m_bInputEnded = true;
            return false;
        }
        if (packet->stream_index == m_iAudioStream && m_pkAudioCodec) {
            DecodeSound(packet);
        } else if (packet->stream_index == m_iVideoStream) {
            m_kPendingVideo.emplace_back(av_packet_clone(packet));
        }
        av_packet_unref(packet);
        return true;
    }

    void DecodeSound(const AVPacket* packet) {
        if (avcodec_send_packet(m_pkAudioCodec.get(), packet) < 0) return;
        AVFrame* frame = m_pkFrame.get();
        while (avcodec_receive_frame(m_pkAudioCodec.get(), frame) >= 0) {
            const int capacity = swr_get_out_samples(m_pkResampler.get(), frame->nb_samples);
            if (capacity > 0) {
                m_kResampled.resize(static_cast<std::size_t>(capacity) * m_pkSoundQueue->ChannelCount());
                auto* out = reinterpret_cast<std::uint8_t*>(m_kResampled.data());
                const int converted = swr_convert(m_pkResampler.get(), &out, capacity,
                                                  const_cast<const std::uint8_t**>(frame->extended_data),
                                                  frame->nb_samples);
                if (converted > 0) m_pkSoundQueue->Push(m_kResampled.data(), static_cast<std::size_t>(converted));
            }
            av_frame_unref(frame);
        }
    }

    // Decodes the stream's next picture and keeps it as the last good one; false when it
    // cannot be decoded, and the last good picture stays.
    bool KeepNextPicture() {
        if (!DecodePicture()) return false;
        const AVFrame* frame = m_pkFrame.get();
        if (frame->width != static_cast<int>(m_uiWidth) || frame->height != static_cast<int>(m_uiHeight)) {
            // A picture of another size than the file declared is never copied anywhere.
            av_frame_unref(m_pkFrame.get());
            return false;
        }
        av_frame_unref(m_pkPicture.get());
        av_frame_move_ref(m_pkPicture.get(), m_pkFrame.get());
        m_bHavePicture = true;
        return true;
    }

    // The next picture of the stream into m_pkFrame; false when none can be had.
    bool DecodePicture() {
        AVCodecContext* codec = m_pkVideoCodec.get();
        for (;;) {
            const int received = avcodec_receive_frame(codec, m_pkFrame.get());
            if (received >= 0) {
                // A picture the decoder patched over damage is a frame that could not be decoded.
                const AVFrame* frame = m_pkFrame.get();
                if (frame->decode_error_flags == 0 && !(frame->flags & AV_FRAME_FLAG_CORRUPT)) return true;
                av_frame_unref(m_pkFrame.get());
                return false;
            }
            if (received != AVERROR(EAGAIN)) return false;  // a decode error or the end
            while (m_kPendingVideo.empty() && ReadPacket()) {
            }
            if (m_kPendingVideo.empty()) {
                if (m_bVideoFlushed) return false;
                m_bVideoFlushed = true;
                avcodec_send_packet(codec, nullptr);  // drain the pictures held back
                continue;
            }
            PacketPtr packet = std::move(m_kPendingVideo.front());
            m_kPendingVideo.pop_front();
            if (packet->flags & AV_PKT_FLAG_CORRUPT) return false;  // cut short by the end of the file
            // A packet the decoder refuses is a frame that cannot be decoded.
            if (avcodec_send_packet(codec, packet.get()) < 0) return false;
        }
    }

    // The best video stream, and the sound that goes with it when there is one.
    bool FindStreams() {
        AVFormatContext* input = m_kInput.Get();
        m_iVideoStream = av_find_best_stream(input, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
        if (m_iVideoStream < 0) return false;
        m_iAudioStream = av_find_best_stream(input, AVMEDIA_TYPE_AUDIO, -1, m_iVideoStream, nullptr, 0);
        return true;
    }

    // Picture size, frame rate and frame count; false when any is out of range.
    bool ReadShape() {
        const AVStream* stream = VideoStream();
        const int width = stream->codecpar->width;
        const int height = stream->codecpar->height;
        m_dFrameRate = FrameRateOf(stream);
        if (width < 1 || height < 1 || width > static_cast<int>(VideoFile::kMaxDimension) ||
            height > static_cast<int>(VideoFile::kMaxDimension) || m_dFrameRate <= 0.0) {
            return false;
        }
        m_uiWidth = static_cast<std::uint32_t>(width);
        m_uiHeight = static_cast<std::uint32_t>(height);
        const std::uint64_t frames = CountFrames(m_dFrameRate);
        if (frames < 1 || frames > VideoFile::kMaxFrameCount) return false;
        m_uiFrameCount = static_cast<std::uint32_t>(frames);
        return true;
    }

    // The stream's own count, else its duration at its rate, else a count of its packets.
    std::uint64_t CountFrames(double frameRate) {
        const AVStream* stream = VideoStream();
        if (stream->nb_frames > 0) return static_cast<std::uint64_t>(stream->nb_frames);
        // Only a duration the file states is taken; one estimated from timestamps misses the
        // last frame, and one from the bit rate is a guess (a cut file looks whole).
        const AVFormatContext* input = m_kInput.Get();
        if (input->duration_estimation_method == AVFMT_DURATION_FROM_STREAM && stream->duration > 0 &&
            stream->time_base.num > 0 && stream->time_base.den > 0) {
            const double seconds = static_cast<double>(stream->duration) * av_q2d(stream->time_base);
            const double frames = seconds * frameRate;
            if (frames < kLargestRoundedFrameCount) return static_cast<std::uint64_t>(std::llround(frames));
        }

        std::uint64_t count = 0;
        AVPacket* packet = m_pkPacket.get();
        while (count <= VideoFile::kMaxFrameCount && av_read_frame(m_kInput.Get(), packet) >= 0) {
            if (packet->stream_index == m_iVideoStream) ++count;
            av_packet_unref(packet);
        }
        return OpenInput() ? count : 0;
    }

    void ReadSoundAhead() {
        if (!m_pkSoundQueue) return;
        while (m_pkSoundQueue->BufferedSeconds() < kSoundLeadSeconds &&
               m_kPendingVideo.size() < kMaxPendingVideoPackets && ReadPacket()) {
        }
        if (m_bInputEnded) m_pkSoundQueue->SetEnded(true);
    }

    // Starts decoding from the first frame again. When the file no longer opens, every
    // frame of the next round fails and the last good picture stays.
    bool Rewind() {
        m_kPendingVideo.clear();
        avcodec_flush_buffers(m_pkVideoCodec.get());
        if (m_pkAudioCodec) avcodec_flush_buffers(m_pkAudioCodec.get());
        m_bVideoFlushed = false;
        m_iDecodedFrame = -1;
        if (!OpenInput()) return false;
        if (m_pkSoundQueue) m_pkSoundQueue->SetEnded(false);
        return true;
    }

    // A scaler from the last good picture's own format to 32-bit texels of the same size.
    bool PrepareScaler() {
        const AVFrame* picture = m_pkPicture.get();
        m_pkScaler.reset(sws_getCachedContext(m_pkScaler.release(), picture->width, picture->height,
                                              static_cast<AVPixelFormat>(picture->format), picture->width,
                                              picture->height, AV_PIX_FMT_BGRA, SWS_POINT, nullptr, nullptr,
                                              nullptr));
        if (!m_pkScaler) return false;
        UsePictureColours();
        return true;
    }

    // YUV read by the range and matrix the picture states; what it leaves unstated stays as
    // the scaler takes its format (limited-range BT.601, full range for the JPEG formats).
    void UsePictureColours() {
        const AVFrame* picture = m_pkPicture.get();
        const AVPixFmtDescriptor* format = av_pix_fmt_desc_get(static_cast<AVPixelFormat>(picture->format));
        if (!format || (format->flags & AV_PIX_FMT_FLAG_RGB) != 0) return;
        int* inverse = nullptr;
        int sourceRange = 0;
        int* table = nullptr;
        int targetRange = 0;
        int brightness = 0;
        int contrast = 0;
        int saturation = 0;
        if (sws_getColorspaceDetails(m_pkScaler.get(), &inverse, &sourceRange, &table, &targetRange, &brightness,
                                     &contrast, &saturation) < 0) {
            return;
        }
        const int* coefficients =
            sws_getCoefficients(picture->colorspace == AVCOL_SPC_UNSPECIFIED ? SWS_CS_DEFAULT : picture->colorspace);
        if (picture->color_range != AVCOL_RANGE_UNSPECIFIED) sourceRange = picture->color_range == AVCOL_RANGE_JPEG;
        sws_setColorspaceDetails(m_pkScaler.get(), coefficients, sourceRange, table, targetRange, brightness, contrast,
                                 saturation);
    }

    // Converts the last good picture whole into 32-bit rows `stride` bytes apart at target.
    bool ConvertPicture(std::uint8_t* target, int stride) {
        const AVFrame* picture = m_pkPicture.get();
        const int rows = sws_scale(m_pkScaler.get(), picture->data, picture->linesize, 0, picture->height, &target,
                                   &stride);
        return rows == picture->height;
    }

    void StartSound() {
        if (!m_pkSoundOutput || m_kSound.IsNone()) return;
        m_pkSoundOutput->PlaySound(m_kSound, m_bPaused, m_kChannel);
    }

    // True before the first start, and when the channel ended because the sound read ahead
    // ran out (near the end of a round, after a long frame) while there is sound to come.
    bool SoundNeedsStart() {
        if (!m_pkSoundOutput || m_kSound.IsNone() || m_pkSoundQueue->IsFinished()) return false;
        if (m_kChannel.IsNone()) return true;
        bool playing = false;
        return m_pkSoundOutput->IsPlaying(m_kChannel, playing) == AudioResult::InvalidHandle;
    }

    void StopSound() {
        if (!m_pkSoundOutput) return;
        if (!m_kChannel.IsNone()) m_pkSoundOutput->Stop(m_kChannel);
        if (!m_kSound.IsNone()) m_pkSoundOutput->ReleaseSound(m_kSound);
        m_kChannel = AudioChannel{};
        m_kSound = AudioSound{};
    }

    // The video's own sound on one streamed channel of the sound output, as 16-bit PCM at
    // its own rate in one or two channels.
    void OpenSound(AudioSystem* output) {
        if (!output || m_iAudioStream < 0) return;
        const AVStream* stream = m_kInput.Get()->streams[m_iAudioStream];
        m_pkAudioCodec = OpenDecoder(stream);
        if (!m_pkAudioCodec) return;
        AVCodecContext* codec = m_pkAudioCodec.get();
        const int channels = codec->ch_layout.nb_channels >= 2 ? 2 : 1;
        const int rate = codec->sample_rate >= kMinSoundRate && codec->sample_rate <= kMaxSoundRate
                             ? codec->sample_rate
                             : kFallbackSoundRate;
        AVChannelLayout outLayout;
        av_channel_layout_default(&outLayout, channels);
        SwrContext* resampler = nullptr;
        if (codec->ch_layout.nb_channels < 1 || codec->sample_rate <= 0 ||
            swr_alloc_set_opts2(&resampler, &outLayout, AV_SAMPLE_FMT_S16, rate, &codec->ch_layout,
                                codec->sample_fmt, codec->sample_rate, 0, nullptr) < 0 ||
            swr_init(resampler) < 0) {
            swr_free(&resampler);
            m_pkAudioCodec.reset();
            return;
        }
        m_pkResampler.reset(resampler);
        m_pkSoundQueue = std::make_unique<SoundQueue>(static_cast<std::uint32_t>(rate),
                                                      static_cast<std::uint32_t>(channels));
        if (output->CreateStream(*m_pkSoundQueue, AudioMode::Software | AudioMode::CreateStream, m_kSound) !=
            AudioResult::Ok) {
            m_pkSoundQueue.reset();
            m_pkResampler.reset();
            m_pkAudioCodec.reset();
            return;
        }
        m_pkSoundOutput = output;
    }
};

void VideoFile::SetSoundOutput(AudioSystem* output) { g_pkSoundOutput = output; }

VideoFile::VideoFile(std::unique_ptr<State> state) : m_pkState(std::move(state)) {}

VideoFile::~VideoFile() { m_pkState->StopSound(); }

std::unique_ptr<VideoFile> VideoFile::Open(std::string_view path, std::uint32_t /*flags*/, VideoClock* clock) {
    // The library's own chatter about damaged files is not ours to print; failures are results.
    static std::once_flag quiet;
    std::call_once(quiet, [] { av_log_set_level(AV_LOG_QUIET); });

    std::optional<std::string> realPath = ResolveExistingPath(path);
    // A folder or a named pipe is no clip; opening a pipe would wait for a writer.
    if (!realPath || !FileExists(*realPath)) return nullptr;

    auto state = std::make_unique<State>();
    State& s = *state;
    if (!s.m_pkFrame || !s.m_pkPicture || !s.m_pkPacket) return nullptr;
    s.m_kPath = *realPath;
    if (!s.OpenInput() || !s.FindStreams() || !s.ReadShape()) return nullptr;
    s.m_pkVideoCodec = OpenDecoder(s.VideoStream());
    if (!s.m_pkVideoCodec) return nullptr;
    s.m_pkClock = clock ? clock : &s.m_kSteadyClock;
    s.OpenSound(g_pkSoundOutput);
    return std::unique_ptr<VideoFile>(new VideoFile(std::move(state)));
}

std::uint32_t VideoFile::Width() const { return m_pkState->m_uiWidth; }
std::uint32_t VideoFile::Height() const { return m_pkState->m_uiHeight; }
std::uint32_t VideoFile::FrameCount() const { return m_pkState->m_uiFrameCount; }
double VideoFile::FrameRate() const { return m_pkState->m_dFrameRate; }
std::uint32_t VideoFile::CurrentFrame() const { return m_pkState->m_uiFrame; }
bool VideoFile::HasSound() const { return !m_pkState->m_kSound.IsNone(); }

bool VideoFile::Wait() {
    State& s = *m_pkState;
    if (!s.m_bStarted) return false;
    const double now = s.m_bPaused ? s.m_dPauseTime : s.m_pkClock->Seconds();
    return now - s.m_dStartTime < s.m_uiFrame / s.m_dFrameRate;
}

int VideoFile::DoFrame() {
    State& s = *m_pkState;
    if (!s.m_bStarted) {
        s.m_bStarted = true;
        s.m_dStartTime = s.m_pkClock->Seconds();
        if (s.m_bPaused) s.m_dPauseTime = s.m_dStartTime;
    }
    int result = 0;
    // Frames skipped by NextFrame without a DoFrame are decoded and dropped; the result is
    // the current frame's.
    while (s.m_iDecodedFrame < static_cast<std::int64_t>(s.m_uiFrame)) {
        ++s.m_iDecodedFrame;
        result = s.KeepNextPicture() ? 0 : -1;
    }
    s.ReadSoundAhead();
    if (s.SoundNeedsStart()) s.StartSound();
    return result;
}

bool VideoFile::CopyToBuffer(void* buffer, std::uint32_t pitch, std::uint32_t height, std::uint32_t x,
                             std::uint32_t y, std::uint32_t /*flags*/) {
    State& s = *m_pkState;
    if (!s.m_bHavePicture || !buffer || pitch > INT_MAX || pitch / kBytesPerTexel <= x || height <= y) return false;
    if (!s.PrepareScaler()) return false;
    const std::uint32_t width = std::min(s.m_uiWidth, pitch / kBytesPerTexel - x);
    const std::uint32_t rows = std::min(s.m_uiHeight, height - y);
    auto* target = static_cast<std::uint8_t*>(buffer) + std::size_t{y} * pitch + std::size_t{x} * kBytesPerTexel;
    // The scaler writes each row out to a whole number of its vectors, whatever the pitch it
    // is given: past the picture's right edge, and from the last row past the end of the
    // rows. Only a picture whose rows are whole vectors, filling the buffer exactly, is
    // converted in place; any other is converted whole into scratch rows padded to a whole
    // number of vectors, with a spare row below, and the part that fits is copied from there.
    const std::size_t fullPitch = std::size_t{s.m_uiWidth} * kBytesPerTexel;
    if (s.m_uiWidth % kScalerVectorTexels == 0 && x == 0 && pitch == fullPitch && rows == s.m_uiHeight) {
        return s.ConvertPicture(target, static_cast<int>(pitch));
    }
    const std::size_t scratchTexels =
        (std::size_t{s.m_uiWidth} + kScalerVectorTexels - 1) / kScalerVectorTexels * kScalerVectorTexels;
    const std::size_t scratchPitch = scratchTexels * kBytesPerTexel;
    s.m_kClipScratch.resize(scratchPitch * (std::size_t{s.m_uiHeight} + 1));
    std::uint8_t* scratch = s.m_kClipScratch.data();
    if (!s.ConvertPicture(scratch, static_cast<int>(scratchPitch))) return false;
    for (std::uint32_t row = 0; row < rows; ++row) {
        std::memcpy(target + std::size_t{row} * pitch, scratch + row * scratchPitch,
                    std::size_t{width} * kBytesPerTexel);
    }
    return true;
}

void VideoFile::NextFrame() {
    State& s = *m_pkState;
    ++s.m_uiFrame;
    if (s.m_uiFrame < s.m_uiFrameCount) return;
    // Round again: the clock carries on from where the last frame's time ended.
    s.m_uiFrame = 0;
    s.m_dStartTime += s.m_uiFrameCount / s.m_dFrameRate;
    s.Rewind();
}

void VideoFile::SetPaused(bool paused) {
    State& s = *m_pkState;
    if (s.m_bPaused == paused) return;
    s.m_bPaused = paused;
    const double now = s.m_pkClock->Seconds();
    if (paused) s.m_dPauseTime = now;
    else s.m_dStartTime += now - s.m_dPauseTime;
    if (s.m_pkSoundOutput && !s.m_kChannel.IsNone()) s.m_pkSoundOutput->SetPaused(s.m_kChannel, paused);
}

}  // namespace platform
