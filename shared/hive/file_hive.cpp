/*
 * Implements the persistent hive as folders ("k." entries) holding value files ("v." entries),
 * each key handle owning descriptors for its own folder and its parent's. Lookups try the exact
 * spelling, then scan the folder comparing names without regard to case. Value writes go to a
 * uniquely named temporary file, are flushed, then renamed over the target; a failing value write
 * or removal records its errno and path in a per-thread WriteFailure that a success clears.
 * Deleting a key renames it to a private tomb name before removing its contents, and every
 * operation maps a vanished folder to STATUS_KEY_DELETED.
 */
#include "shared/hive/file_hive.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <random>
#include <utility>

#include "shared/hive/registry_names.h"
#include "shared/records/endian.h"

namespace corv::platform {
namespace {

constexpr std::string_view kKeyPrefix = "k.";
constexpr std::string_view kValuePrefix = "v.";

// Codes without a case of their own, such as EIO, all become STATUS_UNSUCCESSFUL.
NTSTATUS status_from_errno(int err) {
  switch (err) {
    case ENOENT:
    case ENOTDIR:
      return STATUS_OBJECT_NAME_NOT_FOUND;
    case EACCES:
    case EPERM:
      return STATUS_ACCESS_DENIED;
    case EROFS:
      return STATUS_MEDIA_WRITE_PROTECTED;
    case ENOSPC:
    case EDQUOT:
      return STATUS_DISK_FULL;
    case ENAMETOOLONG:
      return STATUS_OBJECT_NAME_INVALID;
    case ENOMEM:
    case EMFILE:
    case ENFILE:
      return STATUS_INSUFFICIENT_RESOURCES;
    default:
      return STATUS_UNSUCCESSFUL;
  }
}

// Per thread, so concurrent writers on different threads never overwrite each other's record.
thread_local WriteFailure t_last_write_failure;

// The folder's path as the system names it now; "?" when it cannot tell.
std::string folder_path(int dir_fd) {
  // readlink does not add a terminator, so the length it returns builds the string; a result that
  // fills the whole buffer may be cut short and is reported as "?".
  char link[64];
  std::snprintf(link, sizeof link, "/proc/self/fd/%d", dir_fd);
  char target[4096];
  const ssize_t n = ::readlink(link, target, sizeof target);
  return n > 0 && std::size_t(n) < sizeof target ? std::string(target, std::size_t(n)) : std::string("?");
}

// Records a failed value write for last_write_failure() and passes its status on.
NTSTATUS write_failed(int dir_fd, const std::string& entry, int err, NTSTATUS status) {
  // The path is looked up at failure time, so it reflects where the folder sits now, even after a
  // rename.
  t_last_write_failure = WriteFailure{err, folder_path(dir_fd) + "/" + entry};
  return status;
}

// A folder that was removed while open has no links left.
bool folder_removed(int dir_fd) {
  struct stat st;
  // st_nlink of zero is how a removed folder shows through a descriptor that is still open; a
  // failing fstat counts as not removed.
  return fstat(dir_fd, &st) == 0 && st.st_nlink == 0;
}

// errno of a failed call in the folder `dir_fd`: a vanished folder means the
// key was deleted.
NTSTATUS status_in_folder(int dir_fd, int err) {
  // A missing entry inside a still-linked folder stays an ordinary not-found.
  if (err == ENOENT && folder_removed(dir_fd)) return STATUS_KEY_DELETED;
  return status_from_errno(err);
}

// Owns one descriptor and closes it on destruction or reset; moving transfers ownership and leaves
// the source at -1.
class Fd {
 public:
  explicit Fd(int fd = -1) : fd_(fd) {}
  Fd(Fd&& other) noexcept : fd_(other.release()) {}
  Fd& operator=(Fd&& other) noexcept {
    reset(other.release());
    return *this;
  }
  ~Fd() { reset(); }
  int get() const { return fd_; }
  int release() { return std::exchange(fd_, -1); }
  void reset(int fd = -1) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = fd;
  }

