/*
 * Decodes a sound file through libsndfile into interleaved 16-bit frames. Open resolves the path,
 * turns away headers with unusable values, and then stores the decoder handle and the format
 * together. ReadFrames carries on from the decoder's current position, and Rewind moves that
 * position back to frame 0. A null handle marks the closed state, in which reading gives 0 frames
 * and rewinding gives false.
 */
#include "platform/audio/SoundFileReader.h"

#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "platform/PlatformFileSystem.h"

namespace platform {
namespace {

// Rates outside these are no real sound's: the header is damaged.
constexpr int kLowestSampleRate = 1000;
constexpr int kHighestSampleRate = 384000;

// Floating-point samples go through floats in pieces of this many frames.
constexpr std::uint32_t kFloatPieceFrames = 4096;

// libsndfile hands floating-point samples to a 16-bit read unscaled (so 0.5 reads as 0),
// hence they are read as floats and scaled here.
bool HasFloatSamples(const SF_INFO& info) {
    const int subtype = info.format & SF_FORMAT_SUBMASK;
    return subtype == SF_FORMAT_FLOAT || subtype == SF_FORMAT_DOUBLE;
}

std::int16_t FloatToPcm16(float sample) {
    // NaN would pass through the clamp unchanged, and converting it to an integer has no defined
    // result, so it becomes silence.
    if (std::isnan(sample)) return 0;
    // 1.0 becomes 32767 and -1.0 becomes -32767; 2.0 would be 65534 and clips to 32767, which
    // keeps the cast below in range.
    const float scaled = std::clamp(sample * 32767.0f, -32768.0f, 32767.0f);
    return static_cast<std::int16_t>(std::lrint(scaled));
}

bool IsSane(const SF_INFO& info) {
    return info.samplerate >= kLowestSampleRate && info.samplerate <= kHighestSampleRate && info.channels >= 1 &&
           info.channels <= static_cast<int>(SoundFileReader::kMaxChannels) && info.frames > 0 &&
           static_cast<std::uint64_t>(info.frames) <= SoundFileReader::kMaxFrames;
}

}  // namespace

SoundFileReader::~SoundFileReader() { Close(); }

AudioResult SoundFileReader::Open(std::string_view path) {
    // Closing first means that a failed Open leaves the reader empty, not still on the previous
    // file.
    Close();
    std::optional<std::string> realPath = ResolveExistingPath(path);
    // A folder or a named pipe is no sound file; opening a pipe would wait for a writer.
    if (!realPath || !FileExists(*realPath)) return AudioResult::FileNotFound;

    SF_INFO info{};
    SNDFILE* file = sf_open(realPath->c_str(), SFM_READ, &info);
    if (!file) return AudioResult::FileUnreadable;

    if (!IsSane(info)) {
        sf_close(file);
        return AudioResult::FileUnreadable;
    }
    m_pkFile = file;
    m_uiSampleRate = static_cast<std::uint32_t>(info.samplerate);
    m_uiChannels = static_cast<std::uint32_t>(info.channels);
    m_uiFrames = static_cast<std::uint64_t>(info.frames);
    m_bFloatSamples = HasFloatSamples(info);
    return AudioResult::Ok;
}

void SoundFileReader::Close() {
    if (m_pkFile) sf_close(m_pkFile);
    m_pkFile = nullptr;
    m_uiSampleRate = 0;
    m_uiChannels = 0;
    m_uiFrames = 0;
    m_bFloatSamples = false;
    m_kFloatScratch.clear();
}

std::uint32_t SoundFileReader::ReadFrames(std::int16_t* samples, std::uint32_t frames) {
    if (!m_pkFile || frames == 0) return 0;
    if (m_bFloatSamples) {
        // The size depends on the channel count alone, so after the first read this changes
        // nothing until Close clears it.
        m_kFloatScratch.resize(std::size_t{kFloatPieceFrames} * m_uiChannels);
        std::uint32_t done = 0;
        while (done < frames) {
            // A request for 10000 frames is read as 4096, 4096 and 1808.
            const std::uint32_t want = std::min(frames - done, kFloatPieceFrames);
            const sf_count_t got = sf_readf_float(m_pkFile, m_kFloatScratch.data(), want);
            if (got <= 0) break;
            const std::size_t count = static_cast<std::size_t>(got) * m_uiChannels;
            std::transform(m_kFloatScratch.data(), m_kFloatScratch.data() + count,
                           samples + std::size_t{done} * m_uiChannels, FloatToPcm16);
            done += static_cast<std::uint32_t>(got);
            // A short piece means the end or a decode error, so no further read is tried.
            if (static_cast<std::uint32_t>(got) < want) break;
        }
        return done;
    }
    const sf_count_t read = sf_readf_short(m_pkFile, samples, static_cast<sf_count_t>(frames));
    return read > 0 ? static_cast<std::uint32_t>(read) : 0;
}

bool SoundFileReader::Rewind() { return m_pkFile && sf_seek(m_pkFile, 0, SEEK_SET) == 0; }

}  // namespace platform
