#include "player/AudioOut.h"

#include <algorithm>

namespace lumadex::player {

namespace {
constexpr int kFadeFrames = 256;  // about 6 ms
constexpr size_t kHistoryFrames = static_cast<size_t>(TAudioOut::kBuffers) * TAudioOut::kFramesPerBuffer;
}  // namespace

bool TAudioOut::Start(FillFn fill) {
  if (Running()) return true;
  WAVEFORMATEX fmt{};
  fmt.wFormatTag = WAVE_FORMAT_PCM;
  fmt.nChannels = 2;
  fmt.nSamplesPerSec = kRate;
  fmt.wBitsPerSample = 16;
  fmt.nBlockAlign = 4;
  fmt.nAvgBytesPerSec = kRate * 4;
  FEvent = CreateEventW(nullptr, FALSE, FALSE, nullptr);
  if (!FEvent) return false;
  if (waveOutOpen(&FOut, WAVE_MAPPER, &fmt, reinterpret_cast<DWORD_PTR>(FEvent), 0, CALLBACK_EVENT) !=
      MMSYSERR_NOERROR) {
    FOut = nullptr;
    CloseHandle(FEvent);
    FEvent = nullptr;
    return false;
  }
  FFill = std::move(fill);
  FData.assign(static_cast<size_t>(kBuffers) * kFramesPerBuffer * 2, 0);
  FHistory.assign(kHistoryFrames * 2, 0);
  FWritten = 0;
  for (int i = 0; i < kBuffers; ++i) {
    FHeaders[i] = {};
    FHeaders[i].lpData = reinterpret_cast<LPSTR>(FData.data() + static_cast<size_t>(i) * kFramesPerBuffer * 2);
    FHeaders[i].dwBufferLength = kFramesPerBuffer * 4;
    waveOutPrepareHeader(FOut, &FHeaders[i], sizeof(WAVEHDR));
    FQueued[i] = false;
  }
  FStop = false;
  FFailed = false;
  FThread = std::thread([this] { Run(); });
  return true;
}

void TAudioOut::Run() {
  // The first round of buffers is silence: it fills the device's delay, so that the mixer
  // is then asked for one buffer at a time, as the device plays them, and a stream sound
  // is not drained of several frames at once at the start.
  int silent = kBuffers;
  while (!FStop.load()) {
    for (int i = 0; i < kBuffers && !FStop.load(); ++i) {
      if (FQueued[i] && !(FHeaders[i].dwFlags & WHDR_DONE)) continue;
      auto* samples = reinterpret_cast<std::int16_t*>(FHeaders[i].lpData);
      if (silent > 0) {
        --silent;
        std::fill(samples, samples + 2 * kFramesPerBuffer, std::int16_t{0});
      } else {
        FFill(samples, kFramesPerBuffer);
      }
      for (int f = 0; f < kFramesPerBuffer; ++f) {
        size_t at = static_cast<size_t>((FWritten + static_cast<std::uint64_t>(f)) % kHistoryFrames) * 2;
        FHistory[at] = samples[2 * f];
        FHistory[at + 1] = samples[2 * f + 1];
      }
      FHeaders[i].dwFlags &= ~static_cast<DWORD>(WHDR_DONE);
      if (waveOutWrite(FOut, &FHeaders[i], sizeof(WAVEHDR)) != MMSYSERR_NOERROR) {
        FFailed = true;
        return;
      }
      FQueued[i] = true;
      FWritten += kFramesPerBuffer;
    }
    WaitForSingleObject(FEvent, 50);
  }
}

void TAudioOut::FadeOut() {
  // Where the device is now, within what was written.
  MMTIME t{};
  t.wType = TIME_SAMPLES;
  if (waveOutGetPosition(FOut, &t, sizeof t) != MMSYSERR_NOERROR || t.wType != TIME_SAMPLES) return;
  const std::uint32_t ahead = static_cast<std::uint32_t>(FWritten) - t.u.sample;  // modulo 2^32
  waveOutReset(FOut);
  if (ahead == 0 || ahead > kHistoryFrames) return;  // nothing sounding (or nonsense)
  const std::uint64_t from = FWritten - ahead;
  const int n = static_cast<int>(std::min<std::uint32_t>(ahead, kFadeFrames));
  auto* out = reinterpret_cast<std::int16_t*>(FHeaders[0].lpData);
  for (int f = 0; f < n; ++f) {
    size_t at = static_cast<size_t>((from + static_cast<std::uint64_t>(f)) % kHistoryFrames) * 2;
    const float g = 1.0f - static_cast<float>(f + 1) / static_cast<float>(n);
    out[2 * f] = static_cast<std::int16_t>(FHistory[at] * g);
    out[2 * f + 1] = static_cast<std::int16_t>(FHistory[at + 1] * g);
  }
  // A prepared buffer keeps its length: prepare it again for the short one.
  waveOutUnprepareHeader(FOut, &FHeaders[0], sizeof(WAVEHDR));
  FHeaders[0].dwBufferLength = static_cast<DWORD>(n) * 4;
  FHeaders[0].dwFlags = 0;
  if (waveOutPrepareHeader(FOut, &FHeaders[0], sizeof(WAVEHDR)) != MMSYSERR_NOERROR) return;
  if (waveOutWrite(FOut, &FHeaders[0], sizeof(WAVEHDR)) != MMSYSERR_NOERROR) return;
  // A few milliseconds of sound plus the device's own delay; bounded in any case.
  for (int waited = 0; waited < 200 && !(FHeaders[0].dwFlags & WHDR_DONE); waited += 5) Sleep(5);
  waveOutReset(FOut);
}

void TAudioOut::Stop() {
  if (!FOut) return;
  FStop = true;
  SetEvent(FEvent);
  if (FThread.joinable()) FThread.join();
  if (!FFailed.load()) FadeOut();
  else waveOutReset(FOut);
  for (auto& h : FHeaders) waveOutUnprepareHeader(FOut, &h, sizeof(WAVEHDR));
  waveOutClose(FOut);
  FOut = nullptr;
  CloseHandle(FEvent);
  FEvent = nullptr;
  FFill = nullptr;
}

}  // namespace lumadex::player
