#include "player/swf/sound/MovieSound.h"

#include <algorithm>
#include <cmath>

#include "player/swf/avm1/Heap.h"
#include "player/swf/display/Runtime.h"

namespace lumadex::swf {

namespace {

// Decoded sounds kept at once (samples, 128 MB); beyond it, sounds no voice plays are
// forgotten.
constexpr size_t kMaxCachedSamples = size_t{64} << 20;
// Frames one FramesDue may ask for: two seconds' worth; a longer stall gives up the
// skipped time instead of running through it.
constexpr double kMaxDueSeconds = 2;
// A stream starts with this much silence (seconds): blocks cut at whole samples may end a
// fraction of a sample before their frame's time does, and the cushion keeps such a
// block from leaving a one-sample gap.
constexpr double kStreamCushion = 0.002;
// After a jump the frame that was shown plays to its end, if that is this close (seconds).
constexpr double kMaxTail = 0.5;

}  // namespace

void MovieSound::SetMovie(std::shared_ptr<const Movie> movie) {
  streams_.clear();
  mixer_.StopAll();
  for (const auto& [serial, clip] : owners_) mixer_.ForgetOwner(serial);
  owners_.clear();
  scriptVoices_.clear();
  global_ = nullptr;
  cache_.clear();
  cachedSamples_ = 0;
  movie_ = std::move(movie);
}

void MovieSound::SetEnabled(bool on) {
  if (!on) {
    streams_.clear();
    mixer_.StopAll();
    scriptVoices_.clear();
  }
  enabled_ = on;
}

void MovieSound::StopAll() {
  streams_.clear();
  mixer_.StopAll();
  scriptVoices_.clear();
}

std::shared_ptr<const Pcm> MovieSound::Decoded(const SoundDef& def) {
  if (auto it = cache_.find(&def); it != cache_.end()) return it->second;
  auto pcm = std::make_shared<Pcm>();
  std::shared_ptr<const Pcm> result;
  if (DecodeSound(def.format, def.sampleCount, def.data.data(), def.data.size(), *pcm)) result = pcm;
  size_t size = result ? result->samples.size() : 0;
  if (cachedSamples_ + size > kMaxCachedSamples) {
    for (auto it = cache_.begin(); it != cache_.end();) {
      if (it->second && it->second.use_count() == 1) {
        cachedSamples_ -= it->second->samples.size();
        it = cache_.erase(it);
      } else {
        ++it;
      }
    }
  }
  // A sound that failed to decode is remembered too, so that starting it again is cheap.
  cache_.emplace(&def, result);
  cachedSamples_ += size;
  return result;
}

VoiceId MovieSound::StartSound(const SoundDef& def, const SoundInfo& info, Instance* owner) {
  if (!enabled_) return 0;
  if (info.stop) {
    mixer_.StopSound(&def);
    return 0;
  }
  if (info.noMultiple && mixer_.SoundPlaying(&def)) return 0;
  VoiceStart v;
  v.pcm = Decoded(def);
  if (!v.pcm) return 0;
  v.inPoint44 = info.hasIn ? info.inPoint : 0;
  v.outPoint44 = info.hasOut ? info.outPoint : UINT64_MAX;
  v.loops = info.loops;
  v.envelope = info.envelope;
  v.sound = &def;
  v.owner = Own(owner);
  return mixer_.Start(v);
}

void MovieSound::StartFrameSound(const SoundStart& s, Instance& owner) {
  if (!movie_ || s.soundId == 0) return;
  const Character* c = movie_->Find(s.soundId);
  if (c && c->kind == CharKind::kSound) StartSound(*static_cast<const SoundDef*>(c), s.info, &owner);
}

void MovieSound::FrameEntered(Instance& clip, int frame) {
  if (!enabled_ || !clip.timeline || frame < 0 || frame >= clip.TotalFrames()) return;
  for (const ControlTag& t : clip.timeline->frames[static_cast<size_t>(frame)].tags)
    if (t.kind == ControlTag::kStartSound) StartFrameSound(t.sound, clip);
  if (clip.playing && clip.timeline->stream.present) StreamFrame(clip, frame);
}

void MovieSound::StreamFrame(Instance& clip, int frame) {
  size_t i = 0;
  while (i < streams_.size() && streams_[i].clip != &clip) ++i;
  uint64_t delay = static_cast<uint64_t>(kStreamCushion * Mixer::kRate);
  if (i < streams_.size()) {
    Stream& s = streams_[i];
    if (frame == s.shownFrame + 1 && mixer_.Playing(s.voice)) {
      s.shownFrame = frame;
      if (frame > s.queuedTo && !s.ending) QueueBlock(s, frame);  // read-ahead fell short
      ReadAhead(s);
      return;
    }
    // A jump (a goto, or the timeline looping): the frame that was shown plays to its
    // end, then the stream starts afresh where the timeline landed.
    uint64_t end = s.queued44;
    for (const auto& [f, at] : s.marks)
      if (f > s.shownFrame) {
        end = at;
        break;
      }
    const uint64_t played = mixer_.StreamPlayed44(s.voice);
    if (end > played && end - played <= kMaxTail * Mixer::kRate) {
      mixer_.EndStreamAt(s.voice, end);
      delay = std::max(delay, end - played);
    } else {
      mixer_.Stop(s.voice);
    }
    streams_.erase(streams_.begin() + static_cast<std::ptrdiff_t>(i));
  }
  const Timeline& tl = *clip.timeline;
  if (!tl.frames[static_cast<size_t>(frame)].streamBlock) return;
  Stream s;
  s.clip = &clip;
  s.timeline = &tl;
  s.decoder = std::make_unique<StreamDecoder>(tl.stream.stream);
  if (!s.decoder->Supported()) return;
  const SoundFormatInfo& f = tl.stream.stream;
  s.voice = mixer_.StartStream(f.Rate(), f.format == SoundFormat::kMp3 ? 2 : f.Channels(), Own(&clip),
                               static_cast<uint32_t>(std::min<uint64_t>(delay, UINT32_MAX)));
  if (!s.voice) return;
  s.queued44 = delay;
  s.shownFrame = frame;
  QueueBlock(s, frame);
  ReadAhead(s);
  streams_.push_back(std::move(s));
}

void MovieSound::QueueBlock(Stream& s, int frame) {
  s.queuedTo = frame;
  const StreamBlock& block = s.timeline->frames[static_cast<size_t>(frame)].streamBlock;
  if (!block) {
    // The sound has ended before the frames: what is queued plays out.
    mixer_.EndStreamWhenEmpty(s.voice);
    s.ending = true;
    return;
  }
  Pcm pcm;
  s.decoder->Decode(block->data(), block->size(), s.marks.empty(), pcm);
  const uint64_t len = pcm.rate > 0 ? static_cast<uint64_t>(static_cast<double>(pcm.Frames()) * Mixer::kRate / pcm.rate) : 0;
  s.marks.push_back({frame, s.queued44});
  mixer_.QueueStream(s.voice, pcm);
  s.queued44 += len;
  if (len) s.block44 = len;
}

void MovieSound::ReadAhead(Stream& s) {
  // The blocks of the frames ahead are queued before the timeline reaches them, enough to
  // cover the host's output delay and the lead; the timeline then follows what is heard.
  const uint64_t played = mixer_.StreamPlayed44(s.voice);
  const int frames = static_cast<int>(s.timeline->frames.size());
  while (!s.ending && s.queuedTo + 1 < frames && s.queued44 < played + Lead(s) + outputDelay44_)
    QueueBlock(s, s.queuedTo + 1);
  // Marks of frames long heard are of no use any more.
  while (s.marks.size() > 1 && s.marks[1].second + outputDelay44_ <= played) s.marks.pop_front();
}

uint64_t MovieSound::Lead(const Stream& s) const {
  // Two blocks (a tenth of a second at least) queued beyond what is heard keep the mixer
  // fed between the host's timer ticks and through a slow frame.
  return std::max<uint64_t>(2 * std::max<uint64_t>(s.block44, 1), Mixer::kRate / 10);
}

void MovieSound::SetOutputDelay(uint32_t samples44) { outputDelay44_ = samples44; }

void MovieSound::StopStream(size_t i) {
  mixer_.Stop(streams_[i].voice);
  streams_.erase(streams_.begin() + static_cast<std::ptrdiff_t>(i));
}

void MovieSound::ButtonStateChanged(Instance& button, int from, int to) {
  if (!enabled_ || !button.def || button.def->kind != CharKind::kButton) return;
  int which = from == 1 && to == 0 ? 0 : from == 0 && to == 1 ? 1 : from == 1 && to == 2 ? 2 : from == 2 && to == 1 ? 3 : -1;
  if (which < 0) return;
  const ButtonSound& s = static_cast<const ButtonDef*>(button.def)->sounds[which];
  if (s.soundId) StartFrameSound({s.soundId, {}, s.info}, button);
}

void MovieSound::Settle() {
  for (size_t i = 0; i < streams_.size();) {
    Instance* clip = streams_[i].clip;
    if (!clip || clip->removed || !clip->playing || !mixer_.Playing(streams_[i].voice)) StopStream(i);
    else ++i;
  }
  // Stopped script voices need no one told; silent owners no transform.
  for (auto it = scriptVoices_.begin(); it != scriptVoices_.end();) {
    if (mixer_.Playing(it->first)) ++it;
    else it = scriptVoices_.erase(it);
  }
  for (auto it = owners_.begin(); it != owners_.end();) {
    if (mixer_.OwnerPlaying(it->first)) {
      ++it;
    } else {
      mixer_.ForgetOwner(it->first);
      it = owners_.erase(it);
    }
  }
}

void MovieSound::Trace(avm1::Tracer& t) const {
  for (const Stream& s : streams_) t.Mark(s.clip);
  for (const auto& [serial, clip] : owners_) t.Mark(clip);
  for (const auto& [voice, notify] : scriptVoices_) t.Mark(notify);
}

uint64_t MovieSound::Own(Instance* clip) {
  if (!clip) return 0;
  if (owners_.emplace(clip->serial, clip).second) mixer_.SetOwnerTransform(clip->serial, TransformOf(clip));
  return clip->serial;
}

namespace {
// A SoundControl as a mixer transform. Factors beyond 16 times full level are of no use
// (the sum saturates long before) and are kept from growing towards infinity.
SoundTransform MixOf(const SoundControl& c) {
  const double v = c.volume / 100.0;
  auto f = [&](int32_t x) { return static_cast<float>(std::clamp(x / 100.0 * v, -16.0, 16.0)); };
  return {f(c.ll), f(c.lr), f(c.rl), f(c.rr)};
}
}  // namespace

SoundTransform MovieSound::TransformOf(const Instance* clip) const {
  SoundTransform t;
  for (int hops = 0; clip && hops < 256; clip = clip->parent, ++hops)
    if (!clip->soundControl.IsIdentity()) t = MixOf(clip->soundControl) * t;
  return t;
}

void MovieSound::RefreshTransforms() {
  mixer_.SetMasterTransform(global_ ? MixOf(*global_) : SoundTransform{});
  for (const auto& [serial, clip] : owners_) mixer_.SetOwnerTransform(serial, TransformOf(clip));
}

VoiceId MovieSound::StartScriptSound(std::shared_ptr<const Pcm> pcm, const void* sound, Instance* owner,
                                     uint64_t offset44, int loops, avm1::Object* notify) {
  if (!enabled_ || !pcm) return 0;
  VoiceStart v;
  v.pcm = std::move(pcm);
  v.inPoint44 = offset44;
  v.loops = loops;
  v.sound = sound;
  v.owner = Own(owner);
  VoiceId id = mixer_.Start(v);
  if (id && notify) scriptVoices_[id] = notify;
  return id;
}

std::vector<std::pair<VoiceId, avm1::Object*>> MovieSound::TakeCompleted() {
  std::vector<std::pair<VoiceId, avm1::Object*>> out;
  for (VoiceId id : mixer_.TakeFinished()) {
    auto it = scriptVoices_.find(id);
    if (it == scriptVoices_.end()) continue;
    out.push_back(*it);
    scriptVoices_.erase(it);
  }
  return out;
}

void MovieSound::StopOwner(Instance& clip) {
  for (size_t i = 0; i < streams_.size();) {
    if (streams_[i].clip == &clip) StopStream(i);
    else ++i;
  }
  mixer_.StopOwner(clip.serial);
}

int MovieSound::FramesDue(int clockFrames, double frameRate) {
  if (!enabled_ || !(frameRate > 0)) return clockFrames;
  // The root's stream paces the movie when it has one; otherwise the first that plays.
  // A stream that is playing out its last samples paces nothing: the frames past it
  // follow the clock.
  Stream* pace = nullptr;
  for (auto& s : streams_) {
    if (s.ending) continue;
    Instance* clip = s.clip;
    if (!pace || (clip && !clip->parent)) pace = &s;
  }
  if (!pace) return clockFrames;
  const uint64_t played = mixer_.StreamPlayed44(pace->voice);
  // Nobody takes the samples (no device): after half a second of the clock, it rules.
  if (played == pace->lastPlayed) {
    pace->stalledFrames = std::min(pace->stalledFrames + std::max(clockFrames, 0), 1 << 20);
    if (pace->stalledFrames >= 0.5 * frameRate) return clockFrames;
  } else {
    pace->lastPlayed = played;
    pace->stalledFrames = 0;
  }
  ReadAhead(*pace);
  // The frame whose block is being heard now is the frame to show.
  const uint64_t heard = played > outputDelay44_ ? played - outputDelay44_ : 0;
  int heardFrame = pace->shownFrame;
  if (heard >= pace->queued44) {
    // Everything queued is heard: the mixer waits for blocks, frames are late.
    heardFrame = pace->queuedTo + 1 + static_cast<int>((heard - pace->queued44) / std::max<uint64_t>(pace->block44, 1));
  } else {
    for (const auto& [f, at] : pace->marks)
      if (at <= heard) heardFrame = std::max(heardFrame, f);
  }
  const int due = heardFrame - pace->shownFrame;
  return std::clamp(due, 0, static_cast<int>(std::max(1.0, kMaxDueSeconds * frameRate)));
}

}  // namespace lumadex::swf
