#pragma once
// Opening a file to be written from its start with nothing in it.
namespace corv {

// Opens `path` as O_CREAT | O_TRUNC with `access` (O_WRONLY or O_RDWR)
// would, mode 0666 less the umask, except that a file that is already empty
// (the temporary name a staged output reserved) is not truncated again:
// file systems such as ext4 take a truncated file for one being replaced
// and write all of it out when it is closed, so a large image's close would
// wait for the disk. The descriptor, or -1 with errno set.
int OpenEmptiedFile(const char* path, int access);

}  // namespace corv
