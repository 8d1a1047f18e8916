// The output folder on Windows: each folder on a member's path is made if missing, then opened as
// the name itself (FILE_FLAG_OPEN_REPARSE_POINT) and checked through the handle: a reparse point
// (a symbolic link or a junction) or a file is refused. The handles are held, without
// FILE_SHARE_DELETE, until the member is written: no other process can then rename, remove or
// replace those folders, so the names the file is created under still lead through the folders
// checked. New files are created only where no file was (CREATE_NEW, which does not follow a link
// at the name), written under a name of their own and moved over an existing file only when asked.
// Names are UTF-8, turned to UTF-16 here.
#include <windows.h>

#include <filesystem>
#include <random>

#include "OutputFolder.h"
#include "Terminal.h"
#include "platform/WindowsText.h"

namespace archivetool {

namespace {

std::string joined(const std::vector<std::string>& parts, size_t count) {
  std::string path;
  for (size_t i = 0; i < count; ++i) path += (i ? "/" : "") + parts[i];
  return "'" + escaped(path) + "'";
}

// Closes a handle when it goes.
struct HeldHandle {
  HANDLE handle = INVALID_HANDLE_VALUE;
  explicit HeldHandle(HANDLE h) : handle(h) {}
  HeldHandle(HeldHandle&& other) noexcept : handle(other.handle) { other.handle = INVALID_HANDLE_VALUE; }
  HeldHandle(const HeldHandle&) = delete;
  HeldHandle& operator=(const HeldHandle&) = delete;
  HeldHandle& operator=(HeldHandle&&) = delete;
  ~HeldHandle() {
    if (handle != INVALID_HANDLE_VALUE) CloseHandle(handle);
  }
};

// The folder at `path` itself (a link there is opened as the link), shared for reading and writing
// but not for deleting: while the handle is open, the folder cannot be renamed or removed.
HANDLE openFolder(const std::wstring& path) {
  return CreateFileW(path.c_str(), FILE_LIST_DIRECTORY | FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE,
                     nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
}

// The attributes of what `handle` opened; INVALID_FILE_ATTRIBUTES when they cannot be read.
DWORD attributesOf(HANDLE handle) {
  BY_HANDLE_FILE_INFORMATION info;
  return GetFileInformationByHandle(handle, &info) ? info.dwFileAttributes : INVALID_FILE_ATTRIBUTES;
}

bool isReparsePoint(DWORD attributes) {
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
}

// A new file at `path`, never one that exists (a link at the name included).
HANDLE createNew(const std::wstring& path) {
  return CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                     FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
}

// Writes everything and sets the modification time (-1: left as now); false with the error code.
bool fill(HANDLE file, const uint8_t* data, size_t size, std::time_t modified, DWORD& error) {
  while (size > 0) {
    DWORD wrote = 0;
    const DWORD chunk = static_cast<DWORD>(size < 0x40000000u ? size : 0x40000000u);
    if (!WriteFile(file, data, chunk, &wrote, nullptr) || wrote == 0) {
      error = GetLastError();
      return false;
    }
    data += wrote;
    size -= wrote;
  }
  if (modified != std::time_t(-1)) {
    // FILETIME counts 100 ns from 1601-01-01.
    const ULONGLONG ticks = (static_cast<ULONGLONG>(modified) + 11644473600ull) * 10000000ull;
    const FILETIME time{static_cast<DWORD>(ticks), static_cast<DWORD>(ticks >> 32)};
    SetFileTime(file, nullptr, &time, &time);
  }
  return true;
}

}  // namespace

OutputFolder::~OutputFolder() {
  if (rootHandle_) CloseHandle(rootHandle_);
}

bool OutputFolder::open(const std::string& path, std::string& error) {
  std::error_code ec;
  const std::filesystem::path folder = std::filesystem::u8path(path);
  std::filesystem::create_directories(folder, ec);
  if (ec || !std::filesystem::is_directory(folder, ec)) {
    error = "cannot make the output folder '" + escaped(path) + "': " +
            (ec ? ec.message() : std::string("not a folder"));
    return false;
  }
  // The folder the user named may be reached through links; it is held where it is from now on.
  const HANDLE root = CreateFileW(folder.c_str(), FILE_LIST_DIRECTORY, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                  OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (root == INVALID_HANDLE_VALUE) {
    error = "cannot open the output folder '" + escaped(path) + "': " + platform::systemMessage(GetLastError());
    return false;
  }
  rootHandle_ = root;
  rootPath_ = path;
  return true;
}

OutputFolder::Result OutputFolder::write(const std::vector<std::string>& parts, const uint8_t* data,
                                         size_t size, std::time_t modified, ExistingFiles existing,
                                         std::string& reason) {
  std::wstring dir = platform::utf16(rootPath_);
  std::vector<HeldHandle> held;  // the folders of the path, open until the member is written
  for (size_t i = 0; i + 1 < parts.size(); ++i) {
    dir += L"\\" + platform::utf16(parts[i]);
    // Made, then opened, then what was opened checked: nothing can change between the check and the
    // use, since the check reads the handle that the folder is then held by.
    if (!CreateDirectoryW(dir.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS) {
      reason = "cannot make the folder " + joined(parts, i + 1) + ": " + platform::systemMessage(GetLastError());
      return Result::Failed;
    }
    held.emplace_back(openFolder(dir));
    const DWORD attributes =
        held.back().handle == INVALID_HANDLE_VALUE ? INVALID_FILE_ATTRIBUTES : attributesOf(held.back().handle);
    if (isReparsePoint(attributes)) {
      reason = "refused: " + joined(parts, i + 1) + " is a symbolic link or junction";
      return Result::Failed;
    }
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
      reason = "cannot open the folder " + joined(parts, i + 1) + ": " +
               (attributes == INVALID_FILE_ATTRIBUTES ? platform::systemMessage(GetLastError()) : "not a folder");
      return Result::Failed;
    }
  }

  const std::wstring target = dir + L"\\" + platform::utf16(parts.back());
  const std::string shown = joined(parts, parts.size());
  std::wstring created = target;  // the name the data goes to first
  HANDLE file = createNew(created);
  if (file == INVALID_HANDLE_VALUE && (GetLastError() == ERROR_FILE_EXISTS || GetLastError() == ERROR_ALREADY_EXISTS)) {
    const DWORD attributes = GetFileAttributesW(target.c_str());
    const bool folder = attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    const char* what = isReparsePoint(attributes) ? " exists as a symbolic link or junction"
                       : folder                   ? " exists as a folder"
                                                  : " exists";
    if (existing == ExistingFiles::Skip) {
      reason = shown + what;
      return Result::Skipped;
    }
    if (existing == ExistingFiles::Refuse || folder) {
      reason = "refused: " + shown + what +
               (existing == ExistingFiles::Refuse ? " (--overwrite replaces it, --skip-existing keeps it)" : "");
      return Result::Failed;
    }
    // A new file beside it, moved over it once complete (a link there is replaced, not followed).
    std::random_device seed;
    std::mt19937 rng(seed());
    for (int attempt = 0; attempt < 100 && file == INVALID_HANDLE_VALUE; ++attempt) {
      created = dir + L"\\.vxar-" + std::to_wstring(rng() % 100000000u);
      file = createNew(created);
      if (file == INVALID_HANDLE_VALUE && GetLastError() != ERROR_FILE_EXISTS) break;
    }
  }
  if (file == INVALID_HANDLE_VALUE) {
    reason = "cannot create " + shown + ": " + platform::systemMessage(GetLastError());
    return Result::Failed;
  }
  // CREATE_NEW made a plain file; checked on the handle all the same.
  const DWORD made = attributesOf(file);
  if (made == INVALID_FILE_ATTRIBUTES || isReparsePoint(made) || (made & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    CloseHandle(file);
    reason = "refused: " + shown + " was not created as a plain file";
    return Result::Failed;
  }
  DWORD error = 0;
  bool ok = fill(file, data, size, modified, error);
  if (!CloseHandle(file) && ok) {
    ok = false;
    error = GetLastError();
  }
  if (ok && created != target && !MoveFileExW(created.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING)) {
    ok = false;
    error = GetLastError();
  }
  if (!ok) {
    DeleteFileW(created.c_str());
    reason = "cannot write " + shown + ": " + platform::systemMessage(error);
    return Result::Failed;
  }
  return Result::Written;
}

}  // namespace archivetool
