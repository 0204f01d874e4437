/*
 * Checks the reader that turns sound files into 16-bit samples, using WAV files written on the
 * spot. One helper builds floating-point files byte by byte, so that scaling, clipping and long
 * reads can be compared with exact values. Other tests try the limits on rate and channels, and
 * paths that hold no regular file. Opening such paths happens in a child process, so a blocked
 * open cannot hang the run.
 */
#include "platform/audio/SoundFileReader.h"

#include "tests/support/ChildProcess.h"
#include "tests/support/SoundFileWriter.h"
#include "tests/support/TempDirectory.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <filesystem>
#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace {

using platform::AudioResult;
using platform::SoundFileReader;

// Writes the lowest byte first whatever the machine's own order: 22050 is 0x5622 and with size 2
// gives 22 56. Bits above the size are dropped.
void PutLittleEndian(std::vector<unsigned char>& bytes, std::uint64_t value, int size) {
    for (int i = 0; i < size; ++i) bytes.push_back(static_cast<unsigned char>(value >> (8 * i)));
}

// Copies exactly four characters and no terminator, so the tag must not be shorter.
void PutTag(std::vector<unsigned char>& bytes, const char* tag) { bytes.insert(bytes.end(), tag, tag + 4); }

// A mono WAV of IEEE floating-point samples, 4 or 8 bytes each.
bool WriteFloatWav(const std::string& path, std::uint32_t rate, int bytesPerSample, const std::vector<double>& samples) {
    // The samples are encoded first because the headers need their size in bytes.
    std::vector<unsigned char> data;
    for (double sample : samples) {
        if (bytesPerSample == 4) {
            const auto single = static_cast<float>(sample);
            std::uint32_t bits = 0;
            // Copying the bytes gets at the float's bit pattern without breaking the aliasing
            // rules.
            std::memcpy(&bits, &single, sizeof(bits));
            PutLittleEndian(data, bits, 4);
        } else {
            std::uint64_t bits = 0;
            std::memcpy(&bits, &sample, sizeof(bits));
            PutLittleEndian(data, bits, 8);
        }
    }
    std::vector<unsigned char> file;
    PutTag(file, "RIFF");
    // Counts what follows this field: "WAVE" 4, format chunk 8 + 18, fact chunk 8 + 4 and data
    // header 8, which is 50 bytes plus the samples. Twelve 4-byte samples make 48 bytes, so 98 is
    // written and the file is 106 long.
    PutLittleEndian(file, 4 + 8 + 18 + 8 + 4 + 8 + data.size(), 4);
    PutTag(file, "WAVE");
    PutTag(file, "fmt ");
    // 16 bytes of basic fields and the 2-byte size of an extension, written as 0 below.
    PutLittleEndian(file, 18, 4);
    PutLittleEndian(file, 3, 2);  // IEEE float
    PutLittleEndian(file, 1, 2);
    PutLittleEndian(file, rate, 4);
    // Bytes per second: 22050 frames of 4 bytes give 88200. With one channel a frame is a single
    // sample.
    PutLittleEndian(file, std::uint64_t{rate} * static_cast<std::uint64_t>(bytesPerSample), 4);
    PutLittleEndian(file, static_cast<std::uint64_t>(bytesPerSample), 2);
    PutLittleEndian(file, static_cast<std::uint64_t>(bytesPerSample) * 8, 2);
    PutLittleEndian(file, 0, 2);
    PutTag(file, "fact");
    PutLittleEndian(file, 4, 4);
    // The number of frames, equal to the number of samples because the file is mono.
    PutLittleEndian(file, samples.size(), 4);
    PutTag(file, "data");
    PutLittleEndian(file, data.size(), 4);
    file.insert(file.end(), data.begin(), data.end());
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
    return static_cast<bool>(out);
}

TEST(SoundFileReader, ScalesFloatingPointSamplesToFullScaleAndClipsLouderOnes) {
    struct Case {
        double sample;
        std::int16_t expected;
    };
    // Samples are multiplied by 32767, rounded and then clipped: 0.5 gives 16383.5 and becomes
    // 16384, -0.25 gives -8191.75 and becomes -8192. So -1.0 ends at -32767, and -32768 is reached
    // only by louder samples. NaN has no place on the scale and becomes silence.
    const Case cases[] = {
        {0.0, 0},
        {-0.0, 0},
        {0.5, 16384},
        {-0.25, -8192},
        {1.0, 32767},
        {-1.0, -32767},
        {1.5, 32767},
        {-3.0, -32768},
        {1e30, 32767},
        {std::numeric_limits<double>::infinity(), 32767},
        {-std::numeric_limits<double>::infinity(), -32768},
        {std::numeric_limits<double>::quiet_NaN(), 0},
    };
    std::vector<double> samples;
    for (const Case& c : cases) samples.push_back(c.sample);

    test_support::TempDirectory temp;
    for (int bytesPerSample : {4, 8}) {
        const std::string path = temp / ("float" + std::to_string(bytesPerSample) + ".wav");
        ASSERT_TRUE(WriteFloatWav(path, 22050, bytesPerSample, samples));
        SoundFileReader reader;
        ASSERT_EQ(reader.Open(path), AudioResult::Ok) << bytesPerSample;
        ASSERT_EQ(reader.FrameCount(), samples.size());
        // The extra slot holds 123 as a marker.
        std::vector<std::int16_t> read(samples.size() + 1, 123);
        // Asked for one frame more than there are: the reader stops at the end.
        ASSERT_EQ(reader.ReadFrames(read.data(), static_cast<std::uint32_t>(read.size())), samples.size());
        for (std::size_t i = 0; i < samples.size(); ++i) {
            EXPECT_EQ(read[i], cases[i].expected) << "sample " << cases[i].sample << ", " << bytesPerSample << " bytes";
        }
        // The marker is intact, so nothing was written past the last frame.
        EXPECT_EQ(read.back(), 123);
    }
}

