// The payload steps of the form's creation: finding the payload in the saver's own
// executable, and turning its entries into the movie file, texts and pictures.
#include <algorithm>

#include "app/VexaForm.h"
#include "payload/Extract.h"
#include "payload/Picture.h"

namespace lumadex::app {

namespace {

// The saver's own executable, opened for reading with sharing that denies writers.
class ExeFile final : public payload::IRandomAccessFile {
 public:
  explicit ExeFile(const std::wstring& path)
      : FHandle(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr)) {}
  ~ExeFile() override {
    if (FHandle != INVALID_HANDLE_VALUE) CloseHandle(FHandle);
  }
  bool IsOpen() const { return FHandle != INVALID_HANDLE_VALUE; }
  bool Size(std::uint64_t& size) override {
    LARGE_INTEGER li;
    if (!GetFileSizeEx(FHandle, &li)) return false;
    size = static_cast<std::uint64_t>(li.QuadPart);
    return true;
  }
  std::size_t ReadAt(std::uint64_t offset, void* dst, std::size_t count) override {
    std::size_t done = 0;
    while (done < count) {
      OVERLAPPED ov{};
      std::uint64_t at = offset + done;
      ov.Offset = static_cast<DWORD>(at);
      ov.OffsetHigh = static_cast<DWORD>(at >> 32);
      DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(count - done, 1u << 30));
      DWORD got = 0;
      if (!ReadFile(FHandle, static_cast<char*>(dst) + done, chunk, &got, &ov) || got == 0) break;
      done += got;
    }
    return done;
  }

 private:
  HANDLE FHandle;
};

bool WriteWholeFile(const std::wstring& path, const std::vector<std::uint8_t>& bytes) {
  HANDLE h = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  std::size_t done = 0;
  bool ok = true;
  while (ok && done < bytes.size()) {
    DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size() - done, 1u << 30));
    DWORD wrote = 0;
    ok = WriteFile(h, bytes.data() + done, chunk, &wrote, nullptr) && wrote > 0;
    done += wrote;
  }
  ok = CloseHandle(h) && ok;
  if (!ok) DeleteFileW(path.c_str());
  return ok;
}

// RGBA rows as the decoder gives them -> premultiplied BGRA for drawing with alpha.
ui::TPicture ToScreenPicture(const payload::TPicture& p) {
  ui::TPicture out;
  out.Width = p.Width;
  out.Height = p.Height;
  out.LoopCount = p.Plays;
  for (const auto& f : p.Frames) {
    std::vector<std::uint32_t> px(static_cast<std::size_t>(p.Width) * static_cast<std::size_t>(p.Height));
    for (std::size_t i = 0; i < px.size(); ++i) {
      const std::uint8_t* s = &f.Rgba[i * 4];
      const unsigned a = s[3];
      const unsigned r = s[0] * a / 255, g = s[1] * a / 255, b = s[2] * a / 255;
      px[i] = (a << 24) | (r << 16) | (g << 8) | b;
    }
    out.Frames.push_back(std::move(px));
    out.DelaysMs.push_back(f.DelayMs);
  }
  return out;
}

}  // namespace

bool TvexaForm::LoadPayload() {
  ExeFile exe(ui::ExePathW());
  if (!exe.IsOpen()) return false;
  return payload::LoadPayload(exe, FPayloadState);
}

void TvexaForm::ParsePayload() { payload::ParsePayload(FPayloadState); }

void TvexaForm::ExtractInfo() { payload::ExtractInfo(FPayloadState, FInfo); }

void TvexaForm::ExtractCredits() {
  std::vector<std::string> lines;
  if (payload::ExtractCredits(FPayloadState, lines)) {
    CRPanel3->Strings()->BeginUpdate();
    CRPanel3->Strings()->Clear();
    for (auto& l : lines) CRPanel3->Strings()->Add(std::move(l));
    CRPanel3->Strings()->EndUpdate();
  }
}

void TvexaForm::BuildMovieFileName() {
  // The wide system directory converted to GBK keeps the name right whatever the
  // machine's ANSI code page is.
  wchar_t sys[MAX_PATH];
  UINT n = GetSystemDirectoryW(sys, MAX_PATH);
  const std::string dir = n > 0 && n < MAX_PATH ? ui::Narrow(std::wstring(sys, n)) : std::string();
  FMovieFile = ui::Wide(payload::BuildMovieFileName(dir, ui::Narrow(ui::ExePathW())));
}

void TvexaForm::ExtractMovie() {
  if (FPayloadState.FMovieIndex <= 0) return;
  const std::vector<std::uint8_t> bytes = payload::CopyEntry(FPayloadState, FPayloadState.FMovieIndex);
  BuildMovieFileName();
  if (WriteWholeFile(FMovieFile, bytes)) return;
  // A normal user cannot write to the system directory on today's Windows: the same
  // name in the user's temporary directory still lets the saver play.
  wchar_t tmp[MAX_PATH];
  DWORD tn = GetTempPathW(MAX_PATH, tmp);
  const std::wstring name = FMovieFile.substr(FMovieFile.find_last_of(L'\\') + 1);
  if (tn > 0 && tn < MAX_PATH) {
    std::wstring alt = std::wstring(tmp, tn);
    if (!alt.empty() && alt.back() != L'\\') alt += L'\\';
    alt += name;
    if (WriteWholeFile(alt, bytes)) {
      FMovieFile = alt;
      return;
    }
  }
  FMovieFile.clear();  // no movie file: creation goes on without a movie
}

void TvexaForm::ExtractTicker() {
  std::vector<std::string> lines;
  payload::ExtractTicker(FPayloadState, lines);
  if (FPayloadState.FTickerIndex > 0) FTickerLines->Assign(lines);
}

void TvexaForm::ExtractPicture(int number, bool isJpeg) {
  const std::int32_t slot = number == 1 ? FPayloadState.FImage1Index : FPayloadState.FImage2Index;
  ui::TImage* image = number == 1 ? adImage1 : adImage2;
  payload::TPicture decoded;
  std::string why;
  // A picture that does not decode leaves its control empty where it was designed.
  if (!payload::DecodePicture(payload::CopyEntry(FPayloadState, slot), isJpeg, decoded, why)) return;
  image->SetPicture(ToScreenPicture(decoded));
  const payload::TPicturePlace at =
      payload::PlacePicture(number, GPanel1->Width(), GPanel1->Height(), image->Width(), image->Height());
  image->SetBounds(at.Left, at.Top, image->Width(), image->Height());
}

}  // namespace lumadex::app
