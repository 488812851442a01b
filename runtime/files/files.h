// Files, settings, processes and the shell. Thin synchronous wrappers around the
// platform: nothing here shows a message, and every failure is only a result (empty
// text or block, false, -1). Paths are GBK texts; both slashes separate folders.
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>

#include "value.h"

namespace zanvo {

// Folder of the running process's executable, without a trailing backslash. Inside a
// library this is still the host program's folder.
Text RunDirectory();

// Folder (without a trailing backslash) and file name of a module's file: the process's
// executable for null, else a library's own (update.dll's, not its host's).
Text ModuleFolder(void* module);
Text ModuleFileName(void* module);

// Files larger than this are not read: ReadWholeFile gives the empty block instead of
// exhausting a 32-bit address space.
constexpr size_t kMaxWholeFileSize = size_t{64} << 20;

// The whole file, read while other writers are denied. Empty path, missing or
// unreadable file, zero length or a file past kMaxWholeFileSize give the empty block.
Bytes ReadWholeFile(const Text& path);

// Writes the blocks back to back into a new file beside `path`, forced to the disk, which
// then takes the path's name in one step, replacing a file there. False for an empty
// path, a missing folder (never created) or any failure; then a file at the path stays
// as it was and the new one is gone.
bool WriteWholeFileBlocks(const Text& path, const Bytes* const* blocks, size_t count);

// The two steps of WriteWholeFileBlocks, for a caller that does something between them:
// the blocks in a new file beside `path`, forced to the disk (its path; empty on any
// failure, and then no file is left), and that file taking the path's name in one step,
// replacing a file there (false: the new file is removed, a file at the path is as it
// was).
Text WriteBeside(const Text& path, const Bytes* const* blocks, size_t count);
bool PutInPlace(const Text& written, const Text& path);

template <typename... More>
bool WriteWholeFile(const Text& path, const Bytes& first, const More&... more) {
  const Bytes* blocks[] = {&first, &more...};
  return WriteWholeFileBlocks(path, blocks, 1 + sizeof...(more));
}

// Creates the file only if it does not exist yet, so no earlier file is ever truncated;
// a write that does not complete leaves no file behind. Exists lets the caller try
// another name.
enum class Written { Done, Exists, Failed };
Written WriteNewFile(const Text& path, const Bytes& content);

// Writes `content` as a new file under the first of the names `nameOf(0)`, `nameOf(1)`,
// … (at most `attempts` of them) that no file has yet, never replacing one. True when
// written.
bool WriteUnderNewName(const Bytes& content, int attempts, const std::function<Text(int attempt)>& nameOf);

// Moves or renames, also to another volume; fails when `newPath` exists.
bool RenameFile(const Text& oldPath, const Text& newPath);
bool RemoveFile(const Text& path);

// Size from the folder listing (the file is not opened, so this works while someone
// writes it): the low 32 bits, or -1 when nothing matches the path.
int32_t FileSize(const Text& path);

// One value of a settings file. Leading bytes up to 0x20 are skipped in the path, the
// section and the key; any of them empty gives the empty text without reading the
// file. Values are cut to 10239 bytes.
Text ReadIniValue(const Text& path, const Text& section, const Text& key, const Text& defaultValue = Text());

// Sets one value of a settings file, adding the section or key when missing; the
// file's other lines stay as they are. False when the file cannot be written.
bool WriteIniValue(const Text& path, const Text& section, const Text& key, const Text& value);

// The kinds of special folder, by the numbers callers pass.
// clang-format off
enum SpecialFolderKind : int {
  kDocumentsFolder = 1, kFavoritesFolder, kDesktopFolder, kFontsFolder, kStartMenuFolder, kProgramsFolder,
  kStartUpFolder, kApplicationDataFolder, kWindowsFolder, kSystemFolder, kTemporaryFolder,
};
// clang-format on

// Ends with a backslash; other kinds and failed look-ups give the empty text. Missing
// folders are not created.
Text SpecialFolder(int kind);

// The shell's verbs and the show modes, by the numbers callers pass; other numbers mean
// the default verb and the normal show.
enum ShellVerb : int { kEditVerb = 1, kExploreVerb, kFindVerb, kOpenVerb, kPrintVerb };
// clang-format off
enum ShowMode : int {
  kShowHidden = 1, kShowNormal, kShowMinimised, kShowMaximised, kShowWithoutActivation, kShowMinimisedToo,
};
// clang-format on

// Asks the shell to apply a verb to a file or folder and returns without waiting. Empty
// parameters or folder count as not given.
void ShellRun(int operation, const Text& file, const Text& parameters = Text(), const Text& folder = Text(),
              int show = 0);

// Terminates (exit code 0) the process owning the top-level window titled `name`, else
// the first process in the system's list whose executable name equals `name`, ignoring
// case. The calling process is not spared.
bool KillProcessByName(const Text& name);
bool KillProcessByName(uint32_t processId);

}  // namespace zanvo
