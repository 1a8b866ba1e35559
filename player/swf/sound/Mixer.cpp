/*
 * Turns the live voices into interleaved 16-bit stereo at 44.1 kHz. Event voices read a shared
 * decoded sound between two frames, streams read a queue that callers refill, and both go through
 * one loop: MixVoice finds the stretch to play, Run resamples it into a float accumulator, and Mix
 * saturates the sum. The public members take the one mutex; the private helpers expect it to be
 * held. A voice that ends is first marked done and erased later by Prune, and an event voice that
 * played all its loops also leaves its id for TakeFinished.
 */
#include "player/swf/sound/Mixer.h"

#include <algorithm>
#include <cmath>

namespace lumadex::swf {

namespace {

constexpr size_t kChunk = 1024;          // output frames mixed at a time
constexpr size_t kMaxFinished = 256;     // completions kept for a runtime that does not poll
constexpr double kOne = 4294967296.0;    // 1.0 in 32.32 fixed point

// Source frames to advance per output frame: 22050 Hz gives 0.5, stored as 2147483648. A rate that
// is zero, negative or NaN steps as 44.1 kHz does.
uint64_t StepFor(double rate) {
  double r = rate > 0 ? rate : Mixer::kRate;
  return static_cast<uint64_t>(std::llround(r / Mixer::kRate * kOne));
}

// The bounds are tested while the value is still a float, because the sum of several loud voices
// may not fit an int16_t.
int16_t Saturate(float v) {
  if (v >= 32767.f) return 32767;
  if (v <= -32768.f) return -32768;
  return static_cast<int16_t>(std::lrint(v));
}

}  // namespace

// Gives null for an unknown id, and for 0, which NextId never hands out. The pointer is good only
// under the lock and until voices_ grows or is pruned.
Mixer::Voice* Mixer::Find(VoiceId id) {
  for (auto& v : voices_)
    if (v.id == id && !v.done) return &v;
  return nullptr;
}

const Mixer::Voice* Mixer::Find(VoiceId id) const {
  for (auto& v : voices_)
    if (v.id == id && !v.done) return &v;
  return nullptr;
}

// 0 means "no voice", so the counter steps over it when its 32 bits wrap around.
VoiceId Mixer::NextId() {
  VoiceId id = next_++;
  if (next_ == 0) next_ = 1;
  return id;
}

VoiceId Mixer::Start(const VoiceStart& s) {
  std::lock_guard lock(m_);
  // The rate test is written as a negation so that NaN is refused too.
  if (!s.pcm || s.pcm->Frames() == 0 || s.pcm->channels < 1 || s.pcm->channels > 2 || !(s.pcm->rate > 0))
    return 0;
  size_t events = 0;
  for (auto& v : voices_) events += !v.stream && !v.done;
  if (events >= kMaxEventVoices) return 0;
  Voice v;
  v.pcm = s.pcm;
  v.rate = s.pcm->rate;
  v.channels = s.pcm->channels;
  v.step = StepFor(v.rate);
  const double perSample44 = v.rate / kRate;
  const uint64_t frames = s.pcm->Frames();
  // In and out points come at 44.1 kHz and become source frames: in a 22050 Hz sound, in point
  // 44100 is frame 22050. The in point rounds down and the out point up, so a frame partly covered
  // at either edge is played.
  v.begin = std::min<uint64_t>(frames, static_cast<uint64_t>(static_cast<double>(s.inPoint44) * perSample44));
  // "No out point" is handled apart because UINT64_MAX, once scaled as a double, may no longer fit
  // a uint64_t.
  v.end = s.outPoint44 == UINT64_MAX
              ? frames
              : std::min<uint64_t>(frames, static_cast<uint64_t>(std::ceil(static_cast<double>(s.outPoint44) * perSample44)));
  // An empty range must not get in: MixVoice counts on every play giving at least one frame.
  if (v.end <= v.begin) return 0;
  v.pos = v.begin << 32;
  // Zero or negative loops still mean one play.
  v.loopsLeft = std::clamp(s.loops, 1, 65535);
  v.envelope = s.envelope;
  // Envelope walks the points forwards and needs them ascending. The sort is stable so that points
  // at the same position keep their order, and the last of them wins.
  std::stable_sort(v.envelope.begin(), v.envelope.end(),
                   [](const SoundEnvelopePoint& a, const SoundEnvelopePoint& b) { return a.pos44 < b.pos44; });
  v.sound = s.sound;
  v.owner = s.owner;
  v.transform = s.transform;
  v.id = NextId();
  voices_.push_back(std::move(v));
  return voices_.back().id;
}

void Mixer::Stop(VoiceId id) {
  std::lock_guard lock(m_);
  // A stopped voice is not added to finished_, so no completion is reported for it.
  if (Voice* v = Find(id)) v->done = true;
  Prune();
}

void Mixer::StopSound(const void* sound) {
  std::lock_guard lock(m_);
  for (auto& v : voices_)
    if (!v.stream && v.sound == sound) v.done = true;
  Prune();
}

void Mixer::StopOwner(uint64_t owner) {
  std::lock_guard lock(m_);
  for (auto& v : voices_)
    if (v.owner == owner) v.done = true;
  Prune();
}

void Mixer::StopAll() {
  std::lock_guard lock(m_);
  // Completions not yet collected are dropped as well; the owner and master transforms stay.
  voices_.clear();
  finished_.clear();
}

bool Mixer::Playing(VoiceId id) const {
  std::lock_guard lock(m_);
  return Find(id) != nullptr;
}

bool Mixer::SoundPlaying(const void* sound) const {
  std::lock_guard lock(m_);
  for (auto& v : voices_)
    if (!v.done && !v.stream && v.sound == sound) return true;
  return false;
}

bool Mixer::OwnerPlaying(uint64_t owner) const {
  std::lock_guard lock(m_);
  for (const auto& v : voices_)
    if (!v.done && v.owner == owner) return true;
  return false;
}

bool Mixer::Position(VoiceId id, uint64_t& pos44, int& playsDone) const {
  std::lock_guard lock(m_);
  const Voice* v = Find(id);
  if (!v) return false;
  // Counted from the start of the sound, not from the in point, in whole source frames: frame
  // 11025 at 22050 Hz reads as 22050.
  pos44 = static_cast<uint64_t>(static_cast<double>(v->pos >> 32) * kRate / v->rate);
  playsDone = v->playsDone;
  return true;
}

void Mixer::SetTransform(VoiceId id, const SoundTransform& t) {
  std::lock_guard lock(m_);
  if (Voice* v = Find(id)) v->transform = t;
}

void Mixer::SetOwner(VoiceId id, uint64_t owner) {
  std::lock_guard lock(m_);
  if (Voice* v = Find(id)) v->owner = owner;
}

std::vector<VoiceId> Mixer::TakeFinished() {
  std::lock_guard lock(m_);
  std::vector<VoiceId> out;
  out.swap(finished_);
  return out;
}

VoiceId Mixer::StartStream(double rate, int channels, uint64_t owner, uint32_t delay44) {
  std::lock_guard lock(m_);
  if (!(rate > 0) || channels < 1 || channels > 2) return 0;
  size_t streams = 0;
  for (auto& v : voices_) streams += v.stream && !v.done;
  if (streams >= kMaxStreams) return 0;
  Voice v;
  v.stream = true;
  v.rate = rate;
  v.channels = channels;
  v.step = StepFor(rate);
  v.owner = owner;
  v.delay44 = delay44;
  v.id = NextId();
  voices_.push_back(std::move(v));
  return voices_.back().id;
}

void Mixer::QueueStream(VoiceId id, const Pcm& pcm) {
  std::lock_guard lock(m_);
  Voice* v = Find(id);
  if (!v || !v->stream || pcm.channels < 1 || pcm.channels > 2) return;
  size_t frames = pcm.Frames();
  if (frames == 0) return;
  // A decoder may learn the true rate from the data (MP3 frames carry it).
  const size_t queued = v->queue.size() / static_cast<size_t>(v->channels);
  // The rate may change only while the queue is empty, since samples already in it would otherwise
  // play at the wrong speed.
  if (queued == 0 && pcm.rate > 0 && pcm.rate != v->rate) {
    v->rate = pcm.rate;
    v->step = StepFor(pcm.rate);
  }
  // The samples the mixer went without are late now: they are skipped, so that the sound
  // stays with its frames.
  size_t skip = 0;
  // With 441 samples missed, a 22050 Hz stream skips 220 frames of the new block. If the block has
  // only 100, all of it goes, which pays back 200 and leaves 241 for the next block.
  if (v->starved44) {
    skip = std::min<size_t>(frames, static_cast<size_t>(static_cast<double>(v->starved44) * v->rate / kRate));
    uint64_t skipped44 = static_cast<uint64_t>(static_cast<double>(skip) * kRate / v->rate);
    v->starved44 = skip == frames ? v->starved44 - std::min(v->starved44, skipped44) : 0;
  }
  for (size_t i = skip; i < frames; ++i) {
    const int16_t* s = pcm.samples.data() + i * static_cast<size_t>(pcm.channels);
    if (v->channels == pcm.channels) {
      v->queue.insert(v->queue.end(), s, s + pcm.channels);
    } else if (v->channels == 2) {
      v->queue.push_back(s[0]);
      v->queue.push_back(s[0]);
    } else {
      v->queue.push_back(static_cast<int16_t>((s[0] + s[1]) / 2));
    }
  }
  // Bound the queue: when nobody mixes, the oldest samples go (down to three quarters of
  // the bound, so that this happens now and then, not at every block).
  const size_t ch = static_cast<size_t>(v->channels);
  const size_t maxFrames = static_cast<size_t>(kMaxStreamQueue44 * v->rate / kRate);
  size_t at = static_cast<size_t>(v->pos >> 32);
  size_t total = v->queue.size() / ch;
  // The read position can lie past the end when the step is above one frame, so it is clamped
  // before the unsigned subtraction.
  if (total - std::min(at, total) > maxFrames) {
    // More than maxFrames lie unread here, so the cut, which leaves three quarters of that, always
    // falls beyond the read position; that is why pos can restart at 0.
    size_t drop = total - maxFrames * 3 / 4;
    v->queue.erase(v->queue.begin(), v->queue.begin() + static_cast<std::ptrdiff_t>(drop * ch));
    v->pos = 0;
  }
}

void Mixer::EndStreamWhenEmpty(VoiceId id) {
  std::lock_guard lock(m_);
  if (Voice* v = Find(id)) v->endWhenEmpty = true;
}

uint64_t Mixer::StreamQueued44(VoiceId id) const {
  std::lock_guard lock(m_);
  const Voice* v = Find(id);
  if (!v || !v->stream) return 0;
  // Goes negative when the position has stepped past the last frame; that counts as nothing
  // queued. Silence still to play is included in the result.
  double frames = static_cast<double>(v->queue.size() / static_cast<size_t>(v->channels)) -
                  static_cast<double>(v->pos) / kOne;
  return v->delay44 + (frames > 0 ? static_cast<uint64_t>(frames * kRate / v->rate) : 0);
}

uint64_t Mixer::StreamPlayed44(VoiceId id) const {
  std::lock_guard lock(m_);
  const Voice* v = Find(id);
  return v && v->stream ? v->out44 : 0;
}

void Mixer::EndStreamAt(VoiceId id, uint64_t at44) {
  std::lock_guard lock(m_);
  if (Voice* v = Find(id)) {
    v->endAt44 = at44;
    v->endWhenEmpty = true;
    // A clock already at or past the end must finish the stream now, since MixVoice subtracts it
    // from endAt44 without a sign.
    if (v->out44 >= at44) v->done = true;
  }
  Prune();
}

void Mixer::PauseStream(VoiceId id, bool paused) {
  std::lock_guard lock(m_);
  // Mix passes over a paused voice altogether, so neither its clock nor its starved count moves.
  if (Voice* v = Find(id); v && v->stream) v->paused = paused;
}

uint64_t Mixer::StreamStarved44(VoiceId id) const {
  std::lock_guard lock(m_);
  const Voice* v = Find(id);
  return v && v->stream ? v->starved44 : 0;
}

void Mixer::SetOwnerTransform(uint64_t owner, const SoundTransform& t) {
  std::lock_guard lock(m_);
  owners_[owner] = t;
}

void Mixer::ForgetOwner(uint64_t owner) {
  std::lock_guard lock(m_);
  owners_.erase(owner);
}

void Mixer::SetMasterTransform(const SoundTransform& t) {
  std::lock_guard lock(m_);
  master_ = t;
}

size_t Mixer::VoiceCount() const {
  std::lock_guard lock(m_);
  size_t n = 0;
  for (auto& v : voices_) n += !v.done;
  return n;
}

void Mixer::Prune() {
  // Erasing shifts the voices, so this must not run inside a loop over them; Mix calls it last.
  voices_.erase(std::remove_if(voices_.begin(), voices_.end(), [](const Voice& v) { return v.done; }), voices_.end());
}

void Mixer::Envelope(Voice& v, uint64_t pos44, float& left, float& right) {
  const auto& e = v.envelope;
  if (e.empty()) {
    left = right = 1;
    return;
  }
  // envAt remembers the segment between calls, so the search usually moves little; it starts over
  // when the position has gone back.
  if (v.envAt >= e.size() || e[v.envAt].pos44 > pos44) v.envAt = 0;
  while (v.envAt + 1 < e.size() && e[v.envAt + 1].pos44 <= pos44) ++v.envAt;
  const SoundEnvelopePoint& a = e[v.envAt];
  // Before the first point its level applies, and after the last point that level holds.
  if (pos44 <= a.pos44 || v.envAt + 1 >= e.size()) {
    left = a.left / 32768.f;
    right = a.right / 32768.f;
    return;
  }
  const SoundEnvelopePoint& b = e[v.envAt + 1];
  // The divisor is above zero, as b lies beyond pos44 and a before it. From 32768 at 0 to 0 at
  // 44100, position 11025 gives t = 0.25 and a level of 0.75.
  float t = static_cast<float>(pos44 - a.pos44) / static_cast<float>(b.pos44 - a.pos44);
  left = (a.left + (b.left - a.left) * t) / 32768.f;
  right = (a.right + (b.right - a.right) * t) / 32768.f;
}

namespace {

// One run of a voice's samples into the accumulator, until `frames` or the position
// `stop` (32.32) is reached; returns the frames done. Specialised by channel count and
// whether an envelope applies, so that the common case is a short loop.
template <int kChannels, bool kEnvelope, typename EnvFn>
size_t Run(const int16_t* s, uint64_t end, uint64_t& pos, uint64_t step, const SoundTransform& t, float* acc,
           size_t frames, EnvFn&& env) {
  const uint64_t stop = end << 32;
  size_t n = 0;
  for (; n < frames && pos < stop; ++n) {
    const uint64_t idx = pos >> 32;
    // The last frame is interpolated with itself, so nothing at or beyond `end` is read.
    const uint64_t next = idx + 1 < end ? idx + 1 : idx;
    // At half speed every second output frame falls midway: between samples 100 and 200 it gives
    // 150.
    const float frac = static_cast<float>(pos & 0xffffffffu) * (1.0f / 4294967296.0f);
    const int16_t* a = s + idx * kChannels;
    const int16_t* b = s + next * kChannels;
    float l = a[0] + (b[0] - a[0]) * frac;
    float r = kChannels == 2 ? a[kChannels - 1] + (b[kChannels - 1] - a[kChannels - 1]) * frac : l;
    if constexpr (kEnvelope) {
      float el, er;
      env(pos, el, er);
      l *= el;
      r *= er;
    }
    acc[2 * n] += l * t.ll + r * t.rl;
    acc[2 * n + 1] += l * t.lr + r * t.rr;
    pos += step;
  }
  return n;
}

}  // namespace

void Mixer::MixVoice(Voice& v, float* acc, size_t frames) {
  // The right-hand transform acts first, so a sample passes the voice's own, then its owner's,
  // then the master's.
  SoundTransform t = master_;
  if (auto it = owners_.find(v.owner); it != owners_.end()) t = t * it->second;
  t = t * v.transform;
  const size_t ch = static_cast<size_t>(v.channels);
  const int16_t* s = v.stream ? v.queue.data() : v.pcm->samples.data();
  const double to44 = kRate / v.rate;
  auto env = [&](uint64_t pos, float& el, float& er) {
    Envelope(v, static_cast<uint64_t>(static_cast<double>(pos) / kOne * to44), el, er);
  };
  if (v.stream) {
    // The stream's clock runs whatever happens below; at its end point it stops.
    if (v.endAt44 != UINT64_MAX) frames = static_cast<size_t>(std::min<uint64_t>(frames, v.endAt44 - v.out44));
    // With the clock at 1000, an end at 1300 and 1024 frames asked, 300 remain. `done` is set
    // before they are mixed, but the loop below does not look at it, so they are still heard.
    v.out44 += frames;
    if (v.out44 >= v.endAt44) v.done = true;
  }
  size_t n = 0;
  if (v.delay44) {
    // The accumulator already holds the other voices or zeros, so silence just means starting
    // further in.
    n = std::min<size_t>(frames, v.delay44);
    v.delay44 -= static_cast<uint32_t>(n);
  }
  while (n < frames) {
    const uint64_t end = v.stream ? v.queue.size() / ch : v.end;
    if ((v.pos >> 32) >= end) {
      if (v.stream) {
        if (v.endWhenEmpty) v.done = true;
        else v.starved44 += frames - n;
        return;
      }
      ++v.playsDone;
      if (--v.loopsLeft > 0) {
        // The next play goes on at output frame n of the same call, so loops join without a gap.
        v.pos = v.begin << 32;
        v.envAt = 0;
        continue;
      }
      v.done = true;
      // When the list is full the oldest completion makes room for the new one.
      if (finished_.size() >= kMaxFinished) finished_.erase(finished_.begin());
      finished_.push_back(v.id);
      return;
    }
    const bool e = !v.envelope.empty();
    float* a = acc + 2 * n;
    const size_t left = frames - n;
    if (ch == 1) n += e ? Run<1, true>(s, end, v.pos, v.step, t, a, left, env) : Run<1, false>(s, end, v.pos, v.step, t, a, left, env);
    else n += e ? Run<2, true>(s, end, v.pos, v.step, t, a, left, env) : Run<2, false>(s, end, v.pos, v.step, t, a, left, env);
  }
}

void Mixer::Mix(int16_t* out, size_t frames) {
  std::lock_guard lock(m_);
  acc_.resize(2 * kChunk);
  while (frames > 0) {
    // A request for 2500 frames is mixed as 1024, 1024 and 452. The lock is held throughout, so
    // changes from other threads are heard from the next call.
    const size_t n = std::min(frames, kChunk);
    std::fill(acc_.begin(), acc_.begin() + static_cast<std::ptrdiff_t>(2 * n), 0.f);
    for (auto& v : voices_)
      if (!v.done && !v.paused) MixVoice(v, acc_.data(), n);
    for (size_t i = 0; i < 2 * n; ++i) out[i] = Saturate(acc_[i]);
    out += 2 * n;
    frames -= n;
  }
  // Streams drop what they played, now and then, so their queues do not grow.
  for (auto& v : voices_) {
    if (!v.stream || v.done) continue;
    const size_t ch = static_cast<size_t>(v.channels);
    const size_t at = static_cast<size_t>(v.pos >> 32);
    // Waiting until at least half the queue is played means an erase moves no more frames than it
    // drops.
    if (at >= 4096 && at * 2 >= v.queue.size() / ch) {
      v.queue.erase(v.queue.begin(), v.queue.begin() + static_cast<std::ptrdiff_t>(at * ch));
      // Only whole frames are taken off; the fraction in the low 32 bits stays, so resampling goes
      // on without a jump.
      v.pos -= static_cast<uint64_t>(at) << 32;
    }
  }
  Prune();
}

}  // namespace lumadex::swf
