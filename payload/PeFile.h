#pragma once
// A small reader of Windows PE executables: enough for the authoring tool to accept a
// saver stub and for the build's checks of the shipped saver (PE32, GUI, which DLLs it
// imports). Every field is read with bounds checks; a damaged file is reported, never
// read past.
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace lumadex::payload {

enum class TPeMachine { Other, I386, X64 };
enum class TPeSubsystem { Other, Gui, Console };

struct TPeInfo {
  TPeMachine Machine = TPeMachine::Other;
  std::uint16_t MachineCode = 0;    // IMAGE_FILE_HEADER.Machine as stored
  bool Pe32Plus = false;            // optional header of PE32+ (64-bit) form
  bool IsDll = false;
  TPeSubsystem Subsystem = TPeSubsystem::Other;
  std::uint16_t SubsystemCode = 0;  // as stored
  std::vector<std::string> ImportedDlls;  // in import-table order, as spelt there
  // File offset just behind the raw data of the last section (at least the headers):
  // where the loaded image ends and anything appended to the file begins.
  std::uint64_t ImageEnd = 0;
};

// True when `file` (the whole file, or at least everything up to the import names) is a
// PE executable image; `info` is filled. False with a one-line reason otherwise. A DLL
// is a PE image too (IsDll tells). The import names are read where they lie inside
// `file`; a table that points outside is reported as an error.
bool ReadPeInfo(std::span<const std::uint8_t> file, TPeInfo& info, std::string& error);

const char* MachineName(TPeMachine m);

}  // namespace lumadex::payload
