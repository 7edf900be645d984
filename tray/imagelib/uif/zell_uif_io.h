#pragma once
// ZellUIFIO: the decoded stream of a UIF container as a ZellRAWFile, so that
// a disc layout can take its sectors from it (the data file of a type 9
// container is its decoded stream). It owns the ZellUIFFile attached to it.
#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <memory>

#include "tray/imagelib/file/zell_raw_file.h"
#include "tray/imagelib/uif/zell_uif_file.h"

namespace corv {

class ZellUIFIO : public ZellRAWFile {
 public:
  ZellUIFIO();
  ~ZellUIFIO() override;

  // Closes what is attached, then opens a new ZellUIFFile on `path` and
  // attaches it; false (nothing attached) when it does not open.
  bool Open(const char* path, const char* mode) override;
  // Destroys the attached file.
  void Close() override;
  // Forwarded to the attached file; 0 when nothing is attached.
  int Seek(int64_t offset, int origin) override;
  std::size_t Read(void* buffer, std::size_t element_size, std::size_t count) override;
  std::size_t Write(const void* buffer, std::size_t element_size, std::size_t count) override;
  int64_t Tell() override;
  bool IsOpen() const override;
  int PrintV(const char* format, va_list args) override;  // 0: nothing is printed into a container

  // Takes ownership of `file` in place of what is attached; false for none.
  virtual bool Attach(std::unique_ptr<ZellUIFFile> file);
  ZellUIFFile* Attached() const { return file_.get(); }

 private:
  std::unique_ptr<ZellUIFFile> file_;
};

}  // namespace corv
