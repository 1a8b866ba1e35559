#pragma once
// The sounds of one movie at run time: event sounds that frames and buttons start, and
// the stream sound of each timeline, fed to the mixer block by block as the timeline
// plays. The runtime calls the hooks below; the player owns this and the mixer.
//
// Frame pacing: while a stream sound plays, the sound decides when frames are due
// (FramesDue), as Flash Player lets a stream sound lead its timeline. Blocks are queued a
// little ahead of the timeline, and the frame whose block the speaker is playing is the
// frame to show; when drawing falls behind, the host runs the due frames and draws only
// the last one.
#include <cstdint>
#include <deque>
#include <memory>
#include <unordered_map>
#include <vector>

#include "player/swf/model/Movie.h"
#include "player/swf/sound/Decode.h"
#include "player/swf/sound/Mixer.h"

namespace lumadex::swf {

class Instance;
namespace avm1 {
class Object;
class Tracer;
}

class MovieSound {
 public:
  explicit MovieSound(Mixer& mixer) : mixer_(mixer) {}

  // A new movie (or none): every sound stops and decoded sounds are forgotten.
  void SetMovie(std::shared_ptr<const Movie> movie);
  // Off: nothing starts and everything playing stops (the default: a host that does not
  // mix must not collect voices).
  void SetEnabled(bool on);
  bool Enabled() const { return enabled_; }

  // ---- hooks of the runtime.
  // A timeline entered frame `frame` (by playing or by a goto): its StartSound tags run,
  // and when the timeline plays, its stream continues (or starts, after a jump).
  void FrameEntered(Instance& clip, int frame);
  // A button went from one state to another (0 up, 1 over, 2 down).
  void ButtonStateChanged(Instance& button, int from, int to);
  // After the runtime ran: streams whose timeline stopped or went away stop.
  void Settle();
  // Marks the clips this holds (the runtime's roots): a stream's clip stays a valid cell
  // until Settle has seen it removed.
  void Trace(avm1::Tracer& t) const;

  // Frames due now: `clockFrames` is what the host's clock says; while a stream plays and
  // the host mixes, the stream says instead: the frame whose block is being heard is the
  // frame to show (0 due while the sound is still in the shown frame, several when
  // drawing fell behind).
  int FramesDue(int clockFrames, double frameRate);
  // How long mixed samples take to reach the speaker (the host's buffers), in samples at
  // 44.1 kHz; streams read that much further ahead so that picture and sound meet.
  void SetOutputDelay(uint32_t samples44);
  uint32_t OutputDelay() const { return outputDelay44_; }

  // Every sound stops (stopAllSounds); a playing stream starts again at its timeline's
  // next block.
  void StopAll();
  // Starts an event sound as SoundInfo says, for `owner` (whose transform applies; null:
  // only the movie's).
  VoiceId StartSound(const SoundDef& def, const SoundInfo& info, Instance* owner);

  // ---- the Sound class.
  // The movie's own volume and transform (Sound() without a clip); the runtime keeps it.
  void SetGlobalControl(const SoundControl* global) { global_ = global; }
  // Starts a decoded sound for a script: `sound` identifies it for StopSound and
  // noMultiple, `notify` is told of its natural end (TakeCompleted). 0 when sound is off
  // or the voice cannot start.
  VoiceId StartScriptSound(std::shared_ptr<const Pcm> pcm, const void* sound, Instance* owner, uint64_t offset44,
                           int loops, avm1::Object* notify);
  // Script voices that came to their natural end since the last call, oldest first.
  std::vector<std::pair<VoiceId, avm1::Object*>> TakeCompleted();
  // Every sound `clip` started (event sounds and its stream) stops.
  void StopOwner(Instance& clip);
  // The mixer's transforms follow the clips' and the movie's SoundControl: a clip's sounds
  // take its own and those of the clips around it.
  void RefreshTransforms();
  // The decoded sound, decoded once and kept while memory allows; null when it cannot be
  // decoded.
  std::shared_ptr<const Pcm> Decoded(const SoundDef& def);
  Mixer& mixer() { return mixer_; }
  // Registers the clip whose transform (with those of the clips around it) applies to a
  // voice, while any voice of it plays; the owner number the mixer knows it by (0 for
  // none).
  uint64_t Own(Instance* clip);

 private:
  // A timeline's stream: its blocks are queued a little ahead of the frame shown, and
  // `marks` say at which point of the stream's clock each queued frame's block begins.
  struct Stream {
    Instance* clip = nullptr;   // marked by Trace
    const Timeline* timeline = nullptr;
    VoiceId voice = 0;
    std::unique_ptr<StreamDecoder> decoder;
    int shownFrame = -1;     // the frame the timeline is on
    int queuedTo = -1;       // the last frame whose block is queued
    std::deque<std::pair<int, uint64_t>> marks;
    uint64_t queued44 = 0;   // the stream's clock at the end of what is queued
    uint64_t block44 = 0;    // samples (44.1 kHz) of the last block queued
    bool ending = false;     // the timeline ran past the last block: it plays out
    uint64_t lastPlayed = 0; // the stream's clock when frames were last asked for
    int stalledFrames = 0;   // clock frames since the stream's clock last moved
  };
  void StartFrameSound(const SoundStart& s, Instance& owner);
  SoundTransform TransformOf(const Instance* clip) const;
  void StreamFrame(Instance& clip, int frame);
  void QueueBlock(Stream& s, int frame);
  void ReadAhead(Stream& s);
  uint64_t Lead(const Stream& s) const;
  void StopStream(size_t index);

  Mixer& mixer_;
  std::shared_ptr<const Movie> movie_;
  bool enabled_ = false;
  std::vector<Stream> streams_;
  std::unordered_map<const SoundDef*, std::shared_ptr<const Pcm>> cache_;
  size_t cachedSamples_ = 0;
  uint32_t outputDelay44_ = 0;
  const SoundControl* global_ = nullptr;
  // Clips that own playing voices, by serial (marked by Trace, forgotten once silent).
  std::unordered_map<uint64_t, Instance*> owners_;
  // Voices scripts started, with the object that hears their end.
  std::unordered_map<VoiceId, avm1::Object*> scriptVoices_;
};

}  // namespace lumadex::swf
