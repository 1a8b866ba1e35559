/*
 * Reads and writes settings in an INI file through the Windows profile functions, converting
 * between byte strings and UTF-16. Integers and booleans pass through the string methods, so a
 * failed write of either also raises EIniFileException.
 */
#include "ui/IniFiles.h"

#include "base/Text.h"
#include "ui/Win.h"

namespace lumadex::ui {

std::string TIniFile::ReadString(const std::string& section, const std::string& key, const std::string& def) const {
  std::wstring buf(2048, L'\0');
  DWORD n = GetPrivateProfileStringW(Wide(section).c_str(), Wide(key).c_str(), Wide(def).c_str(), buf.data(),
                                     static_cast<DWORD>(buf.size()), Wide(FFileName).c_str());
  // The returned count excludes the terminator; with this buffer, values are cut at 2047
  // characters.
  buf.resize(n);
  return Narrow(buf);
}

int TIniFile::ReadInteger(const std::string& section, const std::string& key, int def) const {
  std::string s = ReadString(section, key, "");
  // A missing key and an empty value both give the default.
  if (s.empty()) return def;
  return base::StrToIntDef(s, def);
}

bool TIniFile::ReadBool(const std::string& section, const std::string& key, bool def) const {
  // The default travels as 1 or 0, and a stored number other than 0, such as 7, reads as true.
  return ReadInteger(section, key, def ? 1 : 0) != 0;
}

void TIniFile::WriteString(const std::string& section, const std::string& key, const std::string& value) {
  if (!WritePrivateProfileStringW(Wide(section).c_str(), Wide(key).c_str(), Wide(value).c_str(),
                                  Wide(FFileName).c_str()))
    throw EIniFileException("Unable to write to " + FFileName);
}

void TIniFile::WriteInteger(const std::string& section, const std::string& key, int value) {
  WriteString(section, key, std::to_string(value));
}

void TIniFile::WriteBool(const std::string& section, const std::string& key, bool value) {
  WriteString(section, key, value ? "1" : "0");
}

}  // namespace lumadex::ui
