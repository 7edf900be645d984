#pragma once
// What WriteUifImage hands the format writer: the three kinds of source
// (an image object, the data file of a layout description with its track
// table and descriptor, or the source callback) and the destination image
// object as a write target.
#include <cstdint>
#include <optional>
#include <vector>

#include "tray/containers/uif/uif_write_io.h"
#include "tray/imagelib/file/zell_file.h"
#include "tray/imagelib/uif/layout_descriptor.h"
#include "tray/imagelib/uif/uif_write_options.h"

namespace corv {

// The stream of an image object from its start; its size is where Seek to the
// end puts it. Optionally carries a track table and descriptor (the layout
// path: the object is then the plain data file).
class ImageObjectSource final : public UifWriteSource {
 public:
  explicit ImageObjectSource(ZellFile& image) : image_(image) {}
  void Embed(std::vector<uint8_t> table, std::optional<LayoutDescriptor> descriptor) {
    table_ = std::move(table);
    descriptor_ = std::move(descriptor);
  }

  bool total_size(uint64_t* out) override;
  bool read_next(uint8_t* out, size_t length) override;
  bool track_table(std::vector<uint8_t>* out) override;
  bool descriptor(uint32_t* kind, std::vector<uint8_t>* out) override;

 private:
  ZellFile& image_;
  std::vector<uint8_t> table_;
  std::optional<LayoutDescriptor> descriptor_;
};

// The stream supplied by the source callback (operations 1 to 4).
class CallbackSource final : public UifWriteSource {
 public:
  CallbackSource(UifSourceCallback callback, void* user_data) : callback_(callback), user_data_(user_data) {}

  bool total_size(uint64_t* out) override;
  bool read_next(uint8_t* out, size_t length) override;
  // Operation 3; a table whose length word is below 64 or beyond the buffer
  // counts as none.
  bool track_table(std::vector<uint8_t>* out) override;
  // Operation 4; a length beyond the buffer counts as none.
  bool descriptor(uint32_t* kind, std::vector<uint8_t>* out) override;

 private:
  UifSourceCallback callback_;
  void* user_data_;
  uint64_t offset_ = 0;  // [bytes] of the stream delivered so far
};

// The destination image object (created for writing): appends go to its end,
// and the digest pass reads back what was written.
class ImageObjectTarget final : public UifWriteTarget {
 public:
  explicit ImageObjectTarget(ZellFile& image) : image_(image) {}

  bool append(const uint8_t* data, size_t length) override;
  uint64_t size() const override { return size_; }
  bool read_at(uint64_t offset, uint8_t* out, size_t length) override;

 private:
  ZellFile& image_;
  uint64_t size_ = 0;       // [bytes] written
  bool at_end_ = true;      // the stream's position is size_
};

}  // namespace corv
