/*
 * Gives each codec a display name and tells which ones can be decoded.
 */
#include "player/swf/model/Sound.h"

namespace lumadex::swf {

const char* SoundFormatName(SoundFormat f) {
  switch (f) {
    case SoundFormat::kPcmNative: return "PCM (native byte order)";
    case SoundFormat::kAdpcm: return "ADPCM";
    case SoundFormat::kMp3: return "MP3";
    case SoundFormat::kPcmLittle: return "PCM";
    case SoundFormat::kNellymoser16k: return "Nellymoser 16 kHz";
    case SoundFormat::kNellymoser8k: return "Nellymoser 8 kHz";
    case SoundFormat::kNellymoser: return "Nellymoser";
    case SoundFormat::kSpeex: return "Speex";
  }
  // Reached by a value that matches no enumerator, such as 9.
  return "unknown codec";
}

bool SoundFormatSupported(SoundFormat f) {
  // The Nellymoser variants and Speex have names above but yield false here.
  return f == SoundFormat::kPcmNative || f == SoundFormat::kPcmLittle || f == SoundFormat::kAdpcm ||
         f == SoundFormat::kMp3;
}

}  // namespace lumadex::swf
