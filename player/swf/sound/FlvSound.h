#pragma once
// The sound of an FLV file that NetStream plays. Its audio tags are decoded (PCM, ADPCM,
// MP3; Nellymoser and Speex stay silent) and queued on one mixer stream whose clock starts
// with the file's clock at the first tag: each tag is placed at its own time on it, so
// that sound and pictures keep together. A gap between tags becomes silence, the part of
// a tag before the clock (playback fell behind) is skipped, and when the queue runs far
// from the file's clock (a long gap, a stall) the stream starts again at the tag at hand.
// Pause holds the stream where it is; a seek or a close drops what is queued. What is
// queued stays within the mixer's bound for streams.
#include <cstdint>
#include <memory>

#include "player/swf/sound/Mixer.h"
#include "player/swf/video/FlvAudio.h"

namespace lumadex::swf {

class MovieSound;
class Mp3Decoder;

class FlvSound final : public video::FlvAudioSink {
 public:
  // `sound` must outlive this; nothing plays while it is disabled.
  explicit FlvSound(MovieSound& sound);
  ~FlvSound() override;
  FlvSound(const FlvSound&) = delete;
  FlvSound& operator=(const FlvSound&) = delete;

  void Audio(const video::FlvAudioFormat& format, const uint8_t* data, size_t size, uint32_t timeMs,
             double nowMs) override;
  void Flush() override;
  void SetPaused(bool paused) override;
  void Finished() override;

  // The mixer owner whose transform the sound takes (MovieSound::Own; 0: only the
  // movie's): the clip the stream's pictures are shown in.
  void SetOwner(uint64_t owner);

  // The mixer stream playing now (0: none), for tests and diagnostics.
  VoiceId Voice() const { return voice_; }

 private:
  bool Start(const video::FlvAudioFormat& format, double nowMs);
  void Stop();
  // Where the next queued sample will be heard, on the stream's clock (44.1 kHz).
  uint64_t NextPosition44() const;
  void QueueSilence(uint64_t samples44);

  MovieSound& sound_;
  VoiceId voice_ = 0;
  uint64_t owner_ = 0;
  video::FlvAudioFormat format_;
  double rate_ = 0;           // the stream's sampling rate
  int channels_ = 1;
  double baseMs_ = 0;         // the file's time where the stream's clock starts
  bool paused_ = false;
  bool ending_ = false;       // the file has no more sound: what is queued plays out
  std::unique_ptr<Mp3Decoder> mp3_;
};

}  // namespace lumadex::swf
