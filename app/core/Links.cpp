/*
 * Turns link texts and the running program's path into strings for the shell to open. A link
 * passes through LinkTarget, which picks web address or mail. The send-to-friend path first goes
 * through LongPathName, then into a fixed GBK mail body. System access runs through the IShell and
 * IFileFinder arguments.
 */
#include "app/core/Links.h"

#include "app/core/AnsiText.h"

namespace lumadex::app {

std::optional<std::string> LinkTarget(std::string_view link) {
  if (link.empty()) return std::nullopt;
  if (link.starts_with("http://") || link.starts_with("https://")) return std::string(link);
  return "mailto:" + std::string(link);
}

void OpenLink(std::string_view link, IShell& shell) {
  if (auto target = LinkTarget(link)) shell.Open(*target);
}

std::string SendToFriendText(std::string_view longPath) {
  std::string s = "mailto:?body=";
  // "如果要发送本屏保,请将 " (to send this screen saver, please attach)
  s += "\xC8\xE7\xB9\xFB\xD2\xAA\xB7\xA2\xCB\xCD\xB1\xBE\xC6\xC1\xB1\xA3,\xC7\xEB\xBD\xAB ";
  s += longPath;
  // " 作为附件。" (as an attachment)
  s += " \xD7\xF7\xCE\xAA\xB8\xBD\xBC\xFE\xA1\xA3";
  // "收到邮件后将附件中的scr文件保存到本地后用鼠标右键点击即可安装。"
  s += "\xCA\xD5\xB5\xBD\xD3\xCA\xBC\xFE\xBA\xF3\xBD\xAB\xB8\xBD\xBC\xFE\xD6\xD0\xB5\xC4"
       "scr"
       "\xCE\xC4\xBC\xFE\xB1\xA3\xB4\xE6\xB5\xBD\xB1\xBE\xB5\xD8\xBA\xF3\xD3\xC3\xCA\xF3"
       "\xB1\xEA\xD3\xD2\xBC\xFC\xB5\xE3\xBB\xF7\xBC\xB4\xBF\xC9\xB0\xB2\xD7\xB0\xA1\xA3";
  return s;
}

void SendToFriend(std::string_view exePath, IFileFinder& finder, IShell& shell) {
  shell.Open(SendToFriendText(LongPathName(exePath, finder)));
}

namespace {

// Resolves the last component of result in place.
void ResolveLast(std::string& result, IFileFinder& finder) {
  const bool slash = !result.empty() && result.back() == '\\';
  const std::string body = slash ? result.substr(0, result.size() - 1) : result;
  // A bare "C:" or "\\server\share" has no component to look up, and the empty body left by a
  // leading backslash stops here too.
  if (body.size() <= DriveLength(body)) return;
  const size_t delim = LastDelimiter(body, "\\:");
  // Without a delimiter the whole body is the name. For "C:\PROGRA~1", delim is 2 and start is 3,
  // so "C:\" is kept and only the rest is replaced.
  const size_t start = delim == std::string::npos ? 0 : delim + 1;
  // A wildcard would let the search return some other entry's name.
  if (body.find_first_of("*?", start) != std::string::npos) return;
  const auto stored = finder.FindStoredName(body);
  if (!stored || stored->empty()) return;
  result = body.substr(0, start) + *stored + (slash ? "\\" : "");
}

}  // namespace

std::string LongPathName(std::string_view path, IFileFinder& finder) {
  std::string result;
  size_t pieceStart = 0;
  for (size_t i = 0; i < path.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(path[i]);
    if (IsGbkLeadByte(c)) {
      ++i;  // a trail byte 0x5C is part of a character, not a separator
      continue;
    }
    if (c == '\\') {
      // The piece keeps its backslash, and earlier components in result have already been through
      // ResolveLast, so each lookup runs on the rebuilt path.
      result.append(path.substr(pieceStart, i + 1 - pieceStart));
      ResolveLast(result, finder);
      pieceStart = i + 1;
    }
  }
  // A path ending in a backslash had its last component handled in the loop.
  if (pieceStart < path.size()) {
    result.append(path.substr(pieceStart));
    ResolveLast(result, finder);
  }
  return result;
}

}  // namespace lumadex::app
