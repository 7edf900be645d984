/*
 * Sends the readiness and stopping notices through sd_notify, ignoring its result.
 */
#include "driver/host/service_notify.h"

#include <systemd/sd-daemon.h>

namespace corv::host {

void notify_ready() { ::sd_notify(0, "READY=1"); }

void notify_stopping() { ::sd_notify(0, "STOPPING=1"); }

}  // namespace corv::host
