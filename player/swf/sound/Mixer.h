#pragma once
// The mixer: every sound that plays, summed into 44.1 kHz stereo 16-bit samples.
//
// A voice plays either a decoded sound (an event sound: from an in point to an out point,
// a number of times, under a volume envelope) or a stream (samples queued as a timeline
// reaches its blocks). Sources at other rates are resampled (linear interpolation); each
// voice has a transform (volume and pan as the 2x2 matrix of Flash's sound transform),
// composed with the transform of its owner (the clip it belongs to) and the master
// transform. The sum saturates at the 16-bit range instead of wrapping around.
//
// Thread safety: every member locks the mixer, so the host's audio thread may call Mix()
// while the player's thread starts and stops voices. Nothing else in the engine is shared.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "player/swf/model/Sound.h"
#include "player/swf/sound/Pcm.h"

namespace lumadex::swf {

using VoiceId = uint32_t;  // 0: no voice

// How the left and right inputs reach the left and right outputs (1 = full level):
// outL = inL * ll + inR * rl, outR = inL * lr + inR * rr.
struct SoundTransform {
  float ll = 1, lr = 0, rl = 0, rr = 1;

  static SoundTransform Volume(float v) { return {v, 0, 0, v}; }
  // This transform after `inner`.
  SoundTransform operator*(const SoundTransform& in) const {
    return {ll * in.ll + rl * in.lr, lr * in.ll + rr * in.lr, ll * in.rl + rl * in.rr, lr * in.rl + rr * in.rr};
  }
  bool operator==(const SoundTransform&) const = default;
};

// How an event voice plays.
struct VoiceStart {
  std::shared_ptr<const Pcm> pcm;
  uint64_t inPoint44 = 0;                // first sample of every play, at 44.1 kHz
  uint64_t outPoint44 = UINT64_MAX;      // end of every play (beyond the end: the end)
  int loops = 1;                         // plays in all
  std::vector<SoundEnvelopePoint> envelope;
  const void* sound = nullptr;           // what StopSound / SoundPlaying match (the definition)
  uint64_t owner = 0;                    // whose transform applies (SetOwnerTransform)
  SoundTransform transform;
};

class Mixer {
 public:
  static constexpr int kRate = 44100;
  // Voices at once; a start beyond them is refused, as in Flash Player.
  static constexpr size_t kMaxEventVoices = 32;
  static constexpr size_t kMaxStreams = 16;
  // Queued stream samples beyond this (at 44.1 kHz) are dropped from the front: nobody is
  // mixing, and memory must stay flat.
  static constexpr size_t kMaxStreamQueue44 = 4 * kRate;

  // ---- event voices. Start returns 0 when the sound cannot play (no data, too many voices).
  VoiceId Start(const VoiceStart& v);
  void Stop(VoiceId id);
  void StopSound(const void* sound);     // every voice of that sound
  void StopOwner(uint64_t owner);        // every voice (and stream) of that owner
  void StopAll();
  bool Playing(VoiceId id) const;
  bool SoundPlaying(const void* sound) const;
  bool OwnerPlaying(uint64_t owner) const;
  // Where a voice is in its sound (samples at 44.1 kHz from the sound's start), and how
  // many plays it has completed; false when the voice has ended.
  bool Position(VoiceId id, uint64_t& pos44, int& playsDone) const;
  void SetTransform(VoiceId id, const SoundTransform& t);
  // Whose transform applies to a voice or stream from now on (0: only the master's).
  void SetOwner(VoiceId id, uint64_t owner);
  // Voices that came to their natural end since the last call (not those stopped), oldest
  // first; a runtime polls this for its completion callbacks.
  std::vector<VoiceId> TakeFinished();

  // ---- streams.
  // `delay44`: samples of silence before the first queued sample.
  VoiceId StartStream(double rate, int channels, uint64_t owner, uint32_t delay44 = 0);
  // Appends decoded samples (the stream's own rate and channels).
  void QueueStream(VoiceId id, const Pcm& pcm);
  // The stream ends by itself once its queue runs dry.
  void EndStreamWhenEmpty(VoiceId id);
  // Samples queued and not yet mixed, at 44.1 kHz; 0 for a stream that has ended.
  uint64_t StreamQueued44(VoiceId id) const;
  // Samples the stream could not give while it was waiting for its next block.
  uint64_t StreamStarved44(VoiceId id) const;
  // The stream's own clock: samples (44.1 kHz) mixed since it started, its delay and any
  // wait for blocks included. A queued sample that began at stream time T is heard once
  // this passes T (plus the host's output delay).
  uint64_t StreamPlayed44(VoiceId id) const;
  // The stream ends when its clock reaches `at44` (what is queued beyond is dropped), or
  // earlier when its queue runs dry.
  void EndStreamAt(VoiceId id, uint64_t at44);
  // A paused stream gives nothing and its clock stands still until it is resumed.
  void PauseStream(VoiceId id, bool paused);

  // ---- transforms of owners and of everything.
  void SetOwnerTransform(uint64_t owner, const SoundTransform& t);
  void ForgetOwner(uint64_t owner);
  void SetMasterTransform(const SoundTransform& t);

  // ---- output: the next `frames` stereo frames (2 * frames samples, left first).
  void Mix(int16_t* out, size_t frames);
  size_t VoiceCount() const;

 private:
  struct Voice {
    VoiceId id = 0;
    bool stream = false;
    std::shared_ptr<const Pcm> pcm;      // event voices
    double rate = kRate;
    int channels = 1;
    uint64_t step = 0;                   // source frames per output frame, 32.32 fixed point
    uint64_t pos = 0;                    // source frame position, 32.32 fixed point
    uint64_t begin = 0, end = 0;         // source frames of one play
    int loopsLeft = 1;
    int playsDone = 0;
    std::vector<SoundEnvelopePoint> envelope;
    size_t envAt = 0;
    const void* sound = nullptr;
    uint64_t owner = 0;
    SoundTransform transform;
    // Streams: the queue (interleaved), the frames already consumed from its front.
    std::vector<int16_t> queue;
    size_t head = 0;
    bool endWhenEmpty = false;
    uint32_t delay44 = 0;                // silence still to play before the queue
    uint64_t out44 = 0;                  // the stream's clock (StreamPlayed44)
    uint64_t endAt44 = UINT64_MAX;
    uint64_t starved44 = 0;
    bool paused = false;
    bool done = false;
  };

  Voice* Find(VoiceId id);
  const Voice* Find(VoiceId id) const;
  VoiceId NextId();
  void MixVoice(Voice& v, float* acc, size_t frames);
  void Envelope(Voice& v, uint64_t pos44, float& left, float& right);
  void Prune();

  mutable std::mutex m_;
  std::vector<Voice> voices_;
  std::unordered_map<uint64_t, SoundTransform> owners_;
  SoundTransform master_;
  std::vector<VoiceId> finished_;
  std::vector<float> acc_;
  VoiceId next_ = 1;
};

}  // namespace lumadex::swf
