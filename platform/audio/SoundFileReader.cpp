#include "platform/audio/SoundFileReader.h"

#include <sndfile.h>

#include <string>

#include "platform/PlatformFileSystem.h"

namespace platform {
namespace {

// Rates outside these are no real sound's: the header is damaged.
constexpr int kLowestSampleRate = 1000;
constexpr int kHighestSampleRate = 384000;

bool IsSane(const SF_INFO& info) {
    return info.samplerate >= kLowestSampleRate && info.samplerate <= kHighestSampleRate && info.channels >= 1 &&
           info.channels <= static_cast<int>(SoundFileReader::kMaxChannels) && info.frames > 0 &&
           static_cast<std::uint64_t>(info.frames) <= SoundFileReader::kMaxFrames;
}

}  // namespace

SoundFileReader::~SoundFileReader() { Close(); }

AudioResult SoundFileReader::Open(std::string_view path) {
    Close();
    std::optional<std::string> realPath = ResolveExistingPath(path);
    if (!realPath || DirectoryExists(*realPath)) return AudioResult::FileNotFound;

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
    return AudioResult::Ok;
}

void SoundFileReader::Close() {
    if (m_pkFile) sf_close(m_pkFile);
    m_pkFile = nullptr;
    m_uiSampleRate = 0;
    m_uiChannels = 0;
    m_uiFrames = 0;
}

std::uint32_t SoundFileReader::ReadFrames(std::int16_t* samples, std::uint32_t frames) {
    if (!m_pkFile || frames == 0) return 0;
    const sf_count_t read = sf_readf_short(m_pkFile, samples, static_cast<sf_count_t>(frames));
    return read > 0 ? static_cast<std::uint32_t>(read) : 0;
}

bool SoundFileReader::Rewind() { return m_pkFile && sf_seek(m_pkFile, 0, SEEK_SET) == 0; }

}  // namespace platform
