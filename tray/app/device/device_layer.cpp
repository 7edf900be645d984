/*
 * Keeps the drive list and runs each command record on the transport its handle names.
 * initialise() puts the layer in direct mode, and acquire() by the first user lists the /dev/sr
 * nodes through SgIoDevice and the daemon's virtual drives through VirtualDriveDevice. Each opened
 * device is stored in open_devices_ under a fresh address. Drives that cannot be opened are still
 * listed, with address 0 and accessible false. release() by the last user drops every direct drive
 * again. Handles are owned by handles_, so their pointers stay valid until shutdown().
 */
#include "tray/app/device/device_layer.h"

#include <dirent.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <fstream>

#include "tray/app/client/drive_record.h"
#include "tray/app/client/zvxdapi.h"
#include "tray/app/device/addressed_transport.h"
#include "tray/app/device/cdc_commands.h"
#include "tray/app/device/sg_io_device.h"
#include "tray/app/device/virtual_drive_device.h"
#include "tray/app/reasons/daemon_unreachable.h"

namespace corv::app {
namespace {

constexpr char kUnknownDriveName[] = "Unknown CD-ROM Driver";

// Trailing spaces, newlines and zero bytes are stripped, but only leading spaces.
std::string trim(std::string text) {
  while (!text.empty() && (text.back() == ' ' || text.back() == '\n' || text.back() == '\0')) text.pop_back();
  std::size_t start = 0;
  while (start < text.size() && text[start] == ' ') ++start;
  return text.substr(start);
}

// "vendor product" from the 24 INQUIRY characters (8 vendor, 16 product).
std::string vendor_product_text(const std::string& inquiry24) {
  // INQUIRY fields are space-padded: vendor "ABC     " and product "DVD 1" followed by padding
  // give "ABC DVD 1".
  std::string vendor = trim(inquiry24.substr(0, 8));
  std::string product = trim(inquiry24.substr(8));
  if (vendor.empty()) return product;
  return product.empty() ? vendor : vendor + " " + product;
}

std::string read_small_file(const std::string& path) {
  std::ifstream in(path);
  std::string text;
  // Only the first line is read; a file that cannot be opened gives an empty string.
  std::getline(in, text);
  return trim(text);
}

// The sr node numbers under `directory`, ascending.
std::vector<int> sr_numbers(const std::string& directory) {
  std::vector<int> numbers;
  DIR* dir = ::opendir(directory.c_str());
  if (dir == nullptr) return numbers;
  while (const dirent* e = ::readdir(dir)) {
    const char* name = e->d_name;
    // A name is kept only when "sr" is followed by one to five digits, such as sr0 or sr12.
    if (std::strncmp(name, "sr", 2) != 0 || name[2] == '\0') continue;
    bool digits = true;
    for (const char* p = name + 2; *p != '\0'; ++p) digits = digits && std::isdigit(static_cast<unsigned char>(*p));
    if (digits && std::strlen(name + 2) < 6) numbers.push_back(std::atoi(name + 2));
  }
  ::closedir(dir);
  // Sorting is numeric, so sr10 follows sr2 whatever order readdir returns.
  std::sort(numbers.begin(), numbers.end());
  return numbers;
}

}  // namespace

DeviceLayer::DeviceLayer() = default;
DeviceLayer::~DeviceLayer() { shutdown(); }

void DeviceLayer::initialise(const DeviceDiscovery& discovery) {
  discovery_ = discovery;
  // This platform has direct pass-through, so the layer is in direct mode:
  // neither the CD control driver nor ASPI is loaded.
  control_driver_mode_ = false;
  // ready_ is set before acquire(), which counts initialise() as the first user and lists the
  // drives.
  ready_ = true;
  user_count_ = 0;
  acquire();
}

void DeviceLayer::shutdown() {
  open_devices_.clear();
  virtual_drive_ids_.clear();
  handles_.clear();
  drives_.clear();
  user_count_ = 0;
  ready_ = false;
}

void DeviceLayer::acquire() {
  if (control_driver_mode_) return;
  // Only the first of nested acquire() calls enumerates; later calls just count.
  if (user_count_++ != 0) return;
  enumerate_sr_nodes();
  enumerate_virtual_drives();
}

void DeviceLayer::release() {
  if (control_driver_mode_) return;
  if (--user_count_ != 0) return;
  std::vector<CDC_CDROM_INFO> kept;
  for (const CDC_CDROM_INFO& d : drives_) {
    // This removes every direct drive, including unopenable ones at address 0, while their handles
    // stay owned in handles_.
    if (d.handle != nullptr && d.handle->kind == CdcKind::kDirect) {
      open_devices_.erase(d.handle->address);
      virtual_drive_ids_.erase(d.handle->address);
    } else {
      kept.push_back(d);
    }
  }
  drives_ = std::move(kept);
}

const CDC_HANDLE1* DeviceLayer::make_handle(CdcKind kind, uint32_t address) {
  // Each handle is allocated on its own, so its pointer survives growth of handles_.
  handles_.push_back(std::make_unique<CDC_HANDLE1>(CDC_HANDLE1{kind, address}));
  return handles_.back().get();
}

CDC_CDROM_INFO DeviceLayer::add_drive(CdcKind kind, uint32_t address, uint32_t value,
                                             const std::string& name) {
  CDC_CDROM_INFO info;
  info.handle = make_handle(kind, address);
  info.value = value;
  info.set_name(name);
  info.transport = kind == CdcKind::kControlDriver ? "cdc" : kind == CdcKind::kAspi ? "aspi" : "direct";
  drives_.push_back(info);
  return drives_.back();
}

CDC_CDROM_INFO DeviceLayer::add_direct_drive(std::unique_ptr<DirectDevice> device, const std::string& name,
                                                    const std::string& transport, const std::string& source) {
  // Addresses come from a counter that neither release() nor shutdown() resets, so an address is
  // not reused.
  const uint32_t address = next_address_++;
  open_devices_[address] = std::move(device);
  add_drive(CdcKind::kDirect, address, kDirectTransferSize, name);
  // add_drive() returns a copy, so transport and source are set on the stored record and then
  // returned.
  CDC_CDROM_INFO& info = drives_.back();
  info.transport = transport;
  info.source = source;
  return info;
}

void DeviceLayer::enumerate_sr_nodes() {
  for (int n : sr_numbers(discovery_.device_directory)) {
    const std::string node = "sr" + std::to_string(n);
    const std::string path = discovery_.device_directory + "/" + node;
    int error = 0;
    std::unique_ptr<SgIoDevice> device = SgIoDevice::open(path, &error);
    if (!device) {
      // Listed, so that the user learns why the drive cannot be used; the
      // name comes from what the kernel tells everyone.
      const std::string sys = discovery_.sysfs_block_directory + "/" + node + "/device/";
      // The name comes from the sysfs vendor and model files, for example "ABC DVD 1", falling
      // back to the unknown-drive name.
      std::string name = trim(read_small_file(sys + "vendor") + " " + read_small_file(sys + "model"));
      if (name.empty()) name = kUnknownDriveName;
      CDC_CDROM_INFO info;
      info.handle = make_handle(CdcKind::kDirect, 0);  // address 0: no open device
      info.set_name(name + " (" + node + ")");
      info.accessible = false;
      info.transport = "sg";
      info.source = path;
      drives_.push_back(info);
      continue;
    }
    // The drive is stored under a placeholder name first because INQUIRY runs through execute(),
    // which needs the device in open_devices_; afterwards the stored record is renamed, for
    // example "ABC DVD 1 (sr0)".
    const CDC_CDROM_INFO info = add_direct_drive(std::move(device), kUnknownDriveName, "sg", path);
    std::string inquiry;
    CdcCommands commands(*this, info.handle);
    const std::string name = commands.inquiry(&inquiry) ? vendor_product_text(inquiry) : kUnknownDriveName;
    drives_.back().set_name(name + " (" + node + ")");
  }
}

void DeviceLayer::enumerate_virtual_drives() {
  // An empty runtime directory means no virtual drives and no reason text.
  virtual_drives_missing_reason_.clear();
  if (discovery_.runtime_directory.empty()) return;
  Zvxdapi driver;
  if (!driver.open_driver(discovery_.runtime_directory)) {
    virtual_drives_missing_reason_ = daemon_unreachable_text(driver.socket_tried(), driver.open_error());
    return;
  }
  std::vector<uint32_t> ids;
  // A failed list gives no drives and leaves the reason text empty.
  if (!driver.list_drives(&ids)) return;
  for (uint32_t id : ids) {
    DriveRecord record;
    const std::string label = "(drive " + std::to_string(id) + ")";
    std::unique_ptr<VirtualDriveDevice> device;
    // A drive the daemon cannot describe, or one with letter 0, gets no device and is listed as
    // inaccessible.
    if (driver.query_drive(id, &record) && record.letter() != 0)
      device = VirtualDriveDevice::open(discovery_.runtime_directory + "/ondrel", record.letter());
    if (!device) {
      // A drive without a letter has no device a program can open.
      CDC_CDROM_INFO info;
      info.handle = make_handle(CdcKind::kDirect, 0);
      info.set_name(std::string(kUnknownDriveName) + " " + label);
      info.accessible = false;
      info.transport = "ondrel";
      info.source = std::to_string(id);
      drives_.push_back(info);
      continue;
    }
    const CDC_CDROM_INFO info = add_direct_drive(std::move(device), kUnknownDriveName, "ondrel", std::to_string(id));
    // This map lets mounted_image() ask the daemon about this drive later.
    virtual_drive_ids_[info.handle->address] = id;
    std::string inquiry;
    CdcCommands commands(*this, info.handle);
    const std::string name = commands.inquiry(&inquiry) ? vendor_product_text(inquiry) : kUnknownDriveName;
    drives_.back().set_name(name + " " + label);
  }
}

DirectDevice* DeviceLayer::direct_device(const CDC_HANDLE1* handle) const {
  if (handle == nullptr || handle->kind != CdcKind::kDirect) return nullptr;
  const auto it = open_devices_.find(handle->address);
  return it == open_devices_.end() ? nullptr : it->second.get();
}

namespace {

// The pass-through record's own sense area: the request's sense length
// when it gives a sense buffer (at most 18), else 18.
uint32_t direct_sense_length(const CDC_SCSI_REQUEST& request) {
  // A request with a 32-byte sense buffer gets 18 bytes, one with 10 gets 10, and one with none
  // still gets an 18-byte area.
  return request.sense != nullptr ? std::min(request.sense_length, kMaxSenseLength) : kMaxSenseLength;
}

DirectCommand direct_command(const CDC_SCSI_REQUEST& request, uint8_t* sense) {
  DirectCommand command;
  command.cdb = request.cdb.data();
  command.cdb_length = uint8_t(std::min(request.cdb_length, kMaxCdbLength));
  // A zero data_length passes no data pointer, and a transfer without data is never marked
  // incoming.
  command.data = request.data_length != 0 ? request.data : nullptr;
  command.data_length = command.data != nullptr ? request.data_length : 0;
  command.data_in = command.data != nullptr && request.direction == CdcDirection::kIn;
  command.sense = sense;
  command.sense_length = uint8_t(direct_sense_length(request));
  command.timeout = request.timeout;
  return command;
}

// Hands a completed direct command's sense to the request.
bool completed(CDC_SCSI_REQUEST& request, const uint8_t* sense) {
  if (request.sense != nullptr) std::memcpy(request.sense, sense, direct_sense_length(request));
  // A completed pass-through is always reported as kStatusSuccess; the drive's own verdict reaches
  // the caller through the sense bytes.
  request.status = kStatusSuccess;
  return true;
}

}  // namespace

bool DeviceLayer::execute(const CDC_HANDLE1* handle, CDC_SCSI_REQUEST& request) {
  if (handle == nullptr) return false;
  switch (handle->kind) {
    case CdcKind::kControlDriver:
      // initialise() clears control-driver mode, so this route refuses unless that flag is set
      // again.
      if (!ready_ || !control_driver_mode_ || control_driver_ == nullptr) return false;
      return control_driver_->execute(handle->address, request);
    case CdcKind::kAspi:
      return aspi_ != nullptr && aspi_->execute(handle->address, request);
    case CdcKind::kDirect: break;
    default: return false;
  }
  DirectDevice* device = direct_device(handle);
  if (device == nullptr) return false;
  // The local sense buffer takes the device's sense even when the request gives none.
  uint8_t sense[kMaxSenseLength] = {};
  if (!device->pass_through(direct_command(request, sense))) return false;
  return completed(request, sense);
}

std::optional<std::string> DeviceLayer::mounted_image(const CDC_HANDLE1* handle) const {
  if (handle == nullptr || handle->kind != CdcKind::kDirect) return std::nullopt;
  const auto it = virtual_drive_ids_.find(handle->address);
  if (it == virtual_drive_ids_.end()) return std::nullopt;
  Zvxdapi driver;
  DriveRecord record;
  // Each call opens a fresh daemon connection and returns the path from the drive's current
  // record, or nothing when the daemon cannot answer.
  if (!driver.open_driver(discovery_.runtime_directory) || !driver.query_drive(it->second, &record)) return std::nullopt;
  return record.info().path;
}

std::size_t DeviceLayer::commands_ahead(const CDC_HANDLE1* handle) const {
  const DirectDevice* device = direct_device(handle);
  // A device reporting 0 is treated as 1, meaning no reads ahead.
  return device != nullptr ? std::max<std::size_t>(1, device->commands_ahead()) : 1;
}

bool DeviceLayer::send(const CDC_HANDLE1* handle, const CDC_SCSI_REQUEST& request) {
  DirectDevice* device = direct_device(handle);
  // This sense buffer is discarded; receive() passes its own buffer, and the request gets its
  // sense from that one.
  uint8_t sense[kMaxSenseLength] = {};
  return device != nullptr && device->send(direct_command(request, sense));
}

bool DeviceLayer::receive(const CDC_HANDLE1* handle, CDC_SCSI_REQUEST& request) {
  DirectDevice* device = direct_device(handle);
  if (device == nullptr) return false;
  uint8_t sense[kMaxSenseLength] = {};
  if (!device->receive(direct_command(request, sense))) return false;
  return completed(request, sense);
}

DeviceLayer& device_layer() {
  // One layer per process, built on first use; its destructor runs shutdown() at exit.
  static DeviceLayer layer;
  return layer;
}

std::optional<CDC_CDROM_INFO> find_drive(const std::vector<CDC_CDROM_INFO>& drives, const std::string& source) {
  for (const CDC_CDROM_INFO& d : drives) {
    // The match is exact and the first matching drive wins, so "/dev/sr0" and "26" are separate
    // keys.
    if (d.source == source) return d;
  }
  return std::nullopt;
}

}  // namespace corv::app
