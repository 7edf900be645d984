// The saved drive records as a restart reads them: the registry's value file
// (header, type, length) from the persistent hive on disk, then the drive
// record and the properties record deciphered with the record key, and for
// a table record the TRACK_TABLE checks and adoption.
//
// The input is the value file as it lies on disk, except that the bytes the
// record format enciphers are given in clear here and enciphered before the
// read, so that the fuzzer reaches the record parsers behind the cipher.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "driver/core/bus/driver_config.h"
#include "driver/core/persist/record_format.h"
#include "driver/image/track_table/adopted_track_table.h"
#include "shared/hive/file_hive.h"
#include "fuzz/support/scratch_folder.h"
#include "shared/crypto/des.h"
#include "shared/records/data_file_list.h"
#include "shared/records/mount_request.h"

namespace {

const corv::DesSchedules& record_key() {
  static const corv::DesSchedules key = [] {
    corv::DesSchedules k{};
    corv::des_set_key(&k, ondrel::kDefaultRecordKey.data());
    return k;
  }();
  return key;
}

corv::platform::HiveKey& hive_root() {
  static std::unique_ptr<corv::platform::FileHive> hive;
  static std::unique_ptr<corv::platform::HiveKey> root;
  if (!root) {
    if (corv::platform::FileHive::create(corv::fuzz::scratch_file("hive"), &hive) != corv::STATUS_SUCCESS ||
        hive->open_root(&root) != corv::STATUS_SUCCESS) {
      __builtin_trap();
    }
  }
  return *root;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  using namespace corv::platform;
  HiveKey& root = hive_root();
  std::vector<uint8_t> file(data, data + size);
  const std::size_t header = value_file::kHeaderSize;
  if (file.size() > header + ondrel::drive_record_layout::kEncipheredFrom) {
    uint8_t* enciphered = file.data() + header + ondrel::drive_record_layout::kEncipheredFrom;
    corv::des_encrypt_groups(record_key(), enciphered, (file.size() - (enciphered - file.data())) / 8);
  }
  if (!corv::fuzz::write_whole_file(corv::fuzz::scratch_file("hive/v.0"), file.data(), file.size())) return 0;

  StoredValue value;
  if (root.read_value("0", &value) != corv::STATUS_SUCCESS) return 0;
  ondrel::RpcState rpc;
  (void)ondrel::decode_properties_record(record_key(), value.data, &rpc);
  ondrel::DecodedDriveRecord record;
  if (!ondrel::decode_drive_record(record_key(), value.data, &record)) return 0;
  if (record.form != ondrel::drive_record_layout::kFormTable && record.form != ondrel::drive_record_layout::kFormFiles) {
    return 0;
  }
  corv::TrackTableView view;
  if (corv::parse_track_table(record.table.data(), record.table.size(), &view) != corv::STATUS_SUCCESS) return 0;
  if (record.form == ondrel::drive_record_layout::kFormFiles &&
      corv::parse_data_file_list(&view) != corv::STATUS_SUCCESS) {
    return 0;
  }
  std::unique_ptr<ondrel::AdoptedTrackTable> table;
  (void)ondrel::adopt_track_table(view, &table);
  return 0;
}
