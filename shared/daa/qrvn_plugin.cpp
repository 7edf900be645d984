#include "shared/daa/qrvn_plugin.h"

#include <dlfcn.h>
#include <unistd.h>

#include <climits>
#include <mutex>

namespace corv {

std::string QrvnLibraryPath() {
  char exe[PATH_MAX];
  const ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
  if (n <= 0) return kQrvnLibraryFile;
  std::string folder(exe, std::size_t(n));
  folder.resize(folder.rfind('/') + 1);
  const std::string beside = folder + kQrvnLibraryFile;
#ifdef CORVADEL_PLUGIN_DIR_FROM_BINDIR
  // An installed program: the plugin is in the package's library folder, at a
  // fixed place relative to the program's own folder.
  if (::access(beside.c_str(), F_OK) != 0) {
    return folder + CORVADEL_PLUGIN_DIR_FROM_BINDIR + "/" + kQrvnLibraryFile;
  }
#endif
  return beside;
}

QrvnDecodeFunction QrvnDecoder() {
  static std::once_flag once;
  static QrvnDecodeFunction decode = nullptr;
  std::call_once(once, [] {
    // Only the copy beside the program (or in the installed tree's library
    // folder next to the program's) is loaded: no search path decides which
    // code runs here.
    void* library = dlopen(QrvnLibraryPath().c_str(), RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) return;
    decode = reinterpret_cast<QrvnDecodeFunction>(dlsym(library, kQrvnDecodeSymbol));
  });
  return decode;
}

}  // namespace corv
