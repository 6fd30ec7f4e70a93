#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string_view>

namespace singrove {

// A regular file kept open for reading anywhere and writing at its end, whose bytes reach the disk
// when flushed: the archive's index and its partial downloads. It owns the system's handle. Other
// programs may read, write, rename or delete the file while it is open, as they may any file.
class DurableFile {
 public:
  DurableFile() = default;
  ~DurableFile();
  DurableFile(const DurableFile&) = delete;
  DurableFile& operator=(const DurableFile&) = delete;

  // Opens the file at path, creating it when missing; false when it cannot be opened for reading
  // and writing or is no regular file. An object opens once.
  bool Open(const std::filesystem::path& path);
  bool IsOpen() const { return handle_ != kNoHandle; }

  // The file's size; nothing when it cannot be told.
  std::optional<std::uint64_t> Size() const;
  // Reads up to size bytes at offset into data; the bytes read (0 at the end), nothing on failure.
  std::optional<std::size_t> ReadAt(std::uint64_t offset, unsigned char* data,
                                    std::size_t size) const;
  // Writes every byte at the end of the file; false when not all could be written.
  bool Append(const unsigned char* data, std::size_t size);
  bool Append(std::string_view bytes) {
    return Append(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
  }
  // Empties the file.
  bool Truncate();
  // Writes every byte over the file's from its start, then cuts the file to their length when it
  // was longer; false when not all could be written or cut. Until the cut the file is never
  // shorter than it was, so a process killed meanwhile leaves no shorter start of other bytes.
  bool Overwrite(const unsigned char* data, std::size_t size);
  // Flushes what was written (the bytes and the size) to the disk.
  bool FlushToDisk();
  // Asks the system to start writing what was written to the disk, without waiting: several files
  // started together are then flushed in fewer trips to the disk. Only a hint (Windows has none);
  // FlushToDisk alone makes the bytes durable.
  void StartWriteBack();
  // Closes the file; false when the system reports a failure (then written bytes may be lost).
  bool Close();

 private:
  // A file descriptor on Linux, a HANDLE on Windows; -1 is neither.
  static constexpr std::intptr_t kNoHandle = -1;
  std::intptr_t handle_ = kNoHandle;
};

// True when the file is empty or its last byte ends a line: the last line of a file of lines was
// not torn by a power cut, and the next one may follow at once.
inline bool EndsWithLineEnd(const DurableFile& file) {
  const std::optional<std::uint64_t> size = file.Size();
  if (size && *size == 0) return true;
  unsigned char last = 0;
  return size && file.ReadAt(*size - 1, &last, 1) == 1u && last == '\n';
}

// Flushes the bytes of the file at path to the disk (after another library wrote it).
bool FlushFileToDisk(const std::filesystem::path& path);

// Renames a file to another name in the same folder, replacing a file of that name in one step;
// false when it cannot (and then both files are as they were).
bool MoveIntoPlace(const std::filesystem::path& from, const std::filesystem::path& to);

}  // namespace singrove
