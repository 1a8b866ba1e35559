/*
 * Turns encoded sound into interleaved 16-bit samples in a Pcm. DecodeSound and DecodeMp3File
 * clear the output and take a whole sound at once, while StreamDecoder appends block after block.
 * Both DecodeSound and StreamDecoder hand PCM and ADPCM to the same two functions, which append
 * and keep nothing between calls. MP3 alone carries state from block to block, in the decoder that
 * StreamDecoder owns, so its blocks must come in order.
 */
#include "player/swf/sound/Decode.h"

#include <algorithm>

#include "player/swf/sound/Mp3.h"

namespace lumadex::swf {

namespace {

// The IMA step sizes.
constexpr int16_t kSteps[89] = {
    7,     8,     9,     10,    11,    12,    13,    14,    16,    17,    19,    21,    23,    25,    28,
    31,    34,    37,    41,    45,    50,    55,    60,    66,    73,    80,    88,    97,    107,   118,
    130,   143,   157,   173,   190,   209,   230,   253,   279,   307,   337,   371,   408,   449,   494,
    544,   598,   658,   724,   796,   876,   963,   1060,  1166,  1282,  1411,  1552,  1707,  1878,  2066,
    2272,  2499,  2749,  3024,  3327,  3660,  4026,  4428,  4871,  5358,  5894,  6484,  7132,  7845,  8630,
    9493,  10442, 11487, 12635, 13899, 15289, 16818, 18500, 20350, 22385, 24623, 27086, 29794, 32767};

// How the step index moves after a code, by code size (2..5 bits) and the code's magnitude.
constexpr int8_t kIndex2[] = {-1, 2};
constexpr int8_t kIndex3[] = {-1, -1, 2, 4};
constexpr int8_t kIndex4[] = {-1, -1, -1, -1, 2, 4, 6, 8};
constexpr int8_t kIndex5[] = {-1, -1, -1, -1, -1, -1, -1, -1, 1, 2, 4, 6, 8, 10, 13, 16};
// Found by code size minus 2. Each table has one entry per magnitude, half as many as there are
// codes, since the sign bit does not affect the step index.
constexpr const int8_t* kIndexTables[4] = {kIndex2, kIndex3, kIndex4, kIndex5};

// Samples per channel in one ADPCM packet: the packet's first sample plus 4095 codes.
constexpr int kAdpcmPacket = 4096;

// MSB-first bits over a byte range, counting what is left.
class Bits {
 public:
  Bits(const uint8_t* p, size_t n) : p_(p), left_(static_cast<uint64_t>(n) * 8) {}
  uint64_t Left() const { return left_; }
  // When the data runs out, the missing low bits are zeros: reading 6 bits with only 11 left gives
  // 110000, which is 48.
  uint32_t Read(unsigned n) {
    uint32_t v = 0;
    for (unsigned i = 0; i < n; ++i) {
      if (left_ == 0) return v << (n - i);
      v = (v << 1) | ((p_[pos_ >> 3] >> (7 - (pos_ & 7))) & 1u);
      ++pos_;
      --left_;
    }
    return v;
  }

