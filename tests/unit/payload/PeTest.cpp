/*
 * Checks how ReadPeInfo reads the headers and import table of an executable held in memory. One
 * test compares its findings with the PeSpec the file was made from, the other spoils a good file
 * in one place per case and expects a refusal with a reason. The patch positions depend on the
 * fixed layout that MakePe produces.
 */
#include <gtest/gtest.h>

#include "payload/PeFile.h"
#include "tests/unit/payload/Fixtures.h"

using namespace lumadex::payload;
using namespace fixtures;

namespace {

TEST(PeFile, ReadsMachineSubsystemImportsAndImageEnd) {
  struct Case {
    PeSpec spec;
    TPeMachine machine;
    TPeSubsystem subsystem;
  };
  const Case cases[] = {
      {{false, 2, {"KERNEL32.dll", "USER32.dll", "GDI32.dll"}}, TPeMachine::I386, TPeSubsystem::Gui},
      {{true, 3, {"msvcrt.dll"}}, TPeMachine::X64, TPeSubsystem::Console},
      {{false, 2, {}}, TPeMachine::I386, TPeSubsystem::Gui},
  };
  for (const auto& c : cases) {
    Bytes file = MakePe(c.spec);
    // Bytes appended behind the last section do not belong to the image.
    file.resize(file.size() + 300, 0xAB);
    TPeInfo info;
    std::string error;
    ASSERT_TRUE(ReadPeInfo(file, info, error)) << error;
    EXPECT_EQ(info.Machine, c.machine);
    EXPECT_EQ(info.Pe32Plus, c.spec.x64);
    EXPECT_EQ(info.Subsystem, c.subsystem);
    EXPECT_FALSE(info.IsDll);
    EXPECT_EQ(info.ImportedDlls, c.spec.dlls);
    EXPECT_EQ(info.ImageEnd, 0x400u);
  }
}

TEST(PeFile, DamagedOrForeignFilesAreRefused) {
  const Bytes good = MakePe();
  auto patched = [&](std::size_t at, std::uint32_t v) {
    Bytes b = good;
    PutLe32(b, at, v);
    return b;
  };
  // The signature is at 0x40, the 20-byte file header at 0x44 and the optional header at 0x58. A
  // PE32 optional header takes 224 bytes, so the section header starts at 0x138, with its raw data
  // size 16 bytes in.
  const std::size_t section = 0x58 + 224;
  struct Case {
    const char* name;
    Bytes bytes;
  };
  const Case cases[] = {
      {"empty", {}},
      {"text", ToBytes(std::string(100, 'x'))},
      {"PE header offset beyond the file", patched(0x3C, 0x7FFFFFF0)},
      {"no PE signature", patched(0x40, 0x12345678)},
      {"not an executable image", patched(0x44 + 16, 224)},  // characteristics cleared
      {"unknown optional header", patched(0x58, 0x1234)},
      {"section raw data beyond the file", patched(section + 16, 0x10000)},
      {"import table outside every section", patched(0x58 + 96 + 8, 0x9000)},
      {"import name outside every section", patched(0x200 + 12, 0x9000)},
      {"cut short of its sections", Bytes(good.begin(), good.begin() + 0x210)},
  };
  for (const auto& c : cases) {
    TPeInfo info;
    std::string error;
    EXPECT_FALSE(ReadPeInfo(c.bytes, info, error)) << c.name;
    EXPECT_FALSE(error.empty()) << c.name;
  }
}

}  // namespace
