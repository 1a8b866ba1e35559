#pragma once
// An INI file read and written through the system's profile functions, so names match
// without regard to case and every write reaches the file at once. A bare file name
// lives in the Windows directory.
#include <stdexcept>
#include <string>

namespace lumadex::ui {

class EIniFileException : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class TIniFile {
 public:
  explicit TIniFile(std::string fileName) : FFileName(std::move(fileName)) {}
  const std::string& FileName() const { return FFileName; }
  // Missing file, section or key: the default.
  std::string ReadString(const std::string& section, const std::string& key, const std::string& def) const;
  // A decimal or "$"/"0x"/"0X" hexadecimal integer, else the default.
  int ReadInteger(const std::string& section, const std::string& key, int def) const;
  bool ReadBool(const std::string& section, const std::string& key, bool def) const;
  // Throws EIniFileException("Unable to write to <file>") when the write fails.
  void WriteString(const std::string& section, const std::string& key, const std::string& value);
  void WriteInteger(const std::string& section, const std::string& key, int value);
  void WriteBool(const std::string& section, const std::string& key, bool value);

 private:
  std::string FFileName;
};

}  // namespace lumadex::ui
