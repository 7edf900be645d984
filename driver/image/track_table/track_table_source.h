#pragma once
// Kind 2: an image described by a TRACK_TABLE (CUE/BIN, NRG, MDS/MDF,
// CCD/IMG as the tray program parsed them). The source holds a private copy of
// the table and the data file it names; it is open while it holds the table.
// read_bytes is the plain file read: the track entries give the file offsets.
// A table with a data file list names several files laid end to end; the
// source opens them all and read_bytes reads across them.
// The MMC answers of the table model live in track_table_answers.cpp and
// track_table_sectors.cpp. Kind 5 (UIF with a table) derives from this one.
#include <memory>
#include <vector>

#include "driver/image/image_source.h"
#include "driver/image/track_table/adopted_track_table.h"

namespace ondrel {

class TrackTableSource : public ImageSource {
 public:
  TrackTableSource() : TrackTableSource(ImageKind::kTrackTable) {}

  // A table source is never opened by path: always 1.
  uint32_t open(const char* path) override;
  void close() override;
  bool is_open() const override;
  // Adopts the table (codes 1 to 5, see adopt_code), then opens the data file
  // named at the data path offset, or every file of its data file list; the
  // failure code of an open is returned as is, and the source is then closed.
  uint32_t open_table(const corv::TrackTableView& table) override;
  uint32_t read_bytes(int64_t offset, uint8_t* buffer, uint32_t length, uint32_t* bytes) override;

  uint32_t read_sectors(uint32_t expected_type, uint8_t flags, uint32_t lba, uint32_t count, uint8_t* buffer,
                        uint32_t buffer_length, uint32_t* sectors_done, uint32_t* bytes) override;
  uint32_t read_toc(bool msf, uint8_t start, uint8_t format, uint8_t* buffer, uint32_t length,
                    uint32_t* out_length) override;
  uint32_t read_capacity(uint8_t* buffer, uint32_t length) override;
  uint32_t read_disc_info(uint8_t* buffer, uint32_t length, uint32_t* out_length) override;
  uint32_t read_track_info(uint8_t address_type, uint32_t address, uint8_t* buffer, uint32_t length,
                           uint32_t* out_length) override;

  // The adopted table; null while closed.
  const AdoptedTrackTable* table() const { return table_.get(); }

 protected:
  explicit TrackTableSource(ImageKind kind) : ImageSource(kind) {}
  // Closes what is open, then adopts `table` and sets the large-image flag;
  // opens no file. On failure the source is closed.
  uint32_t adopt(const corv::TrackTableView& table);

  std::unique_ptr<AdoptedTrackTable> table_;

 private:
  uint32_t open_data_files();
  void close_data_files();

  // The files of a data file list, in list order (the first one is also
  // file_). Empty for a table with one data file.
  std::vector<KernelFile*> data_files_;
};

}  // namespace ondrel