 private:
  int fd_;
};

// Every entry of a folder except "." and "..". False (errno set) on failure.
bool list_folder(int dir_fd, std::vector<std::string>* names) {
  names->clear();
  // A fresh descriptor, so listings through one key handle never share an offset.
  int fd = ::openat(dir_fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  // On success fdopendir takes over fd, so closedir below closes it; on failure the descriptor is
  // closed here with errno kept for the caller.
  DIR* dir = ::fdopendir(fd);
  if (dir == nullptr) {
    int err = errno;
    ::close(fd);
    errno = err;
    return false;
  }
  while (struct dirent* entry = ::readdir(dir)) {
    std::string_view name = entry->d_name;
    if (name != "." && name != "..") names->emplace_back(name);
  }
  ::closedir(dir);
  return true;
}

bool is_folder_at(int dir_fd, const std::string& entry) {
  struct stat st;
  return ::fstatat(dir_fd, entry.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode);
}

bool is_file_at(int dir_fd, const std::string& entry) {
  struct stat st;
  return ::fstatat(dir_fd, entry.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode);
}

// Finds the entry for `name` with `prefix` (exact spelling first, then any
// case); 0 and its on-disk name, or an errno.
int find_entry(int dir_fd, std::string_view prefix, std::string_view name, bool want_folder, std::string* entry) {
  // The exact spelling is tried first, so the usual case costs one fstatat and no folder listing.
  std::string exact = std::string(prefix) + std::string(name);
  if (want_folder ? is_folder_at(dir_fd, exact) : is_file_at(dir_fd, exact)) {
    *entry = exact;
    return 0;
  }
  std::vector<std::string> names;
  if (!list_folder(dir_fd, &names)) return errno;
  for (const std::string& candidate : names) {
    // Only candidates with the same length and the same prefix go on to names_equal: for prefix
    // "v." and name "Foo", "v.FOO" is compared while "v.Fo" or "k.FOO" are skipped.
    if (candidate.size() != exact.size() || candidate.compare(0, prefix.size(), prefix) != 0) continue;
    if (!names_equal(std::string_view(candidate).substr(prefix.size()), name)) continue;
    // A match of the wrong kind (a file where a folder is wanted, or the reverse) does not count,
    // and the scan carries on.
    if (want_folder ? is_folder_at(dir_fd, candidate) : is_file_at(dir_fd, candidate)) {
      *entry = candidate;
      return 0;
    }
  }
  return ENOENT;
}

// A name no other writer (thread or process) uses at the same time.
std::string private_name(std::string_view kind) {
  // Process id, a per-process counter and a random salt fixed once per process: ".tmp." turns into
  // ".tmp.<pid>.<n>.<salt>", unique across threads through the atomic counter and across processes
  // through the pid.
  static std::atomic<uint64_t> counter{0};
  static const uint64_t salt = std::random_device{}();
  return std::string(kind) + std::to_string(::getpid()) + "." + std::to_string(counter.fetch_add(1)) + "." +
         std::to_string(salt);
}

// Loops over short writes and retries EINTR; any other error returns false with errno left from
// write.
bool write_all(int fd, const uint8_t* data, std::size_t size) {
  while (size != 0) {
    ssize_t n = ::write(fd, data, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

// Reaching end of file before `size` bytes counts as failure with errno set to EIO, so a shrunk
// file is never read as complete.
bool read_all(int fd, uint8_t* data, std::size_t size) {
  while (size != 0) {
    ssize_t n = ::read(fd, data, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (n == 0) {
      errno = EIO;
      return false;
    }
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

// Converts the modification time to 100 ns units since 1601: an mtime of 0 seconds, 0 ns gives
// 11644473600 * 10000000 = 116444736000000000.
uint64_t filetime_of(const struct stat& st) {
  constexpr uint64_t kSecondsFrom1601To1970 = 11644473600ull;
  return (uint64_t(st.st_mtim.tv_sec) + kSecondsFrom1601To1970) * 10000000ull + uint64_t(st.st_mtim.tv_nsec) / 100;
}

// Removes a folder and everything in it (a deleted key's contents).
void remove_tree(int parent_fd, const std::string& entry) {
  // O_NOFOLLOW keeps the removal from following a symbolic link out of the tree.
  Fd dir(::openat(parent_fd, entry.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (dir.get() >= 0) {
    std::vector<std::string> names;
    if (list_folder(dir.get(), &names)) {
      for (const std::string& name : names) {
        if (is_folder_at(dir.get(), name)) {
          // Subfolders are emptied depth first before their own removal; errors from unlinkat are
          // not reported.
          remove_tree(dir.get(), name);
        } else {
          ::unlinkat(dir.get(), name.c_str(), 0);
        }
      }
    }
  }
  ::unlinkat(parent_fd, entry.c_str(), AT_REMOVEDIR);
}

// One open key: dir_ is its folder, parent_ a descriptor of the folder holding it (empty for the
// root), entry_ its name there, which delete_key renames.
class FileHiveKey : public HiveKey {
 public:
  // parent_fd < 0 for the hive's root.
  FileHiveKey(Fd dir, Fd parent, std::string entry)
      : dir_(std::move(dir)), parent_(std::move(parent)), entry_(std::move(entry)) {}

  // Finds the file without regard to case, checks the header and the file size against the stored
  // length, and only then fills *value.
  NTSTATUS read_value(std::string_view name, StoredValue* value) override {
    std::string entry;
    if (int err = find_entry(dir_.get(), kValuePrefix, name, false, &entry)) return status_in_folder(dir_.get(), err);
    Fd file(::openat(dir_.get(), entry.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    if (file.get() < 0) return status_in_folder(dir_.get(), errno);
    struct stat st;
    if (::fstat(file.get(), &st) != 0) return status_from_errno(errno);
    const uint64_t size = static_cast<uint64_t>(st.st_size);
    // Any mismatch in size, magic or a failed read is reported as STATUS_REGISTRY_CORRUPT rather
    // than as an I/O error.
    if (size < value_file::kHeaderSize) return STATUS_REGISTRY_CORRUPT;
    uint8_t header[value_file::kHeaderSize];
    if (!read_all(file.get(), header, sizeof header)) return STATUS_REGISTRY_CORRUPT;
    if (load_le32(header + value_file::kMagic.offset) != value_file::kMagicValue) return STATUS_REGISTRY_CORRUPT;
    const uint32_t length = load_le32(header + value_file::kDataLength.offset);
    // The size must match exactly: a stored length of 5 needs a 17-byte file, so a truncated file
    // or one with trailing bytes is rejected.
    if (size != value_file::kHeaderSize + uint64_t(length)) return STATUS_REGISTRY_CORRUPT;
    value->data.resize(length);
    if (!read_all(file.get(), value->data.data(), length)) return STATUS_REGISTRY_CORRUPT;
    value->type = load_le32(header + value_file::kType.offset);
    // The name returned is the on-disk spelling, not the spelling the caller asked for.
    value->name = entry.substr(kValuePrefix.size());
    return STATUS_SUCCESS;
  }

  NTSTATUS write_value(std::string_view name, uint32_t type, std::span<const uint8_t> data) override {
    // Keeps header plus data within 32 bits so the stored length cannot wrap.
    if (data.size() > 0xFFFFFFFFu - value_file::kHeaderSize) return STATUS_INVALID_PARAMETER;
    std::string entry;
    int err = find_entry(dir_.get(), kValuePrefix, name, false, &entry);
    // A new value takes the caller's spelling; an existing one keeps the spelling found on disk,
    // so the rename replaces that file instead of adding a second one differing only in case.
    if (err == ENOENT) {
      entry = std::string(kValuePrefix) + std::string(name);
    } else if (err != 0) {
      return write_failed(dir_.get(), std::string(kValuePrefix) + std::string(name), err,
                          status_in_folder(dir_.get(), err));
    }
    // The temporary file sits in the same folder, so the rename stays within one file system and
    // replaces the target in one step.
    const std::string temp = private_name(".tmp.");
    // O_EXCL makes the create fail rather than reuse a file left behind under the same name.
    Fd file(::openat(dir_.get(), temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (file.get() < 0) {
      err = errno;
      return write_failed(dir_.get(), entry, err, status_in_folder(dir_.get(), err));
    }
    uint8_t header[value_file::kHeaderSize];
    store_le32(header + value_file::kMagic.offset, value_file::kMagicValue);
    store_le32(header + value_file::kType.offset, type);
    store_le32(header + value_file::kDataLength.offset, static_cast<uint32_t>(data.size()));
    // The data is flushed before the rename, so the name never points at content that a crash
    // could lose; on failure the temporary file is removed and the old value stays.
    if (!write_all(file.get(), header, sizeof header) || !write_all(file.get(), data.data(), data.size()) ||
        ::fsync(file.get()) != 0) {
      err = errno;
      ::unlinkat(dir_.get(), temp.c_str(), 0);
      return write_failed(dir_.get(), entry, err, status_from_errno(err));
    }
    // Closed before the rename, so the descriptor is released on every path that follows.
    file.reset();
    if (::renameat(dir_.get(), temp.c_str(), dir_.get(), entry.c_str()) != 0) {
      err = errno;
      ::unlinkat(dir_.get(), temp.c_str(), 0);
      return write_failed(dir_.get(), entry, err, status_in_folder(dir_.get(), err));
    }
    // Flushing the folder makes the rename itself survive a crash; at this point the new value is
    // already visible to readers.
    if (::fsync(dir_.get()) != 0) {
      err = errno;
      return write_failed(dir_.get(), entry, err, status_from_errno(err));
    }
    // A success clears the thread's record, so last_write_failure() only describes the call just
    // made.
    t_last_write_failure = WriteFailure{};
    return STATUS_SUCCESS;
  }

  NTSTATUS remove_value(std::string_view name) override {
    std::string entry;
    if (int err = find_entry(dir_.get(), kValuePrefix, name, false, &entry)) return status_in_folder(dir_.get(), err);
    if (::unlinkat(dir_.get(), entry.c_str(), 0) != 0) {
      const int err = errno;
      return write_failed(dir_.get(), entry, err, status_in_folder(dir_.get(), err));
    }
    ::fsync(dir_.get());
    t_last_write_failure = WriteFailure{};
    return STATUS_SUCCESS;
  }

  NTSTATUS value_names(std::vector<std::string>* names) override {
    std::vector<std::string> entries;
    if (!list_folder(dir_.get(), &entries)) return status_in_folder(dir_.get(), errno);
    // Checked after listing because an unlinked folder lists as empty, which would otherwise look
    // like a key with no values.
    if (folder_removed(dir_.get())) return STATUS_KEY_DELETED;
    names->clear();
    for (const std::string& entry : entries) {
      // Only regular "v." files count, so temporary ".tmp." files and anything else in the folder
      // never appear as values.
      if (entry.compare(0, kValuePrefix.size(), kValuePrefix) == 0 && is_file_at(dir_.get(), entry)) {
        names->push_back(entry.substr(kValuePrefix.size()));
      }
    }
    sort_by_folded_name(names);
    return STATUS_SUCCESS;
  }

  // Each subkey's last write time is its folder's modification time, which changes when entries in
  // that folder are added, renamed or removed.
  NTSTATUS subkeys(std::vector<SubkeyEntry>* subkeys) override {
    std::vector<std::string> entries;
    if (!list_folder(dir_.get(), &entries)) return status_in_folder(dir_.get(), errno);
    if (folder_removed(dir_.get())) return STATUS_KEY_DELETED;
    subkeys->clear();
    for (const std::string& entry : entries) {
      if (entry.compare(0, kKeyPrefix.size(), kKeyPrefix) != 0) continue;
      struct stat st;
      if (::fstatat(dir_.get(), entry.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISDIR(st.st_mode)) continue;
      subkeys->push_back(SubkeyEntry{entry.substr(kKeyPrefix.size()), filetime_of(st)});
    }
    std::sort(subkeys->begin(), subkeys->end(),
              [](const SubkeyEntry& a, const SubkeyEntry& b) { return fold_name(a.name) < fold_name(b.name); });
    return STATUS_SUCCESS;
  }

  NTSTATUS open_subkey(std::string_view name, bool create, std::unique_ptr<HiveKey>* key, bool* created) override {
    if (created != nullptr) *created = false;
    std::string entry;
    int err = find_entry(dir_.get(), kKeyPrefix, name, true, &entry);
    if (err == ENOENT && create) {
      // Refuses to create a child under a key whose folder is already removed.
      if (folder_removed(dir_.get())) return STATUS_KEY_DELETED;
      entry = std::string(kKeyPrefix) + std::string(name);
      if (::mkdirat(dir_.get(), entry.c_str(), 0700) == 0) {
        ::fsync(dir_.get());
        if (created != nullptr) *created = true;
        err = 0;
      } else if (errno == EEXIST) {
        err = find_entry(dir_.get(), kKeyPrefix, name, true, &entry);
      } else {
        err = errno;
      }
    }
    if (err != 0) return status_in_folder(dir_.get(), err);
    Fd sub(::openat(dir_.get(), entry.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (sub.get() < 0) return status_in_folder(dir_.get(), errno);
    // A fresh descriptor of this folder becomes the child's parent_, so the child never shares or
    // closes this key's own descriptor.
    Fd parent(::openat(dir_.get(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (parent.get() < 0) return status_from_errno(errno);
    *key = std::make_unique<FileHiveKey>(std::move(sub), std::move(parent), entry);
    return STATUS_SUCCESS;
  }

  NTSTATUS delete_key() override {
    // An empty parent_ marks the root, which cannot be deleted.
    if (parent_.get() < 0) return STATUS_CANNOT_DELETE;
    if (folder_removed(dir_.get())) return STATUS_KEY_DELETED;
    std::vector<std::string> entries;
    if (!list_folder(dir_.get(), &entries)) return status_in_folder(dir_.get(), errno);
    for (const std::string& entry : entries) {
      // Any "k." entry blocks the deletion, whether or not it is a folder.
      if (entry.compare(0, kKeyPrefix.size(), kKeyPrefix) == 0) return STATUS_CANNOT_DELETE;
    }
    // Out of sight first: from here on no one finds the key, and writers that
    // still hold it fail with STATUS_KEY_DELETED once the folder is gone.
    const std::string tomb = private_name(".deleted.");
    if (::renameat(parent_.get(), entry_.c_str(), parent_.get(), tomb.c_str()) != 0) {
      // ENOENT here means the entry is already gone, which is reported as the key being deleted.
      return errno == ENOENT ? STATUS_KEY_DELETED : status_from_errno(errno);
    }
    ::fsync(parent_.get());
    // The tomb is removed after the rename is flushed; writers still holding the key fail from
    // here on.
    remove_tree(parent_.get(), tomb);
    return STATUS_SUCCESS;
  }

 private:
  // Orders value names by their folded form, the enumeration order HiveKey promises.
  static void sort_by_folded_name(std::vector<std::string>* names) {
    std::sort(names->begin(), names->end(),
              [](const std::string& a, const std::string& b) { return fold_name(a) < fold_name(b); });
  }

  Fd dir_;
  Fd parent_;
  std::string entry_;  // this key's entry name in its parent folder
};

// mkdir -p with mode 0700 for every folder made.
int make_folders(const std::string& path) {
  std::string prefix;
  std::size_t at = 0;
  while (at != std::string::npos) {
    std::size_t next = path.find('/', at + 1);
    prefix = path.substr(0, next);
    at = next;
    if (prefix.empty()) continue;
    if (::mkdir(prefix.c_str(), 0700) != 0 && errno != EEXIST) return errno;
  }
  return 0;
}

}  // namespace

// Refers to the calling thread's record, which the next write or removal on that thread changes.
const WriteFailure& last_write_failure() { return t_last_write_failure; }

// The hive keeps the folder's descriptor open for its lifetime; keys are opened relative to it.
NTSTATUS FileHive::create(const std::string& folder, std::unique_ptr<FileHive>* hive) {
  if (folder.empty()) return STATUS_OBJECT_NAME_INVALID;
  if (int err = make_folders(folder)) return status_from_errno(err);
  int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return status_from_errno(errno);
  hive->reset(new FileHive(fd));
  return STATUS_SUCCESS;
}

FileHive::~FileHive() { ::close(root_fd_); }

// Keys get their own descriptor of the root folder, so closing a key never closes root_fd_; the
// empty parent is what marks this key as the root.
NTSTATUS FileHive::open_root(std::unique_ptr<HiveKey>* key) {
  Fd dir(::openat(root_fd_, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (dir.get() < 0) return status_from_errno(errno);
  *key = std::make_unique<FileHiveKey>(std::move(dir), Fd(), std::string());
  return STATUS_SUCCESS;
}

}  // namespace corv::platform
