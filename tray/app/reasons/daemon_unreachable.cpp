/*
 * Builds the multi-line message for a failed connection to the daemon's socket from the socket
 * path and the errno of the attempt.
 */
#include "tray/app/reasons/daemon_unreachable.h"

#include <cerrno>
#include <cstring>

#include "tray/app/reasons/file_reasons.h"

namespace corv::app {
namespace {

constexpr char kFirstLine[] = "Corvadel can't reach the ondrel daemon at ";
constexpr char kHowToStart[] =
    "Start the daemon as this user, for example with `ondrel &` (or `bash scripts/run.sh` in the source folder), "
    "and try again.";

}  // namespace

std::string daemon_unreachable_text(const std::string& socket_path, int error) {
  // The path goes through quoted_path, so odd bytes in it cannot break the first line.
  std::string text = kFirstLine + quoted_path(socket_path) + ".\n";
  // Each case adds one cause line and then what to do; most end with the same start instructions.
  switch (error) {
    // A missing socket and a path component that is not a folder get the same text.
    case ENOENT:
    case ENOTDIR:
      text += "There is no socket there: the daemon is not running with this runtime folder.\n";
      text += kHowToStart;
      break;
    case ECONNREFUSED:
      text += "Nothing listens on that socket: the daemon that made it has ended.\n";
      text += kHowToStart;
      break;
    case EACCES:
      text += "Access to the socket was refused: it belongs to another user's daemon, or to a daemon shared\n"
              "with a group (ondrel --socket-group) this user is not a member of.\n";
      text += "Run this program as the user who started the daemon, or start a daemon of your own.";
      break;
    case EPERM:
      text += "The program listening there is neither root nor this user, nor the owner of a socket shared\n"
              "with a group of this user, so it is not trusted.\n";
      text += "Remove that socket or use another runtime folder, then start the daemon.";
      break;
    default:
      // Any other errno gets the system's own wording from strerror.
      text += std::string("The socket cannot be reached: ") + std::strerror(error) + ".\n";
      text += kHowToStart;
      break;
  }
  return text;
}

}  // namespace corv::app
