// Every control record the driver takes from a program, through the real
// dispatch of a loaded driver: the drive list, query and letter records, the
// SCSI pass-through record in both widths (buffered and direct, with its CDB
// executed), the adapter and storage queries. Sent to the bus device or to a
// drive holding a medium. Mount and the requests that change the drive set
// stay out, so that every input meets the same driver state (mount records
// have a target of their own).
//
// Input: code selector, device selector, 32-bit caller flag, output length
// (u16), direct buffer length (u16), then the input record.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "fuzz/support/input_reader.h"
#include "fuzz/support/loaded_driver.h"
#include "shared/records/control_codes.h"
#include "shared/records/control_records.h"

namespace {

constexpr uint32_t kCodes[] = {
    corv::IOCTL_VDRIVE_LIST,           corv::IOCTL_VDRIVE_QUERY,         corv::IOCTL_VDRIVE_SET_LETTER,
    corv::IOCTL_SCSI_GET_INQUIRY_DATA, corv::IOCTL_SCSI_GET_CAPABILITIES, corv::IOCTL_SCSI_GET_ADDRESS,
    corv::IOCTL_SCSI_RESCAN_BUS,       corv::IOCTL_SCSI_GET_DUMP_POINTERS, corv::IOCTL_SCSI_FREE_DUMP_POINTERS,
    corv::IOCTL_SCSI_PASS_THROUGH,     corv::IOCTL_SCSI_MINIPORT,        corv::IOCTL_SCSI_PASS_THROUGH_DIRECT,
    corv::IOCTL_IDE_PASS_THROUGH,      corv::IOCTL_STORAGE_GET_HOTPLUG_INFO, corv::IOCTL_STORAGE_QUERY_PROPERTY,
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  auto& driver = corv::fuzz::LoadedDriver::instance();
  corv::fuzz::InputReader in(data, size);
  const uint32_t code = kCodes[in.u8() % std::size(kCodes)];
  auto& device = (in.u8() & 1) ? driver.drive_device() : driver.bus_device();
  const bool is32 = in.flag();
  const uint32_t output_length = in.u16();
  const std::vector<uint8_t> direct(in.u16() % 8192, 0xA5);
  const auto record = in.rest();

  // The decoders the tray program applies to what comes back, on the same bytes.
  (void)corv::decode_drive_list(record.data(), record.size());
  (void)corv::decode_drive_info(record.data(), record.size());
  if (record.size() >= corv::pass_through_size(is32)) (void)corv::decode_pass_through(record.data(), is32);

  (void)driver.call(device, code, record, output_length, is32, direct);
  return 0;
}
