/*
 * Encodes solid-colour pictures, and a stereo 440 Hz tone if asked for, and muxes them into one
 * file with FFmpeg. WriteVideoClip sets up the encoders and streams, opens the file, writes the
 * header, feeds pictures and sound in time order, drains the encoders and writes the trailer;
 * FFmpeg depends on that order. Output holds the FFmpeg objects all steps share, so an early
 * return on failure releases whatever exists by then.
 */
#include "tests/support/VideoClipWriter.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
}

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

namespace test_support {
namespace {

// Samples per channel in one sound frame.
constexpr int kSoundChunk = 1024;

// Owns the contexts and the one packet that Encode reuses. The streams belong to the format
// context and are freed with it.
struct Output {
    AVFormatContext* m_pkFormat = nullptr;
    AVCodecContext* m_pkVideo = nullptr;
    AVCodecContext* m_pkSound = nullptr;
    AVStream* m_pkVideoStream = nullptr;
    AVStream* m_pkSoundStream = nullptr;
    AVPacket* m_pkPacket = av_packet_alloc();

    // The free functions accept null, so a half-built Output can be destroyed. The file has to be
    // closed while the format context that points to it still exists.
    ~Output() {
        avcodec_free_context(&m_pkVideo);
        avcodec_free_context(&m_pkSound);
        if (m_pkFormat && !(m_pkFormat->oformat->flags & AVFMT_NOFILE)) avio_closep(&m_pkFormat->pb);
        avformat_free_context(m_pkFormat);
        av_packet_free(&m_pkPacket);
    }

    // Opens the encoder and adds a stream that describes it, or returns null on failure. The
    // codec's settings must be complete before this call.
    AVStream* AddStream(AVCodecContext* codec) {
        // Some containers keep codec headers in their own header. The encoder has to know this
        // before it is opened, so that it hands them over as extra data for the stream parameters.
        if (m_pkFormat->oformat->flags & AVFMT_GLOBALHEADER) codec->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        if (avcodec_open2(codec, codec->codec, nullptr) < 0) return nullptr;
        AVStream* stream = avformat_new_stream(m_pkFormat, nullptr);
        if (!stream || avcodec_parameters_from_context(stream->codecpar, codec) < 0) return nullptr;
        stream->time_base = codec->time_base;
        return stream;
    }

