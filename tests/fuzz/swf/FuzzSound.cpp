// libFuzzer: the sound decoders on arbitrary data. Byte 0 gives the codec, rate, size and
// channels as the format packs them; bytes 1-4 the declared sample count; the rest is the
// data, decoded whole (an event sound), then in blocks (a stream), and mixed.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "player/swf/sound/Decode.h"
#include "player/swf/sound/Mixer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace lumadex::swf;
  if (size < 5) return 0;
  SoundFormatInfo f;
  f.format = static_cast<SoundFormat>(data[0] >> 4);
  f.rateCode = static_cast<uint8_t>((data[0] >> 2) & 3);
  f.is16Bit = data[0] & 2;
  f.stereo = data[0] & 1;
  const uint32_t count = data[1] | data[2] << 8 | data[3] << 16 | static_cast<uint32_t>(data[4]) << 24;
  data += 5;
  size -= 5;

  Mixer mixer;
  auto pcm = std::make_shared<Pcm>();
  if (DecodeSound(f, count, data, size, *pcm)) {
    VoiceStart v;
    v.pcm = pcm;
    v.inPoint44 = count % 977;
    v.loops = 2;
    v.envelope = {{0, 0, 32768}, {count % 5000, 32768, 100}};
    mixer.Start(v);
  }
  // Blocks of a few hundred bytes, cut where the data says.
  StreamDecoder dec(f);
  VoiceId stream = mixer.StartStream(f.Rate(), f.format == SoundFormat::kMp3 ? 2 : f.Channels(), 1);
  size_t at = 0;
  for (int block = 0; at < size && block < 64; ++block) {
    size_t n = std::min<size_t>(size - at, 64 + data[at] * 4u);
    Pcm part;
    dec.Decode(data + at, n, block == 0, part);
    mixer.QueueStream(stream, part);
    at += n;
  }
  std::vector<int16_t> out(2 * 2048);
  mixer.Mix(out.data(), 2048);
  mixer.TakeFinished();
  return 0;
}
