// The writer's sound tags, and encoders of sound data for test movies.
#include <algorithm>
#include <cstdlib>

#include "player/swf/format/TagCode.h"
#include "player/swfwriter/SwfWriter.h"

namespace lumadex::swfwriter {

namespace {

using swf::TagCode;

constexpr uint16_t T(TagCode c) { return static_cast<uint16_t>(c); }

// Fills exactly one byte (4 + 2 + 1 + 1 bits). rateCode is the two-bit code, not a rate in Hz.
void WriteFormat(Bytes& b, const swf::SoundFormatInfo& f) {
  b.UB(4, static_cast<uint32_t>(f.format));
  b.UB(2, f.rateCode);
  b.UB(1, f.is16Bit);
  b.UB(1, f.stereo);
}

// The flag byte comes first and tells the reader which optional fields follow, so each flag must
// agree with the test that writes its field. A loop count of 1 is the default and is left out.
void WriteSoundInfo(Bytes& b, const swf::SoundInfo& s) {
  bool loops = s.loops != 1;
  b.UB(2, 0);
  b.UB(1, s.stop);
  b.UB(1, s.noMultiple);
  b.UB(1, !s.envelope.empty());
  b.UB(1, loops);
  b.UB(1, s.hasOut);
  b.UB(1, s.hasIn);
  if (s.hasIn) b.U32(s.inPoint);
  if (s.hasOut) b.U32(s.outPoint);
  if (loops) b.U16(s.loops);
  if (!s.envelope.empty()) {
    b.U8(static_cast<uint32_t>(s.envelope.size()));
    for (const auto& p : s.envelope) {
      b.U32(p.pos44);
      b.U16(p.left);
      b.U16(p.right);
    }
  }
}

// The IMA step sizes and index moves, as the decoder uses them.
constexpr int16_t kSteps[89] = {
    7,     8,     9,     10,    11,    12,    13,    14,    16,    17,    19,    21,    23,    25,    28,
    31,    34,    37,    41,    45,    50,    55,    60,    66,    73,    80,    88,    97,    107,   118,
    130,   143,   157,   173,   190,   209,   230,   253,   279,   307,   337,   371,   408,   449,   494,
    544,   598,   658,   724,   796,   876,   963,   1060,  1166,  1282,  1411,  1552,  1707,  1878,  2066,
    2272,  2499,  2749,  3024,  3327,  3660,  4026,  4428,  4871,  5358,  5894,  6484,  7132,  7845,  8630,
    9493,  10442, 11487, 12635, 13899, 15289, 16818, 18500, 20350, 22385, 24623, 27086, 29794, 32767};
// The row is bits - 2 and the column is the code without its sign bit. Shorter rows are padded
// with zeros that are not reached: a 2-bit code has only columns 0 and 1.
constexpr int8_t kMoves[4][16] = {{-1, 2},
                                  {-1, -1, 2, 4},
                                  {-1, -1, -1, -1, 2, 4, 6, 8},
                                  {-1, -1, -1, -1, -1, -1, -1, -1, 1, 2, 4, 6, 8, 10, 13, 16}};

}  // namespace

uint16_t MovieWriter::DefineSound(const swf::SoundFormatInfo& f, uint32_t sampleCount, const std::vector<uint8_t>& data) {
  uint16_t id = NextId();
  Bytes b;
  b.U16(id);
  WriteFormat(b, f);
  b.U32(sampleCount);
  b.Raw(data);
  Tag(T(TagCode::kDefineSound), b.Data());
  return id;
}

void MovieWriter::StartSound(uint16_t soundId, const swf::SoundInfo& info) {
  Bytes b;
  b.U16(soundId);
  WriteSoundInfo(b, info);
  Tag(T(TagCode::kStartSound), b.Data());
}

// The first byte describes playback and the second the stream itself; both get the same rate, size
// and channels. v2 changes only the tag code.
void MovieWriter::SoundStreamHead(const swf::SoundFormatInfo& f, uint16_t samplesPerBlock, int16_t latencySeek, bool v2) {
  Bytes b;
  b.UB(4, 0);
  b.UB(2, f.rateCode);
  b.UB(1, f.is16Bit);
  b.UB(1, f.stereo);
  WriteFormat(b, f);
  b.U16(samplesPerBlock);
  if (f.format == swf::SoundFormat::kMp3) b.U16(static_cast<uint16_t>(latencySeek));
  Tag(T(v2 ? TagCode::kSoundStreamHead2 : TagCode::kSoundStreamHead), b.Data());
}

void MovieWriter::SoundStreamBlock(const std::vector<uint8_t>& data) { Tag(T(TagCode::kSoundStreamBlock), data); }

// The tag has four fixed slots: missing ones are written as id 0, and entries past the fourth are
// ignored. An id of 0 has no sound info after it.
void MovieWriter::DefineButtonSound(uint16_t buttonId, const std::vector<std::pair<uint16_t, swf::SoundInfo>>& sounds) {
  Bytes b;
  b.U16(buttonId);
  for (size_t i = 0; i < 4; ++i) {
    uint16_t id = i < sounds.size() ? sounds[i].first : 0;
    b.U16(id);
    if (id) WriteSoundInfo(b, sounds[i].second);
  }
  Tag(T(TagCode::kDefineButtonSound), b.Data());
}

// Low byte first whatever the host's byte order: -2 becomes fe ff.
std::vector<uint8_t> PcmBytes(const std::vector<int16_t>& samples) {
  std::vector<uint8_t> out;
  out.reserve(samples.size() * 2);
  for (int16_t s : samples) {
    out.push_back(static_cast<uint8_t>(s & 0xff));
    out.push_back(static_cast<uint8_t>((static_cast<uint16_t>(s) >> 8) & 0xff));
  }
  return out;
}

// Takes interleaved samples for one or two channels and codes of 2 to 5 bits; samples that do not
// fill a last frame are dropped.
std::vector<uint8_t> EncodeAdpcm(const std::vector<int16_t>& samples, int channels, int bits) {
  Bytes b;
  b.UB(2, static_cast<uint32_t>(bits - 2));
  const size_t frames = samples.size() / static_cast<size_t>(channels);
  const uint32_t sign = 1u << (bits - 1), top = 1u << (bits - 2);
  int pred[2] = {0, 0}, index[2] = {0, 0};
  for (size_t i = 0; i < frames; ++i) {
    const bool packetStart = i % 4096 == 0;
    for (int c = 0; c < channels; ++c) {
      int target = samples[i * static_cast<size_t>(channels) + static_cast<size_t>(c)];
      // Each packet of 4096 frames opens with the sample itself and the current step index, so
      // coding errors do not carry into the next packet. This frame gets no code.
      if (packetStart) {
        pred[c] = target;
        b.SB(16, target);
        b.UB(6, static_cast<uint32_t>(index[c]));
        continue;
      }
      // Choose the code greedily, then follow the decoder exactly so that both agree.
      int diff = target - pred[c];
      uint32_t code = diff < 0 ? sign : 0;
      int mag = std::abs(diff);
      int step = kSteps[index[c]];
      // With 4 bits, step 7 and a difference of 10: 10 >= 7 sets 4 and leaves 3, 3 >= 3 sets 2 and
      // leaves 0, so the code is 6. The second loop rebuilds 7 + 3 = 10, and the index moves up by
      // 6.
      for (uint32_t k = top; k; k >>= 1) {
        if (mag >= step) {
          code |= k;
          mag -= step;
        }
        step >>= 1;
      }
      step = kSteps[index[c]];
      int vp = 0;
      for (uint32_t k = top; k; k >>= 1) {
        if (code & k) vp += step;
        step >>= 1;
      }
      vp += step;
      pred[c] = std::clamp(code & sign ? pred[c] - vp : pred[c] + vp, -32768, 32767);
      index[c] = std::clamp(index[c] + kMoves[bits - 2][code & (sign - 1)], 0, 88);
      b.UB(static_cast<unsigned>(bits), code);
    }
  }
  return b.Data();
}

// Walks from header to header by the computed frame size, and moves on one byte at a time where no
// usable header stands. A frame cut short by the end of the data ends the walk and is not
// returned.
std::vector<Mp3Frame> ParseMp3Frames(const std::vector<uint8_t>& d) {
  static constexpr int kBitrates1[16] = {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 0};
  static constexpr int kBitrates2[16] = {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160, 0};
  static constexpr int kRates[3][3] = {{44100, 48000, 32000}, {22050, 24000, 16000}, {11025, 12000, 8000}};
  std::vector<Mp3Frame> out;
  size_t i = 0;
  while (i + 4 <= d.size()) {
    if (d[i] != 0xff || (d[i + 1] & 0xe0) != 0xe0) {
      ++i;
      continue;
    }
    int version = (d[i + 1] >> 3) & 3;   // 3 MPEG-1, 2 MPEG-2, 0 MPEG-2.5
    int layer = (d[i + 1] >> 1) & 3;     // 1: Layer III
    int br = d[i + 2] >> 4, sr = (d[i + 2] >> 2) & 3, pad = (d[i + 2] >> 1) & 1;
    if (version == 1 || layer != 1 || br == 0 || br == 15 || sr == 3) {
      ++i;
      continue;
    }
    bool mpeg1 = version == 3;
    int rate = kRates[mpeg1 ? 0 : version == 2 ? 1 : 2][sr];
    int kbps = (mpeg1 ? kBitrates1 : kBitrates2)[br];
    // At MPEG-1, 128 kbps and 44100 Hz this is 144 * 128000 / 44100 = 417 bytes, or 418 with
    // padding. The division must round down before the padding is added.
    size_t size = static_cast<size_t>((mpeg1 ? 144 : 72) * kbps * 1000 / rate + pad);
    if (i + size > d.size()) break;
    out.push_back({i, size, mpeg1 ? 1152 : 576, rate, (d[i + 3] >> 6) != 3});
    i += size;
  }
  return out;
}

// Only whole frames are copied, so tags between them stay out of the sound.
std::vector<uint8_t> Mp3SoundData(const std::vector<uint8_t>& mp3, int16_t seekSamples) {
  Bytes b;
  b.U16(static_cast<uint16_t>(seekSamples));
  for (const auto& f : ParseMp3Frames(mp3))
    b.Raw(std::vector<uint8_t>(mp3.begin() + static_cast<std::ptrdiff_t>(f.offset),
                               mp3.begin() + static_cast<std::ptrdiff_t>(f.offset + f.size)));
  return b.Data();
}

// Makes one block per movie frame, with enough MP3 frames to bring the running total up to the
// movie's time. At 44100 Hz and 24 fps the targets are 1837, 3675 and 5512 samples, so the first
// blocks take 2, 2 and 1 MP3 frames.
std::vector<std::vector<uint8_t>> Mp3StreamBlocks(const std::vector<uint8_t>& mp3, double frameRate) {
  std::vector<std::vector<uint8_t>> blocks;
  auto frames = ParseMp3Frames(mp3);
  if (frames.empty() || !(frameRate > 0)) return blocks;
  const double perMovieFrame = frames.front().rate / frameRate;
  size_t next = 0;
  long long done = 0;  // samples put into blocks so far
  for (int movieFrame = 1; next < frames.size(); ++movieFrame) {
    const long long want = static_cast<long long>(movieFrame * perMovieFrame);
    Bytes payload;
    int count = 0;
    // When earlier blocks already cover the target, a block with count 0 still goes out, so block
    // n stays with movie frame n.
    while (next < frames.size() && done < want) {
      const auto& f = frames[next++];
      payload.Raw(std::vector<uint8_t>(mp3.begin() + static_cast<std::ptrdiff_t>(f.offset),
                                       mp3.begin() + static_cast<std::ptrdiff_t>(f.offset + f.size)));
      count += f.samples;
      done += f.samples;
    }
    Bytes b;
    b.U16(static_cast<uint32_t>(count));
    b.U16(0);
    b.Raw(payload.Data());
    blocks.push_back(b.Data());
  }
  return blocks;
}

}  // namespace lumadex::swfwriter
