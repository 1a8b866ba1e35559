#pragma once
// TAudioOut: the saver's sound output. A thread of its own keeps a few waveOut buffers
// queued (winmm, in every Windows, a system DLL) and fills each, as the device hands it
// back, with the samples a callback supplies (44.1 kHz stereo 16-bit); the callback is
// the engine's mixer, so this thread only copies samples to the device.
//
// waveOut rather than WASAPI: the saver needs neither exclusive mode nor low latency
// (about 140 ms of buffers, which the engine's frame pacing takes into account: the host
// tells the player this delay, and frames follow the sound the speaker plays), waveOut needs no COM apartment on the saver's threads, works the same on every
// Windows version the saver runs on, and reports a missing device by a plain error code
// (so the saver plays on silently).
//
// Stop() ends the sound at once: it stops the device, then plays the few milliseconds
// that were sounding faded to silence (no click), and closes the device.
#include <windows.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <thread>
#include <vector>

namespace lumadex::player {

class TAudioOut {
 public:
  using FillFn = std::function<void(std::int16_t* stereo, int frames)>;
  static constexpr int kRate = 44100;
  static constexpr int kBuffers = 4;
  static constexpr int kFramesPerBuffer = 1536;  // about 35 ms
  // Samples between the mixer and the speaker: the device holds three to four buffers.
  static constexpr int kLatencyFrames = kBuffers * kFramesPerBuffer - kFramesPerBuffer / 2;

  TAudioOut() = default;
  ~TAudioOut() { Stop(); }
  TAudioOut(const TAudioOut&) = delete;
  TAudioOut& operator=(const TAudioOut&) = delete;

  // Opens the default device and starts the thread. False when there is no device (or it
  // refuses the format): nothing runs then.
  bool Start(FillFn fill);
  // Stops at once (see above); safe to call when not running.
  void Stop();
  bool Running() const { return FThread.joinable(); }
  // The device failed while playing: the thread has ended; Stop() cleans up.
  bool Failed() const { return FFailed.load(); }

 private:
  void Run();
  void FadeOut();

  FillFn FFill;
  HWAVEOUT FOut = nullptr;
  HANDLE FEvent = nullptr;
  std::thread FThread;
  std::atomic<bool> FStop{false}, FFailed{false};
  std::vector<std::int16_t> FData;       // kBuffers buffers of kFramesPerBuffer frames
  WAVEHDR FHeaders[kBuffers] = {};
  bool FQueued[kBuffers] = {};
  // What was written lately, by frame number modulo its size, for the fade at the end.
  std::vector<std::int16_t> FHistory;
  std::uint64_t FWritten = 0;            // frames written since the device opened
};

}  // namespace lumadex::player
