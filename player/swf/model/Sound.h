#pragma once
// Sounds as the movie stores them: event sounds (DefineSound) with the way a frame or a
// button starts them (SoundInfo), and stream sounds (SoundStreamHead with one
// SoundStreamBlock per frame) that play along a timeline. The data stays encoded; the
// sound layer (player/swf/sound) decodes it when it is played.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace lumadex::swf {

// The codec of a sound, as the format numbers it.
enum class SoundFormat : uint8_t {
  kPcmNative = 0,        // uncompressed, in the byte order of the authoring machine (little-endian)
  kAdpcm = 1,
  kMp3 = 2,
  kPcmLittle = 3,        // uncompressed, little-endian
  kNellymoser16k = 4,
  kNellymoser8k = 5,
  kNellymoser = 6,
  kSpeex = 11,
};

// Codec, rate and sample layout of a sound or a stream.
struct SoundFormatInfo {
  SoundFormat format = SoundFormat::kPcmLittle;
  uint8_t rateCode = 3;  // 0: 5.5 kHz, 1: 11 kHz, 2: 22 kHz, 3: 44 kHz
  bool is16Bit = true;
  bool stereo = false;

  // The nominal sampling rate in Hz; 5.5 kHz is exactly an eighth of 44.1 kHz. The
  // Nellymoser variants with a fixed rate say so through the format.
  double Rate() const {
    if (format == SoundFormat::kNellymoser8k) return 8000;
    if (format == SoundFormat::kNellymoser16k || format == SoundFormat::kSpeex) return 16000;
    static constexpr double kRates[4] = {5512.5, 11025, 22050, 44100};
    return kRates[rateCode & 3];
  }
  int Channels() const { return stereo ? 2 : 1; }
};

// The name of a codec for messages ("MP3", "ADPCM", ...).
const char* SoundFormatName(SoundFormat f);
// Whether the player can decode the codec.
bool SoundFormatSupported(SoundFormat f);

// One point of a volume envelope: at `pos44` (a position in the sound counted in samples
// at 44.1 kHz) the left and right levels are `left` / `right` (0 silent, 32768 full).
struct SoundEnvelopePoint {
  uint32_t pos44 = 0;
  uint16_t left = 32768, right = 32768;
};

// How a sound is started (StartSound, StartSound2, button sounds).
struct SoundInfo {
  bool stop = false;        // stops every instance of the sound instead of starting one
  bool noMultiple = false;  // does not start when the sound is already playing
  bool hasIn = false, hasOut = false;
  uint32_t inPoint = 0, outPoint = 0;   // samples at 44.1 kHz from the sound's start
  uint16_t loops = 1;                   // times the sound plays (0 in the file means once)
  std::vector<SoundEnvelopePoint> envelope;
};

// A StartSound / StartSound2 control tag.
struct SoundStart {
  uint16_t soundId = 0;     // StartSound; 0 with StartSound2
  std::string className;    // StartSound2 (ActionScript 3 classes: not played)
  SoundInfo info;
};

// SoundStreamHead / SoundStreamHead2 of a timeline.
struct StreamHead {
  bool present = false;
  SoundFormatInfo playback;         // the rate the author asked players to play at
  SoundFormatInfo stream;           // what the blocks hold
  uint16_t samplesPerBlock = 0;     // average samples per frame
  int16_t latencySeek = 0;          // MP3: samples to skip at the start
};

using StreamBlock = std::shared_ptr<const std::vector<uint8_t>>;

// What scripts set for the sounds of a clip, or of the whole movie, through the Sound
// class: a volume and how much of each input channel reaches each output channel, in
// percent. Flash keeps them as 32-bit integers whatever a script gives; the mixer limits
// what it makes of them.
struct SoundControl {
  int32_t volume = 100;
  int32_t ll = 100, lr = 0, rl = 0, rr = 100;   // left to left, left to right, ...
  bool IsIdentity() const { return volume == 100 && ll == 100 && lr == 0 && rl == 0 && rr == 100; }
};

}  // namespace lumadex::swf
