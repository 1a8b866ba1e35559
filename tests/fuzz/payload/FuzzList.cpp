// "lumadex list" and the PE reader of "lumadex build" on arbitrary files.
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>

#include "payload/Listing.h"
#include "payload/PeFile.h"

namespace payload = lumadex::payload;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> bytes(data, size);
  payload::MemoryReader file(bytes);
  std::string text, error;
  const bool listed = payload::ListSaver(file, text, error);
  // Success must come with text and no error, failure with an error and no text; any other mix
  // aborts.
  if (listed != error.empty() || listed == text.empty()) std::abort();
  if (!listed && error.find('\n') != std::string::npos) std::abort();

  payload::TPeInfo pe;
  // A message left from the listing would hide a ReadPeInfo failure that sets none.
  error.clear();
  if (payload::ReadPeInfo(bytes, pe, error)) {
    if (pe.ImageEnd > size) std::abort();
  } else if (error.empty()) {
    std::abort();
  }
  return 0;
}
