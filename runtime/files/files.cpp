// Whole-file access, renaming, deleting and measuring files.
#include "files.h"

#include <windows.h>

#include <algorithm>
#include <new>

#include "gbk.h"

namespace zanvo {

namespace {

// Closes the handle on every path out of a function.
class FileHandle {
 public:
  explicit FileHandle(HANDLE h) : h_(h) {}
  ~FileHandle() {
    if (valid()) CloseHandle(h_);
  }
  FileHandle(const FileHandle&) = delete;
  FileHandle& operator=(const FileHandle&) = delete;
  bool valid() const { return h_ != INVALID_HANDLE_VALUE; }
  HANDLE get() const { return h_; }
  // Closes now, for callers that must know whether closing worked.
  bool Close() {
    HANDLE h = h_;
    h_ = INVALID_HANDLE_VALUE;
    return CloseHandle(h) != 0;
  }

 private:
  HANDLE h_;
};

// Reads up to `size` bytes; returns how many arrived.
size_t ReadUpTo(HANDLE file, char* into, size_t size) {
  size_t done = 0;
  while (done < size) {
    DWORD want = static_cast<DWORD>(std::min<size_t>(size - done, 1u << 30));
    DWORD got = 0;
    if (!ReadFile(file, into + done, want, &got, nullptr) || got == 0) break;
    done += got;
  }
  return done;
}

bool WriteAll(HANDLE file, const Bytes& block) {
  size_t done = 0;
  while (done < block.size()) {
    DWORD want = static_cast<DWORD>(std::min<size_t>(block.size() - done, 1u << 30));
    DWORD put = 0;
    if (!WriteFile(file, block.data() + done, want, &put, nullptr) || put == 0) return false;
    done += put;
  }
  return true;
}

}  // namespace

Bytes ReadWholeFile(const Text& path) {
  if (path.empty()) return Bytes();
  // Other readers may share the file; writers are kept out while it is read.
  FileHandle file(CreateFileW(ToWide(path).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file.valid()) return Bytes();
  LARGE_INTEGER length;
  if (!GetFileSizeEx(file.get(), &length) || length.QuadPart <= 0) return Bytes();
  if (static_cast<unsigned long long>(length.QuadPart) > kMaxWholeFileSize) return Bytes();
  Bytes result;
  try {
    result.str().resize(static_cast<size_t>(length.QuadPart));
  } catch (const std::bad_alloc&) { return Bytes(); }
  result.str().resize(ReadUpTo(file.get(), result.str().data(), result.size()));
  return result;
}

namespace {

// The folder part of a path as the platform takes it; "." for a bare name.
std::wstring FolderOf(const std::wstring& path) {
  const size_t slash = path.find_last_of(L"\\/");
  if (slash == std::wstring::npos) return L".";
  return path.substr(0, slash + (slash == 0 || path[slash - 1] == L':' ? 1 : 0));
}

// Writes the blocks into the new file `temporary` and forces them to the disk, so that
// the file that replaces the target is whole before the target's name points to it.
bool WriteFlushed(const std::wstring& temporary, const Bytes* const* blocks, size_t count) {
  FileHandle file(
      CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr, TRUNCATE_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file.valid()) return false;
  for (size_t i = 0; i < count; ++i) {
    if (blocks[i] && !WriteAll(file.get(), *blocks[i])) return false;
  }
  return FlushFileBuffers(file.get()) && file.Close();
}

}  // namespace

Text WriteBeside(const Text& path, const Bytes* const* blocks, size_t count) {
  if (path.empty()) return Text();
  // In the target's folder, on its volume, so that putting it in place is one rename.
  wchar_t temporary[MAX_PATH + 1] = {};
  if (!GetTempFileNameW(FolderOf(ToWide(path)).c_str(), L"zv", 0, temporary)) return Text();
  if (WriteFlushed(temporary, blocks, count)) return PathFromWide(temporary);
  DeleteFileW(temporary);
  return Text();
}

bool PutInPlace(const Text& written, const Text& path) {
  if (written.empty()) return false;
  const std::wstring from = ToWide(written);
  if (!path.empty() &&
      MoveFileExW(from.c_str(), ToWide(path).c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
    return true;
  DeleteFileW(from.c_str());
  return false;
}

bool WriteWholeFileBlocks(const Text& path, const Bytes* const* blocks, size_t count) {
  return PutInPlace(WriteBeside(path, blocks, count), path);
}

Written WriteNewFile(const Text& path, const Bytes& content) {
  if (path.empty()) return Written::Failed;
  const std::wstring wide = ToWide(path);
  FileHandle file(CreateFileW(wide.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file.valid()) {
    const DWORD error = GetLastError();
    return error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS ? Written::Exists : Written::Failed;
  }
  bool complete = WriteAll(file.get(), content);
  complete = file.Close() && complete;
  if (!complete) DeleteFileW(wide.c_str());
  return complete ? Written::Done : Written::Failed;
}

bool WriteUnderNewName(const Bytes& content, int attempts, const std::function<Text(int)>& nameOf) {
  for (int attempt = 0; attempt < attempts; ++attempt) {
    switch (WriteNewFile(nameOf(attempt), content)) {
      case Written::Done: return true;
      case Written::Failed: return false;
      case Written::Exists: break;
    }
  }
  return false;
}

bool RenameFile(const Text& oldPath, const Text& newPath) {
  if (oldPath.empty() || newPath.empty()) return false;
  return MoveFileExW(ToWide(oldPath).c_str(), ToWide(newPath).c_str(), MOVEFILE_COPY_ALLOWED) != 0;
}

bool RemoveFile(const Text& path) {
  if (path.empty()) return false;
  return DeleteFileW(ToWide(path).c_str()) != 0;
}

int32_t FileSize(const Text& path) {
  if (path.empty()) return -1;
  WIN32_FIND_DATAW found;
  HANDLE search = FindFirstFileW(ToWide(path).c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return -1;
  FindClose(search);
  return static_cast<int32_t>(found.nFileSizeLow);
}

}  // namespace zanvo
