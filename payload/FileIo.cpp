/*
 * Reads whole files into memory under a size limit, replaces files by way of a temporary
 * neighbour, and converts and compares paths. The reader and the writer report failure as false
 * plus a one-line error, which the writer builds with PathText so that the path suits the console.
 * The functions share no state and can be called in any order.
 */
#include "payload/FileIo.h"

#include <chrono>
#include <fstream>
#include <random>
#include <system_error>

#include "base/Gbk.h"

namespace lumadex::payload {

namespace fs = std::filesystem;

bool ReadFileBytes(const fs::path& path, const std::string& label, std::vector<std::uint8_t>& out,
                   std::string& error, std::uint64_t maxSize) {
  out.clear();
  std::error_code ec;
  // Some platforms let a directory be opened as a stream, and its reported size would mean
  // nothing. A missing path gives false here and fails at the open below.
  if (fs::is_directory(path, ec)) {
    error = label + " is a directory";
    return false;
  }
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    error = "cannot open " + label;
    return false;
  }
  in.seekg(0, std::ios::end);
  const auto end = in.tellg();
  if (!in || end < 0) {
    error = "cannot read " + label;
    return false;
  }
  const auto size = static_cast<std::uint64_t>(end);
  // Checked before the resize, so an oversized file costs no memory; a file of exactly maxSize
  // bytes passes.
  if (size > maxSize) {
    error = label + " is too large: " + std::to_string(size) + " bytes, at most " +
            std::to_string(maxSize) + " allowed";
    return false;
  }
  in.seekg(0, std::ios::beg);
  out.resize(static_cast<std::size_t>(size));
  // If the file has shrunk since it was measured, the read comes up short and `out` is emptied, so
  // no partial content gets out.
  if (size != 0 && !in.read(reinterpret_cast<char*>(out.data()), static_cast<std::streamsize>(size))) {
    out.clear();
    error = "cannot read " + label;
    return false;
  }
  return true;
}

bool WriteFileAtomically(const fs::path& path,
                         const std::function<bool(std::ostream&, std::string&)>& write,
                         std::string& error) {
  // A name of our own beside the target, so that the final rename stays on one volume.
  std::mt19937_64 rng(static_cast<std::uint64_t>(
      std::chrono::steady_clock::now().time_since_epoch().count()) ^ std::random_device{}());
  fs::path tmp = path;
  tmp += ".tmp" + std::to_string(rng() % 1000000000ull);

  std::error_code ec;
  bool ok = false;
  {
    // The stream lives in its own block so that it is closed before the rename; Windows generally
    // refuses to rename a file that is still open for writing.
    std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
    if (!out) {
      error = "cannot create a file in the folder of " + PathText(path);
      return false;
    }
    ok = write(out, error);
    if (ok) {
      // Buffered data may fail only when it reaches the disk. Flushing here makes that visible,
      // whereas the destructor would close the file without reporting it.
      out.flush();
      if (!out) {
        error = "cannot write " + PathText(path);
        ok = false;
      }
    }
  }
  if (ok) {
    fs::rename(tmp, path, ec);
    if (ec) {
      error = "cannot replace " + PathText(path) + ": " + ec.message();
      ok = false;
    }
  }
  // Reuses `ec`, whose message is already in `error`; a failed removal is not reported.
  if (!ok) fs::remove(tmp, ec);
  return ok;
}

fs::path PathFromArg(const std::string& arg) {
#ifdef _WIN32
  // Plain ASCII is valid UTF-8 and comes out the same by either route.
  const std::string utf8 = base::IsValidUtf8(arg) ? arg : base::GbkToUtf8(arg);
  return fs::path(std::u8string(utf8.begin(), utf8.end()));
#else
  return fs::path(arg);
#endif
}

std::string PathText(const fs::path& p) {
#ifdef _WIN32
  const std::u8string u8 = p.u8string();
  return base::Utf8ToGbk(std::string(u8.begin(), u8.end()));
#else
  return p.string();
#endif
}

bool SameFile(const fs::path& a, const fs::path& b) {
  std::error_code ec;
  if (fs::exists(a, ec) && fs::exists(b, ec)) {
    // Compares the files themselves, so two links to one file match. If it fails, the path
    // comparison below decides.
    const bool same = fs::equivalent(a, b, ec);
    if (!ec) return same;
  }
  // Resolves the part of the path that exists and normalises the rest as text, so an output file
  // that has not been created yet can be compared too.
  const fs::path ca = fs::weakly_canonical(fs::absolute(a, ec), ec);
  const fs::path cb = fs::weakly_canonical(fs::absolute(b, ec), ec);
  return ca == cb;
}

}  // namespace lumadex::payload
