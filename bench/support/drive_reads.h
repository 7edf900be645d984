#pragma once
// Reads through the drive's command executor in this process, for the
// benchmarks that compare it with a floor (plain pread, a plain decode).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

#include "driver/core/scsi/drive_context.h"
#include "driver/core/scsi/execute_srb.h"
#include "driver/core/scsi/scsi_opcodes.h"
#include "driver/image/image_source.h"
#include "shared/records/endian.h"

namespace corv::bench {

constexpr uint32_t kUserSector = 2048;  // bytes of user data a sector

// A drive with `source` (made by the caller, owned from here on) opened on
// `path` as its image, as the mount request leaves it. ok is false when the
// source is null or did not open.
struct MountedDrive {
  ondrel::DriveContext drive;
  uint32_t sectors = 0;  // of 2048 bytes
  bool ok = false;
  MountedDrive(ondrel::ImageSource* source, const std::string& path) {
    if (source == nullptr) return;
    if (source->open(path.c_str()) != 0) {
      source->release();
      return;
    }
    sectors = uint32_t(source->size() / kUserSector);
    ondrel::set_drive_image(drive, source);
    ondrel::update_media_profile(drive);
    ok = true;
  }
};

// One READ (10) of `count` sectors at `lba` into `data` (count x 2048 bytes)
// through execute_srb; true when it succeeded and moved every byte asked for.
inline bool read10(ondrel::DriveContext& drive, uint32_t lba, uint32_t count, uint8_t* data,
                   std::vector<uint8_t>& sense) {
  ondrel::ScsiRequestBlock srb;
  srb.cdb[0] = ondrel::opcode::kRead10;
  store_be32(srb.cdb + 2, lba);
  store_be16(srb.cdb + 7, uint16_t(count));
  srb.cdb_length = 10;
  srb.data_buffer = data;
  srb.data_transfer_length = count * kUserSector;
  srb.sense_info_buffer = sense.data();
  srb.sense_info_buffer_length = uint8_t(sense.size());
  ondrel::execute_srb(drive, srb);
  return srb.srb_status == ondrel::srb_status::kSuccess && srb.data_transfer_length == count * kUserSector;
}

// Whole passes over the disc of `m` in READ (10) of `chunk` bytes (a
// multiple of 2048), one pass per iteration; the sectors after the last
// whole chunk are left out. Reports bytes processed and the counter
// bytes_per_pass (BestThroughputReporter reads it).
inline void read10_whole_passes(benchmark::State& state, MountedDrive& m, uint32_t chunk) {
  const uint32_t chunk_sectors = chunk / kUserSector;
  std::vector<uint8_t> data(chunk), sense(18);
  const uint32_t whole = m.sectors - m.sectors % chunk_sectors;
  for (auto _ : state) {
    for (uint32_t lba = 0; lba < whole; lba += chunk_sectors) {
      if (!read10(m.drive, lba, chunk_sectors, data.data(), sense)) return state.SkipWithError("READ (10) failed");
      benchmark::DoNotOptimize(data.data());
    }
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(whole) * kUserSector);
  state.counters["bytes_per_pass"] = double(whole) * kUserSector;
}

// A walk over the data sectors [first, sectors) of an image in chunks of
// `chunk_sectors`, starting again at `first` where the next chunk would pass
// the end.
struct ChunkWalk {
  uint32_t first = 0;
  uint32_t chunk_sectors = 0;
  uint32_t sectors = 0;
  uint32_t lba = first;
  // The chunk to read now; moves on to the next.
  uint32_t next() {
    const uint32_t current = lba;
    lba += chunk_sectors;
    if (lba + chunk_sectors > sectors) lba = first;
    return current;
  }
};

// One READ (10) of a chunk an iteration along `walk`; reports bytes
// processed.
inline void read10_chunks(benchmark::State& state, MountedDrive& m, ChunkWalk walk) {
  const uint32_t chunk = walk.chunk_sectors * kUserSector;
  std::vector<uint8_t> data(chunk), sense(18);
  for (auto _ : state) {
    if (!read10(m.drive, walk.next(), walk.chunk_sectors, data.data(), sense)) {
      return state.SkipWithError("READ (10) failed");
    }
    benchmark::DoNotOptimize(data.data());
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * chunk);
}

}  // namespace corv::bench
