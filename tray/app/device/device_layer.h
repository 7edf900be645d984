#pragma once
// The device layer: one process-wide list of the CD/DVD drives found, a
// handle per drive naming its transport and address, and the execution of a
// CDC_SCSI_REQUEST on a handle.
//
// Transports on this platform: direct pass-through, either by SG_IO on the
// machine's /dev/sr nodes or by pass-through frames to ondrel's virtual drives
// (each present virtual drive is listed like a physical one). The CD control
// driver and ASPI transports exist (control_driver_transport.h,
// aspi_transport.h) but this platform has neither, so the layer runs in
// direct mode: control-driver mode is off and the drive list is built by
// acquire() and emptied by the last release().
//
// Invariants: every CDC_HANDLE1 the layer made stays valid until shutdown()
// (released drives leave the drive list but their handles stay in the handle
// list, as the original kept them until program end; executing on a closed
// handle fails). Not safe for concurrent use of acquire/release; execution on
// different drives from different threads is safe as long as each drive is
// used by one thread at a time.
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tray/app/device/cdc_records.h"
#include "tray/app/device/direct_device.h"

namespace corv::app {

class AddressedTransport;

// Where acquire() looks for drives.
struct DeviceDiscovery {
  std::string device_directory = "/dev";          // holds the sr nodes
  std::string sysfs_block_directory = "/sys/class/block";  // their vendor and model
  // The daemon's runtime folder (its bus socket "ondrel"); empty: do not list
  // virtual drives.
  std::string runtime_directory;
};

class DeviceLayer {
 public:
  DeviceLayer();
  ~DeviceLayer();
  DeviceLayer(const DeviceLayer&) = delete;
  DeviceLayer& operator=(const DeviceLayer&) = delete;

  // Program start: direct mode on this platform; sets the ready flag and the
  // user count, acquires once (the caller releases once afterwards).
  void initialise(const DeviceDiscovery& discovery);
  void shutdown();
  bool ready() const { return ready_; }
  bool control_driver_mode() const { return control_driver_mode_; }

  // Direct mode only: the first acquire enumerates the drives and opens them;
  // the last release closes them and removes them from the list.
  void acquire();
  void release();
  int32_t user_count() const { return user_count_; }

  // A copy of the drive list, in the order the drives were found.
  std::vector<CDC_CDROM_INFO> drive_list() const { return drives_; }
  // Why the daemon's virtual drives are missing from the list (the daemon
  // could not be reached: which socket, why, what to do); empty when they
  // were listed or none were looked for.
  const std::string& virtual_drives_missing_reason() const { return virtual_drives_missing_reason_; }

  // Executes `request` on `handle`: true when the transport completed it
  // (then request.status is set); false for an unknown or closed handle.
  bool execute(const CDC_HANDLE1* handle, CDC_SCSI_REQUEST& request);

  // Requests sent ahead of their answers, on a direct drive whose device
  // takes them (DirectDevice::commands_ahead); 1 for every other drive, whose
  // send() then always refuses. Each request sent is completed by one
  // receive() of the same request, in the order they were sent.
  std::size_t commands_ahead(const CDC_HANDLE1* handle) const;
  bool send(const CDC_HANDLE1* handle, const CDC_SCSI_REQUEST& request);
  bool receive(const CDC_HANDLE1* handle, CDC_SCSI_REQUEST& request);

  // The image mounted in the virtual drive behind `handle`, as the daemon
  // names it at this moment; nullopt for any other drive, an empty drive,
  // or when the daemon cannot say.
  std::optional<std::string> mounted_image(const CDC_HANDLE1* handle) const;

  // Adds a drive served by `device` (a stand-in in tests, or a device opened
  // by a caller) with kind 1; returns a copy of its record.
  CDC_CDROM_INFO add_direct_drive(std::unique_ptr<DirectDevice> device, const std::string& name,
                                         const std::string& transport, const std::string& source);
  // The transports of the other kinds, when the platform has them (tests
  // give stand-ins). Not owned.
  void set_control_driver(AddressedTransport* transport, bool control_driver_mode) {
    control_driver_ = transport;
    control_driver_mode_ = control_driver_mode;
  }
  void set_aspi(AddressedTransport* transport) { aspi_ = transport; }
  // Adds a drive of the given kind and address (as the control driver's or
  // ASPI's enumeration does).
  CDC_CDROM_INFO add_drive(CdcKind kind, uint32_t address, uint32_t value, const std::string& name);

 private:
  void enumerate_sr_nodes();
  void enumerate_virtual_drives();
  const CDC_HANDLE1* make_handle(CdcKind kind, uint32_t address);
  // The open device of a direct handle; null for any other.
  DirectDevice* direct_device(const CDC_HANDLE1* handle) const;

  bool ready_ = false;
  std::string virtual_drives_missing_reason_;
  bool control_driver_mode_ = false;
  int32_t user_count_ = 0;
  DeviceDiscovery discovery_;
  std::vector<CDC_CDROM_INFO> drives_;
  std::vector<std::unique_ptr<CDC_HANDLE1>> handles_;
  std::map<uint32_t, std::unique_ptr<DirectDevice>> open_devices_;  // by direct address
  std::map<uint32_t, uint32_t> virtual_drive_ids_;  // the daemon's drive identifier, by direct address
  uint32_t next_address_ = 1;
  AddressedTransport* control_driver_ = nullptr;
  AddressedTransport* aspi_ = nullptr;
};

// The process-wide layer.
DeviceLayer& device_layer();

// A drive of the list named by `source`: its device path ("/dev/sr0"), or a
// virtual drive's identifier as `corvadelctl list` prints it ("26").
std::optional<CDC_CDROM_INFO> find_drive(const std::vector<CDC_CDROM_INFO>& drives, const std::string& source);

}  // namespace corv::app
