#pragma once
// Where the audio of an FLV file goes. Playback hands every audio tag to the sink in
// order, a little before the stream's clock reaches it (so that the sound can be queued
// before it is due), with its format as the tag header gives it; the sound engine
// implements the sink. Without one, a stream's audio is read and dropped.
#include <cstddef>
#include <cstdint>

namespace lumadex::swf::video {

struct FlvAudioFormat {
  uint8_t codec = 0;       // SWF sound format: 0/3 PCM, 1 ADPCM, 2 MP3, 4-6 Nellymoser, 11 Speex
  uint8_t rateCode = 0;    // 0 5.5 kHz, 1 11 kHz, 2 22 kHz, 3 44 kHz
  bool sixteenBit = false;
  bool stereo = false;
};

class FlvAudioSink {
 public:
  virtual ~FlvAudioSink() = default;
  // One tag's sound data (after its format byte), due at `timeMs` of the stream; the
  // stream's clock is at `nowMs` (earlier, or later when playback fell behind).
  virtual void Audio(const FlvAudioFormat& format, const uint8_t* data, size_t size, uint32_t timeMs,
                     double nowMs) = 0;
  // What was handed over is no longer wanted (a seek, a close): drop what is queued.
  virtual void Flush() = 0;
  // Playback paused or resumed.
  virtual void SetPaused(bool paused) = 0;
  // Playback reached the end of the file: no more sound comes, what was handed over plays
  // out.
  virtual void Finished() = 0;
};

}  // namespace lumadex::swf::video
