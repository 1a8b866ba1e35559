/*
 * Decodes little-endian numbers, strings and bit-packed records. Byte and bit reads share one
 * position: a bit read takes a whole byte into bitBuf_ and serves it from the top bit down, and a
 * byte read first throws away the bits left over. Nothing clears the overrun mark, so a caller can
 * read several fields and test it once.
 */
#pragma once
// Bounds-checked reader over one tag's bytes. Reading past the end never touches memory
// outside the buffer: it yields zeros and sets Overrun(), so a corrupt tag parses to
// harmless values and the caller can drop it.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "player/swf/model/Types.h"

namespace lumadex::swf {

// Borrows the buffer, which must outlive the reader. pos_ never exceeds size_, and bitCount_ is 0
// to 7 between calls.
class Reader {
 public:
  Reader(const uint8_t* data, size_t size) : p_(data), size_(size) {}

  size_t Pos() const { return pos_; }
  size_t Size() const { return size_; }
  size_t Left() const { return pos_ < size_ ? size_ - pos_ : 0; }
  bool Overrun() const { return overrun_; }
  const uint8_t* Data() const { return p_; }
  // At the end this is one past the last byte and Left() is 0, so the two still form a valid,
  // empty range.
  const uint8_t* Here() const { return p_ + (pos_ < size_ ? pos_ : size_); }

  void Align() { bitCount_ = 0; }
  void Skip(size_t n) {
    Align();
    if (n > Left()) { overrun_ = true; pos_ = size_; } else pos_ += n;
  }
  // Unlike Skip, a target past the end is clamped without marking an overrun.
  void Seek(size_t pos) { Align(); pos_ = pos > size_ ? size_ : pos; }

  uint8_t U8() {
    Align();
    if (pos_ >= size_) { overrun_ = true; return 0; }
    return p_[pos_++];
  }
  // The low byte is read in its own statement because the operands of | have no fixed order of
  // evaluation.
  uint16_t U16() { uint16_t lo = U8(); return static_cast<uint16_t>(lo | (U8() << 8)); }
  uint32_t U32() { uint32_t lo = U16(); return lo | (static_cast<uint32_t>(U16()) << 16); }
  int16_t S16() { return static_cast<int16_t>(U16()); }
  int32_t S32() { return static_cast<int32_t>(U32()); }
  float Fixed8() { return S16() / 256.0f; }
  // IEEE half precision; infinities and NaNs read as 0.
  float F16() {
    uint16_t h = U16();
    int exp = (h >> 10) & 0x1f, frac = h & 0x3ff;
    if (exp == 31) return 0;
    // Subnormals lack the implied 1024. Exponent 15 with fraction 0 gives 1024 / 1024 = 1.
    float v = exp == 0 ? std::ldexp(static_cast<float>(frac), -24) : std::ldexp(static_cast<float>(frac + 1024), exp - 25);
    return (h & 0x8000) ? -v : v;
  }
  double Fixed16() { return S32() / 65536.0; }
  float F32() {
    uint32_t u = U32();
    float f;
    static_assert(sizeof f == 4);
    std::memcpy(&f, &u, 4);
    return f;
  }
  // AVM1 doubles store the high 32-bit word first.
  double D64Swapped() {
    uint64_t hi = U32(), lo = U32();
    uint64_t u = (hi << 32) | lo;
    double d;
    std::memcpy(&d, &u, 8);
    return d;
  }
  // Seven bits per byte, lowest first, for at most five bytes: 81 01 is 1 + 128 = 129.
  uint32_t EncodedU32() {
    uint32_t v = 0;
    for (int i = 0; i < 5; ++i) {
      uint8_t b = U8();
      v |= static_cast<uint32_t>(b & 0x7f) << (7 * i);
      if (!(b & 0x80)) break;
    }
    return v;
  }
  std::string String() {
    Align();
    std::string s;
    while (pos_ < size_ && p_[pos_] != 0) s.push_back(static_cast<char>(p_[pos_++]));
    // Without a terminator, the text so far is returned and the overrun marked.
    if (pos_ < size_) ++pos_; else overrun_ = true;
    return s;
  }

  uint32_t UB(unsigned n) {
    uint32_t v = 0;
    for (unsigned i = 0; i < n; ++i) {
      if (bitCount_ == 0) {
        if (pos_ >= size_) {
          overrun_ = true;
          // Missing bits count as zeros: UB(10) with only ff left gives 255 << 2 = 1020. Shifting
          // by 32 or more would be undefined.
          return n - i >= 32 ? 0 : v << (n - i);
        }
        bitBuf_ = p_[pos_++];
        bitCount_ = 8;
      }
      --bitCount_;
      v = (v << 1) | ((bitBuf_ >> bitCount_) & 1);
    }
    return v;
  }
  int32_t SB(unsigned n) {
    if (n == 0) return 0;
    uint32_t v = UB(n);
    // Extends the sign: five bits 11110 read as 30 and become -2.
    if (n < 32 && (v & (1u << (n - 1)))) v |= ~0u << n;
    return static_cast<int32_t>(v);
  }
  bool Flag() { return UB(1) != 0; }

  Rect ReadRect() {
    Align();
    unsigned n = UB(5);
    Rect r;
    r.xmin = SB(n); r.xmax = SB(n); r.ymin = SB(n); r.ymax = SB(n);
    Align();
    return r;
  }
  Matrix ReadMatrix() {
    Align();
    Matrix m;
    if (Flag()) { unsigned n = UB(5); m.a = SB(n) / 65536.0; m.d = SB(n) / 65536.0; }
    if (Flag()) { unsigned n = UB(5); m.b = SB(n) / 65536.0; m.c = SB(n) / 65536.0; }
    unsigned n = UB(5);
    m.tx = SB(n);
    m.ty = SB(n);
    Align();
    return m;
  }
  CxForm ReadCxForm(bool withAlpha) {
    Align();
    CxForm c;
    // The flag for the added terms comes first, but the multipliers precede them in the data; 256
    // is a factor of 1.
    bool hasAdd = Flag(), hasMult = Flag();
    unsigned n = UB(4);
    if (hasMult) {
      c.rm = SB(n) / 256.0f; c.gm = SB(n) / 256.0f; c.bm = SB(n) / 256.0f;
      if (withAlpha) c.am = SB(n) / 256.0f;
    }
    if (hasAdd) {
      c.ra = static_cast<float>(SB(n)); c.ga = static_cast<float>(SB(n)); c.ba = static_cast<float>(SB(n));
      if (withAlpha) c.aa = static_cast<float>(SB(n));
    }
    Align();
    return c;
  }
  Rgba ReadRgb() { Rgba c; c.r = U8(); c.g = U8(); c.b = U8(); c.a = 255; return c; }
  Rgba ReadRgba() { Rgba c; c.r = U8(); c.g = U8(); c.b = U8(); c.a = U8(); return c; }
  Rgba ReadArgb() { Rgba c; c.a = U8(); c.r = U8(); c.g = U8(); c.b = U8(); return c; }

 private:
  const uint8_t* p_;
  size_t size_;
  size_t pos_ = 0;
  uint32_t bitBuf_ = 0;
  unsigned bitCount_ = 0;
  bool overrun_ = false;
};

}  // namespace lumadex::swf