TEST(SoundFileReader, ReadsLongFloatingPointFilesWholeInOneCall) {
    // Longer than any piece the reader might decode at once, and not a multiple of it.
    const std::size_t frames = 3 * 4096 + 77;
    std::vector<double> samples(frames);
    // A ramp from -1 to 1 in steps of 1/128, which a float holds exactly. It repeats every 257
    // frames; 4096 is no multiple of that, so a block of that size lost or read twice would shift
    // the values and show.
    for (std::size_t i = 0; i < frames; ++i) samples[i] = static_cast<double>(static_cast<int>(i % 257) - 128) / 128.0;

    test_support::TempDirectory temp;
    const std::string path = temp / "long.wav";
    ASSERT_TRUE(WriteFloatWav(path, 8000, 4, samples));
    SoundFileReader reader;
    ASSERT_EQ(reader.Open(path), AudioResult::Ok);
    std::vector<std::int16_t> read(frames);
    ASSERT_EQ(reader.ReadFrames(read.data(), static_cast<std::uint32_t>(frames)), frames);
    for (std::size_t i = 0; i < frames; ++i) {
        ASSERT_EQ(read[i], static_cast<std::int16_t>(std::lrint(samples[i] * 32767.0))) << "frame " << i;
    }
    // The file has been read to its end, so this also shows that reading can start again from
    // there.
    ASSERT_TRUE(reader.Rewind());
    std::int16_t first = 0;
    ASSERT_EQ(reader.ReadFrames(&first, 1), 1u);
    EXPECT_EQ(first, -32767);
}

// What Open gives in a child that an alarm ends if the open waits; nothing when it did not
// end by itself.
std::optional<AudioResult> OpenInChild(const std::string& path) {
    // The result travels as an exit code, of which the parent sees only the low eight bits, so the
    // enum's values have to fit in 0 to 255.
    const std::optional<int> exitCode = test_support::ExitCodeInChild(5, [&] {
        SoundFileReader reader;
        return static_cast<int>(reader.Open(path));
    });
    if (!exitCode) return std::nullopt;
    return static_cast<AudioResult>(*exitCode);
}

TEST(SoundFileReader, RefusesHeadersClaimingARateOrChannelCountNoSoundHas) {
    test_support::TempDirectory temp;
    struct Case {
        std::uint32_t rate;
        std::uint32_t channels;
        AudioResult result;
    };
    // Pairs on either side of each limit: 1000 to 384000 Hz are accepted with both ends included,
    // and up to 8 channels.
    const Case cases[] = {
        {999, 1, AudioResult::FileUnreadable}, {1000, 1, AudioResult::Ok},
        {384000, 1, AudioResult::Ok},          {384001, 1, AudioResult::FileUnreadable},
        {8000, 8, AudioResult::Ok},            {8000, 9, AudioResult::FileUnreadable},
    };
    for (const Case& c : cases) {
        const std::string path = temp / (std::to_string(c.rate) + "_" + std::to_string(c.channels) + ".wav");
        ASSERT_TRUE(test_support::WriteWav(path, c.rate, c.channels, test_support::MakeTone(c.rate, c.channels, 100, 100.0f)));
        SoundFileReader reader;
        EXPECT_EQ(reader.Open(path), c.result) << c.rate << " Hz, " << c.channels << " channels";
        const bool opened = c.result == AudioResult::Ok;
        // After a refusal the reader reports 0 and not the figures from the header.
        EXPECT_EQ(reader.SampleRate(), opened ? c.rate : 0u) << c.rate << " Hz, " << c.channels << " channels";
        EXPECT_EQ(reader.ChannelCount(), opened ? c.channels : 0u) << c.rate << " Hz, " << c.channels << " channels";
    }
}

// Opening a named pipe for reading waits for a writer, for ever when none comes.
TEST(SoundFileReader, NoFileAtThePathIsReportedAtOnce) {
    test_support::TempDirectory temp;
    std::filesystem::create_directories(temp.Path() / "folder.wav");
    // Nobody opens this pipe for writing, so a plain open for reading would wait.
    ASSERT_EQ(mkfifo((temp / "pipe.wav").c_str(), 0644), 0);
    for (const char* name : {"missing.wav", "folder.wav", "pipe.wav"}) {
        // An open that waits gives an empty optional, which differs from FileNotFound, so the test
        // fails and does not hang.
        EXPECT_EQ(OpenInChild(temp / name), AudioResult::FileNotFound) << name;
    }
}

}  // namespace
