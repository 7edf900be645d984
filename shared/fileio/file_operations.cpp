/*
 * Keeps the process-wide pread/pwrite table behind file_operations(), starting at the system
 * calls; the release store in set_file_operations pairs with the acquire load here.
 */
#include "shared/fileio/file_operations.h"

#include <unistd.h>

#include <atomic>

namespace corv {
namespace {

constexpr FileOperations kSystemOperations{::pread, ::pwrite};

std::atomic<const FileOperations*> g_operations{&kSystemOperations};

}  // namespace

const FileOperations& file_operations() { return *g_operations.load(std::memory_order_acquire); }

void set_file_operations(const FileOperations* operations) {
  // Null maps back to the system table, so the pointer loaded by file_operations() is never null.
  g_operations.store(operations != nullptr ? operations : &kSystemOperations, std::memory_order_release);
}

}  // namespace corv
