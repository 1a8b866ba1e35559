#include "controls/core/MulDiv.h"

#include <cstdint>

namespace lumadex::controls {

int MulDiv(int a, int b, int c) {
  if (c == 0) return -1;
  const std::int64_t product = static_cast<std::int64_t>(a) * b;
  const bool negative = (product < 0) != (c < 0);
  // |a*b| < 2^62 and |c| <= 2^31, so the magnitudes and the sum below cannot overflow.
  const std::uint64_t num = product < 0 ? 0ull - static_cast<std::uint64_t>(product)
                                        : static_cast<std::uint64_t>(product);
  const std::uint64_t den = c < 0 ? 0ull - static_cast<std::uint64_t>(static_cast<std::int64_t>(c))
                                  : static_cast<std::uint64_t>(c);
  const std::uint64_t q = (num + den / 2) / den;  // halves round up in magnitude
  if (q > 0x7FFFFFFFull) return -1;
  const int r = static_cast<int>(q);
  return negative ? -r : r;
}

}  // namespace lumadex::controls