    // Sends one frame (or the end, for null) and writes every packet that comes out.
    bool Encode(AVCodecContext* codec, AVStream* stream, const AVFrame* frame) {
        if (avcodec_send_frame(codec, frame) < 0) return false;
        for (;;) {
            const int received = avcodec_receive_packet(codec, m_pkPacket);
            // EAGAIN means the encoder wants another frame, and EOF that it is fully drained; both
            // end a successful call.
            if (received == AVERROR(EAGAIN) || received == AVERROR_EOF) return true;
            if (received < 0) return false;
            // Every picture lasts one frame, so that the container's duration counts them all.
            if (codec->codec_type == AVMEDIA_TYPE_VIDEO && m_pkPacket->duration == 0) m_pkPacket->duration = 1;
            // Writing the header may replace the stream's time base, so timestamps are converted
            // from the codec's. With 25 pictures a second and a stream counting milliseconds,
            // picture 3 becomes 120.
            av_packet_rescale_ts(m_pkPacket, codec->time_base, stream->time_base);
            m_pkPacket->stream_index = stream->index;
            // This call takes over the packet's data and leaves the packet blank, ready for the
            // next round.
            if (av_interleaved_write_frame(m_pkFormat, m_pkPacket) < 0) return false;
        }
    }
};

struct Yuv {
    std::uint8_t m_ucY, m_ucU, m_ucV;
};

// A 0xRRGGBB colour in YUV by the BT.601 or BT.709 matrix, in limited range (luma 16 to 235,
// chroma 16 to 240) or full range (0 to 255).
Yuv ToYuv(std::uint32_t colour, const VideoClipSpec& spec) {
    const double redWeight = spec.m_bYuvBt709 ? 0.2126 : 0.299;
    const double blueWeight = spec.m_bYuvBt709 ? 0.0722 : 0.114;
    const double red = ((colour >> 16) & 0xFF) / 255.0;
    const double green = ((colour >> 8) & 0xFF) / 255.0;
    const double blue = (colour & 0xFF) / 255.0;
    // Green takes the remaining weight, so the three add up to 1 and white has luma 1.
    const double luma = redWeight * red + (1.0 - redWeight - blueWeight) * green + blueWeight * blue;
    const double lumaSpan = spec.m_bYuvFullRange ? 255.0 : 219.0;
    const double lumaFloor = spec.m_bYuvFullRange ? 0.0 : 16.0;
    const double chromaSpan = spec.m_bYuvFullRange ? 255.0 : 224.0;
    // The clamp matters in full range, where pure blue gives 128 + 127.5, which rounds to 256 and
    // would wrap to 0.
    const auto level = [](double value) { return static_cast<std::uint8_t>(std::clamp(std::lround(value), 0L, 255L)); };
    // Dividing by one minus the weight scales each colour difference to the range -1 to 1. Pure
    // red in limited BT.601 has luma 0.299 and comes out as Y 81, U 90, V 240.
    return {level(lumaFloor + lumaSpan * luma), level(128.0 + chromaSpan * 0.5 * (blue - luma) / (1.0 - blueWeight)),
            level(128.0 + chromaSpan * 0.5 * (red - luma) / (1.0 - redWeight))};
}

bool WritePicture(Output& out, std::uint32_t index, const VideoClipSpec& spec) {
    AVFrame* frame = av_frame_alloc();
    frame->format = out.m_pkVideo->pix_fmt;
    frame->width = static_cast<int>(spec.m_uiWidth);
    frame->height = static_cast<int>(spec.m_uiHeight);
    bool ok = av_frame_get_buffer(frame, 0) >= 0;
    if (ok && spec.m_bYuv420) {
        const Yuv yuv = ToYuv(ClipFrameColour(index), spec);
        // Rounded up so that an odd last column has chroma too: width 33 needs 17.
        const std::uint32_t chromaWidth = (spec.m_uiWidth + 1) / 2;
        for (std::uint32_t row = 0; row < spec.m_uiHeight; ++row) {
            // Rows may be padded, so each one is found by linesize and not by width.
            std::memset(frame->data[0] + std::size_t{row} * frame->linesize[0], yuv.m_ucY, spec.m_uiWidth);
            // One chroma row serves two luma rows, so it is written on the even ones.
            if (row % 2 != 0) continue;
            std::memset(frame->data[1] + std::size_t{row / 2} * frame->linesize[1], yuv.m_ucU, chromaWidth);
            std::memset(frame->data[2] + std::size_t{row / 2} * frame->linesize[2], yuv.m_ucV, chromaWidth);
        }
    } else if (ok) {
        const std::uint32_t colour = ClipFrameColour(index);
        for (std::uint32_t row = 0; row < spec.m_uiHeight; ++row) {
            auto* pixels = reinterpret_cast<std::uint32_t*>(frame->data[0] + std::size_t{row} * frame->linesize[0]);
            for (std::uint32_t column = 0; column < spec.m_uiWidth; ++column) pixels[column] = colour;
        }
    }
    if (ok) {
        // The time base is one picture long, so the index is the timestamp.
        frame->pts = index;
        ok = out.Encode(out.m_pkVideo, out.m_pkVideoStream, frame);
    }
    av_frame_free(&frame);
    return ok;
}

bool WriteSoundChunk(Output& out, std::int64_t firstSample) {
    AVFrame* frame = av_frame_alloc();
    frame->format = out.m_pkSound->sample_fmt;
    frame->nb_samples = kSoundChunk;
    frame->sample_rate = out.m_pkSound->sample_rate;
    // The buffer's size follows from the format, sample count and channel layout, which must
    // therefore be set first.
    bool ok = av_channel_layout_copy(&frame->ch_layout, &out.m_pkSound->ch_layout) >= 0 &&
              av_frame_get_buffer(frame, 0) >= 0;
    if (ok) {
        auto* samples = reinterpret_cast<std::int16_t*>(frame->data[0]);
        for (int i = 0; i < kSoundChunk; ++i) {
            // The phase comes from the position in the whole clip, so the tone runs on without a
            // jump between chunks.
            const double phase = 2.0 * std::numbers::pi * 440.0 * static_cast<double>(firstSample + i) /
                                 out.m_pkSound->sample_rate;
            // Left and right alternate in one plane; this relies on the S16 format and the two
            // channels set in WriteVideoClip.
            samples[2 * i] = samples[2 * i + 1] = static_cast<std::int16_t>(std::lround(std::sin(phase) * 12000.0));
        }
        frame->pts = firstSample;
        ok = out.Encode(out.m_pkSound, out.m_pkSoundStream, frame);
    }
    av_frame_free(&frame);
    return ok;
}

}  // namespace

// The multipliers are odd, so each channel passes through all 256 values before it repeats. Frame
// 0 is 0x1165C8, frame 1 is 0x46C6E5, and frame 256 is the same as frame 0.
std::uint32_t ClipFrameColour(std::uint32_t frame) {
    const std::uint32_t red = (frame * 53 + 17) & 0xFF;
    const std::uint32_t green = (frame * 97 + 101) & 0xFF;
    const std::uint32_t blue = (frame * 29 + 200) & 0xFF;
    return (red << 16) | (green << 8) | blue;
}

bool WriteVideoClip(const std::string& path, const VideoClipSpec& spec) {
    Output out;
    if (!out.m_pkPacket ||
        avformat_alloc_output_context2(&out.m_pkFormat, nullptr, spec.m_kContainer.c_str(), path.c_str()) < 0) {
        return false;
    }
    const AVCodec* ffv1 = avcodec_find_encoder(AV_CODEC_ID_FFV1);
    out.m_pkVideo = ffv1 ? avcodec_alloc_context3(ffv1) : nullptr;
    if (!out.m_pkVideo) return false;
    out.m_pkVideo->width = static_cast<int>(spec.m_uiWidth);
    out.m_pkVideo->height = static_cast<int>(spec.m_uiHeight);
    // Unless YUV is asked for, one 0x00RRGGBB word per pixel: lossless colours.
    out.m_pkVideo->pix_fmt = spec.m_bYuv420 ? AV_PIX_FMT_YUV420P : AV_PIX_FMT_0RGB32;
    if (spec.m_bYuv420) {
        out.m_pkVideo->color_range = spec.m_bYuvFullRange ? AVCOL_RANGE_JPEG : AVCOL_RANGE_MPEG;
        // BT470BG is FFmpeg's name for a colour space that uses the BT.601 matrix, matching the
        // weights in ToYuv.
        out.m_pkVideo->colorspace = spec.m_bYuvBt709 ? AVCOL_SPC_BT709 : AVCOL_SPC_BT470BG;
    }
    out.m_pkVideo->time_base = AVRational{1, static_cast<int>(spec.m_uiFrameRate)};
    out.m_pkVideo->framerate = AVRational{static_cast<int>(spec.m_uiFrameRate), 1};
    // Version 3 with checksummed slices, so that a damaged frame is known as damaged.
    av_opt_set_int(out.m_pkVideo->priv_data, "slicecrc", 1, 0);
    out.m_pkVideo->level = 3;
    out.m_pkVideoStream = out.AddStream(out.m_pkVideo);
    if (!out.m_pkVideoStream) return false;
    out.m_pkVideoStream->avg_frame_rate = out.m_pkVideo->framerate;

    if (spec.m_bSound) {
        const AVCodec* pcm = avcodec_find_encoder(AV_CODEC_ID_PCM_S16LE);
        out.m_pkSound = pcm ? avcodec_alloc_context3(pcm) : nullptr;
        if (!out.m_pkSound) return false;
        out.m_pkSound->sample_fmt = AV_SAMPLE_FMT_S16;
        out.m_pkSound->sample_rate = static_cast<int>(spec.m_uiSoundRate);
        av_channel_layout_default(&out.m_pkSound->ch_layout, 2);
        out.m_pkSound->time_base = AVRational{1, static_cast<int>(spec.m_uiSoundRate)};
        out.m_pkSoundStream = out.AddStream(out.m_pkSound);
        if (!out.m_pkSoundStream) return false;
    }

    // Encoder setup comes earlier, so a failure there leaves no new file behind.
    if (!(out.m_pkFormat->oformat->flags & AVFMT_NOFILE) && avio_open(&out.m_pkFormat->pb, path.c_str(), AVIO_FLAG_WRITE) < 0) {
        return false;
    }
    if (avformat_write_header(out.m_pkFormat, nullptr) < 0) return false;

    // Multiplied in 64 bits before dividing: 32 pictures at 25 a second and 44100 Hz give 56448
    // samples. Sound is written in whole chunks, so that becomes 56 chunks, or 57344 samples.
    const std::int64_t soundSamples =
        spec.m_bSound ? std::int64_t{spec.m_uiFrameCount} * spec.m_uiSoundRate / spec.m_uiFrameRate : 0;
    std::uint32_t picture = 0;
    std::int64_t sample = 0;
    while (picture < spec.m_uiFrameCount || sample < soundSamples) {
        // Whichever is due earlier goes first, and a picture wins a tie. At 25 pictures a second
        // and 44100 Hz, picture 0 is followed by the chunks at 0 and 23 ms, then by picture 1 at
        // 40 ms.
        const bool pictureFirst =
            sample >= soundSamples ||
            (picture < spec.m_uiFrameCount && av_compare_ts(picture, out.m_pkVideo->time_base, sample,
                                                             AVRational{1, static_cast<int>(spec.m_uiSoundRate)}) <= 0);
        if (pictureFirst) {
            if (!WritePicture(out, picture++, spec)) return false;
        } else {
            if (!WriteSoundChunk(out, sample)) return false;
            sample += kSoundChunk;
        }
    }
    // A null frame makes the encoder give up the packets it still holds; they must be written
    // before the trailer.
    if (!out.Encode(out.m_pkVideo, out.m_pkVideoStream, nullptr)) return false;
    if (out.m_pkSound && !out.Encode(out.m_pkSound, out.m_pkSoundStream, nullptr)) return false;
    return av_write_trailer(out.m_pkFormat) >= 0;
}

}  // namespace test_support