 private:
  const uint8_t* p_;
  uint64_t pos_ = 0, left_;
};

}  // namespace

void DecodePcm(const SoundFormatInfo& f, const uint8_t* data, size_t size, size_t maxFrames, Pcm& out) {
  const size_t bytesPerSample = f.is16Bit ? 2 : 1;
  const size_t ch = static_cast<size_t>(f.Channels());
  // An incomplete last frame is dropped: 7 bytes of 16-bit stereo hold one frame of 4 bytes.
  size_t frames = std::min(size / (bytesPerSample * ch), maxFrames);
  size_t at = out.samples.size();
  out.samples.resize(at + frames * ch);
  int16_t* o = out.samples.data() + at;
  for (size_t i = 0; i < frames * ch; ++i) {
    if (f.is16Bit) {
      // The low byte comes first whatever the host's byte order, for the native format too.
      o[i] = static_cast<int16_t>(data[2 * i] | (data[2 * i + 1] << 8));
    } else {
      // 0 becomes -32768, 128 becomes 0 and 255 becomes 32512.
      o[i] = static_cast<int16_t>((data[i] - 128) * 256);  // 8-bit samples are unsigned
    }
  }
}

void DecodeAdpcm(int channels, const uint8_t* data, size_t size, size_t maxFrames, Pcm& out) {
  // The predictor arrays below have room for two channels.
  if (channels < 1 || channels > 2) return;
  Bits b(data, size);
  // The code size stands once at the head of the data, not in each packet, so a call must begin
  // where the data begins.
  const unsigned bits = b.Read(2) + 2;
  const int8_t* table = kIndexTables[bits - 2];
  const uint32_t sign = 1u << (bits - 1);
  const uint32_t top = 1u << (bits - 2);
  // Each channel's packet header has a 16-bit first sample and a 6-bit step index.
  const uint64_t headerBits = 22u * static_cast<unsigned>(channels);
  const uint64_t codeBits = static_cast<uint64_t>(bits) * static_cast<unsigned>(channels);
  int sample[2] = {0, 0}, index[2] = {0, 0};
  size_t frames = 0;
  // Sample and index are set afresh by each packet header, so an error does not spread past its
  // packet. Leftover bits too few for a header end the loop.
  while (b.Left() >= headerBits && frames < maxFrames) {
    for (int c = 0; c < channels; ++c) {
      sample[c] = static_cast<int16_t>(b.Read(16));
      index[c] = std::min<int>(static_cast<int>(b.Read(6)), 88);
      out.samples.push_back(static_cast<int16_t>(sample[c]));
    }
    ++frames;
    // Codes for all channels must be there before any is read, so the output never ends in half a
    // frame.
    for (int n = 1; n < kAdpcmPacket && b.Left() >= codeBits && frames < maxFrames; ++n) {
      for (int c = 0; c < channels; ++c) {
        uint32_t code = b.Read(bits);
        int step = kSteps[index[c]];
        int diff = 0;
        // Each magnitude bit adds the step, halved from bit to bit. For a 4-bit code 5 at index 8
        // the step is 16, so the bits give 16 + 4 and the remainder below adds 2, making 22. Code
        // 13 has the sign bit too and gives -22. Either one moves the index by 4, to 12.
        for (uint32_t k = top; k; k >>= 1) {
          if (code & k) diff += step;
          step >>= 1;
        }
        // What is left of the step is added whatever the bits, so a code of 0 can still move the
        // sample.
        diff += step;
        // The clamped value is the base for the next code, so an overshoot is not carried on.
        sample[c] = std::clamp(code & sign ? sample[c] - diff : sample[c] + diff, -32768, 32767);
        index[c] = std::clamp(index[c] + table[code & (sign - 1)], 0, 88);
        out.samples.push_back(static_cast<int16_t>(sample[c]));
      }
      ++frames;
    }
  }
}

bool DecodeSound(const SoundFormatInfo& f, uint32_t sampleCount, const uint8_t* data, size_t size, Pcm& out) {
  out = Pcm{};
  out.rate = f.Rate();
  out.channels = f.Channels();
  // The declared count bounds what ADPCM and MP3 yield (their last packet or frame is
  // padded); a count of 0 or beyond the data means "whatever the data holds".
  const size_t limit = sampleCount ? std::min<size_t>(sampleCount, kMaxPcmFrames) : kMaxPcmFrames;
  switch (f.format) {
    case SoundFormat::kPcmNative:
    case SoundFormat::kPcmLittle:
      // The declared count is not applied here: the size of the data decides the length.
      DecodePcm(f, data, size, kMaxPcmFrames, out);
      break;
    case SoundFormat::kAdpcm:
      DecodeAdpcm(out.channels, data, size, limit, out);
      break;
    case SoundFormat::kMp3: {
      if (size < 2) return false;
      // The data starts with the number of samples the encoder put before the sound.
      int seek = static_cast<int16_t>(data[0] | (data[1] << 8));
      Mp3Decoder mp3;
      mp3.Feed(data + 2, size - 2, out);
      // A negative count skips nothing, and one beyond the decoded length removes everything, so
      // the function then returns false.
      size_t skip = std::min(static_cast<size_t>(std::max(seek, 0)), out.Frames());
      // MP3 output is taken as two samples per frame, here and in the other MP3 trims.
      out.samples.erase(out.samples.begin(), out.samples.begin() + static_cast<std::ptrdiff_t>(skip * 2));
      // Cut after the skip, so the declared count is measured from the start of the sound and not
      // from the samples put before it.
      if (sampleCount && out.Frames() > limit) out.samples.resize(limit * 2);
      break;
    }
    default:
      return false;
  }
  return out.Frames() > 0;
}

bool DecodeMp3File(const uint8_t* data, size_t size, Pcm& out) {
  out = Pcm{};
  Mp3Decoder mp3;
  // Unlike in DecodeSound, no sample count precedes the frames, so the bytes go in from the first
  // one.
  mp3.Feed(data, size, out);
  return out.Frames() > 0;
}

StreamDecoder::StreamDecoder(const SoundFormatInfo& f) : format_(f) {
  if (f.format == SoundFormat::kMp3) mp3_ = std::make_unique<Mp3Decoder>();
}

// Defined here because the header only declares Mp3Decoder, and unique_ptr needs the complete type
// to destroy it.
StreamDecoder::~StreamDecoder() = default;

bool StreamDecoder::Supported() const {
  return SoundFormatSupported(format_.format) && (format_.format != SoundFormat::kMp3 || (mp3_ && mp3_->Ok()));
}

void StreamDecoder::Decode(const uint8_t* data, size_t size, bool first, Pcm& out) {
  // A Pcm that already holds samples keeps its rate and channels. They must match this stream,
  // since the ADPCM call below takes its channel count from there.
  if (out.samples.empty()) {
    out.rate = format_.Rate();
    out.channels = format_.Channels();
  }
  switch (format_.format) {
    case SoundFormat::kPcmNative:
    case SoundFormat::kPcmLittle:
      DecodePcm(format_, data, size, kMaxPcmFrames, out);
      break;
    case SoundFormat::kAdpcm:
      DecodeAdpcm(out.channels, data, size, kMaxPcmFrames, out);
      break;
    case SoundFormat::kMp3: {
      // Each block: the samples it holds (U16), the samples to skip (S16), MP3 frames.
      if (!mp3_ || size < 4) return;
      int seek = static_cast<int16_t>(data[2] | (data[3] << 8));
      // Marks where this block's samples begin, so the skip cannot reach those of earlier blocks.
      size_t before = out.Frames();
      mp3_->Feed(data + 4, size - 4, out);
      // In later blocks the count is ignored, since cutting there would break the sound in the
      // middle.
      if (first && seek > 0) {
        size_t skip = std::min(static_cast<size_t>(seek), out.Frames() - before);
        auto at = out.samples.begin() + static_cast<std::ptrdiff_t>(before * 2);
        out.samples.erase(at, at + static_cast<std::ptrdiff_t>(skip * 2));
      }
      break;
    }
    default:
      break;
  }
}

}  // namespace lumadex::swf
