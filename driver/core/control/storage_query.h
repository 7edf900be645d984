#pragma once
// IOCTL_STORAGE_QUERY_PROPERTY on a drive device: the adapter, device and
// device-id descriptors of a standard query (records in adapter_records.h).
#include "driver/platform/io/request.h"
#include "shared/records/ntstatus.h"

namespace ondrel {

// Answers and completes the request. An input shorter than the 8-byte query
// gets STATUS_INVALID_PARAMETER; a property or query type the drive does not
// describe succeeds with no data.
corv::NTSTATUS answer_storage_query(corv::platform::Request& request);

}  // namespace ondrel
