#pragma once
// Readiness and stop notices to the service manager (a systemd unit of
// Type=notify). Without NOTIFY_SOCKET in the environment, that is when the
// daemon was not started by systemd, each call does nothing.
namespace corv::host {

// "READY=1": the control sockets (and the iSCSI listener when enabled) accept
// connections.
void notify_ready();
// "STOPPING=1": the orderly stop has begun.
void notify_stopping();

}  // namespace corv::host
