#pragma once
// How the screen-saver component reads its command line: the platform's argument
// splitting, the switch letter and the mode it selects. Portable, so the mode table is
// tested natively; the Win32 component feeds it GetCommandLine().
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace lumadex::saver {

enum class scrmode : std::uint8_t { mPreview = 0, mRun = 1, mConfig = 2, mPassword = 3 };
enum class TConfigBoxStyle : std::uint8_t { cbsMessageDlg = 0, cbsPanel = 1 };

// Splits a command line as the platform's parameter routine does: runs of characters
// with codes 1..32 separate arguments; double quotes group characters (blanks included)
// and are dropped. Element 0 is the program itself.
std::vector<std::string> SplitCommandLine(std::string_view commandLine);

// The second character of the first argument, upper-cased (ASCII only); 0 when the
// argument has fewer than two characters or there is none.
char SwitchLetter(const std::vector<std::string>& args);

// Argument `index` (1 = first argument) read as a window handle: a signed 32-bit number
// in decimal, or hexadecimal after "$" or "0x"; `fallback` when missing or not a number.
int ParamAsInt(const std::vector<std::string>& args, size_t index, int fallback);

enum class ModeProcedure : std::uint8_t { Preview, MainSaver, ConfigBox, PasswordSet };

struct ModeSelection {
  scrmode mode;
  ModeProcedure procedure;
};

// The mode table: "DEMO1", "DEMO2", "USERDEMO" as a whole run the saver; otherwise the
// switch letter decides ("P" preview, "S" run, "A" password, anything else configure).
ModeSelection SelectModeFor(const std::vector<std::string>& args);

}  // namespace lumadex::saver
