#pragma once
// Sound decoders: uncompressed PCM (8 and 16 bits), the format's ADPCM (2 to 5 bits per
// sample) and MP3 (through libmpg123). Nellymoser and Speex are not decoded: those sounds
// stay silent. Decoders never read outside their input; damaged data decodes to what can
// be read of it.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "player/swf/model/Sound.h"
#include "player/swf/sound/Pcm.h"

namespace lumadex::swf {

class Mp3Decoder;

// A whole event sound (DefineSound's data, `sampleCount` frames as declared). Returns
// false when the codec is not supported or nothing could be decoded.
bool DecodeSound(const SoundFormatInfo& format, uint32_t sampleCount, const uint8_t* data, size_t size,
                 Pcm& out);

// An MP3 file (what Sound.loadSound reads): every frame it holds, tags skipped. False
// when no frame could be decoded.
bool DecodeMp3File(const uint8_t* data, size_t size, Pcm& out);

// Uncompressed samples appended to `out` (its channels must match `format`).
void DecodePcm(const SoundFormatInfo& format, const uint8_t* data, size_t size, size_t maxFrames, Pcm& out);
// ADPCM packets appended to `out`; at most `maxFrames` frames.
void DecodeAdpcm(int channels, const uint8_t* data, size_t size, size_t maxFrames, Pcm& out);

// The blocks of one stream sound, decoded in order. MP3 keeps its decoder between blocks
// (a frame may use bits of the block before).
class StreamDecoder {
 public:
  explicit StreamDecoder(const SoundFormatInfo& format);
  ~StreamDecoder();
  StreamDecoder(const StreamDecoder&) = delete;
  StreamDecoder& operator=(const StreamDecoder&) = delete;

  bool Supported() const;
  // Decodes one SoundStreamBlock's data, appending to `out` (out.rate and out.channels are
  // set from the stream). `first`: the block is where playback starts, so an MP3 block's
  // seek samples are skipped.
  void Decode(const uint8_t* data, size_t size, bool first, Pcm& out);

 private:
  SoundFormatInfo format_;
  std::unique_ptr<Mp3Decoder> mp3_;
};

}  // namespace lumadex::swf
