// The parts of file access that are the same on every system, over the per-system calls.
#include "platform/FileAccess.h"

#include <memory>
#include <system_error>

namespace platform {

std::int64_t fileLength(std::FILE* file) {
    // The position is saved so the seek to the end can be undone; if that seek back fails, the
    // length is withheld as -1 and the stream stays at its end.
    const std::int64_t here = fileTell(file);
    if (here < 0 || !fileSeek(file, 0, SEEK_END)) return -1;
    const std::int64_t end = fileTell(file);
    return fileSeek(file, here, SEEK_SET) ? end : -1;
}

bool readWholeFile(const std::string& utf8Path, std::size_t maxBytes, std::vector<unsigned char>& bytes) {
    bytes.clear();
    // The deleter closes the file on every return below; a null result from openFile leaves the
    // pointer empty, with nothing to close.
    const std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(openFile(utf8Path, "rb"), &std::fclose);
    if (!file) return false;
    const std::int64_t length = fileLength(file.get());
    // The length is compared before resize, so a file over maxBytes allocates nothing; negative
    // lengths are turned away before the unsigned cast.
    if (length < 0 || static_cast<std::uint64_t>(length) > maxBytes) return false;
    bytes.resize(static_cast<std::size_t>(length));
    // An empty file skips fread and succeeds with `bytes` empty; a short read clears them, so a
    // failure never leaves partial data.
    if (!bytes.empty() && std::fread(bytes.data(), 1, bytes.size(), file.get()) != bytes.size()) {
        bytes.clear();
        return false;
    }
    return true;
}

std::filesystem::path utf8Path(const std::string& utf8Name) { return std::filesystem::u8path(utf8Name); }

std::string utf8Name(const std::filesystem::path& path) { return path.u8string(); }

PathKind pathKind(const std::string& utf8Path) {
    std::error_code ec;
    const std::filesystem::file_status status = std::filesystem::status(platform::utf8Path(utf8Path), ec);
    if (std::filesystem::is_regular_file(status)) return PathKind::File;
    if (std::filesystem::is_directory(status)) return PathKind::Folder;
    return std::filesystem::exists(status) ? PathKind::Other : PathKind::Missing;
}

bool removeFile(const std::string& utf8Path, std::string& error) {
    std::error_code ec;
    // std::filesystem::remove reports a missing name by returning false with no error code, so
    // that case returns true.
    std::filesystem::remove(platform::utf8Path(utf8Path), ec);
    if (ec) error = ec.message();
    return !ec;
}

bool makeFolders(const std::string& utf8Path, std::string& error) {
    std::error_code ec;
    const std::filesystem::path folder = platform::utf8Path(utf8Path);
    std::filesystem::create_directories(folder, ec);
    if (!ec && !std::filesystem::is_directory(folder, ec) && !ec) ec = std::make_error_code(std::errc::not_a_directory);
    if (ec) error = ec.message();
    return !ec;
}

bool enterFolder(const std::string& utf8Path, std::string& error) {
    std::error_code ec;
    std::filesystem::current_path(platform::utf8Path(utf8Path), ec);
    if (ec) error = ec.message();
    return !ec;
}

}  // namespace platform
