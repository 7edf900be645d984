#pragma once
// The volatile hive: keys and values in memory only, gone when the process
// ends (the SCSI device map lives here). It can be written out as text for a
// debug request.
//
// Thread safety: safe for concurrent use (one lock over the whole tree).
#include <memory>
#include <string>

#include "shared/hive/hive.h"

namespace corv::platform {

class MemoryHive : public Hive {
 public:
  MemoryHive();
  ~MemoryHive() override;

  NTSTATUS open_root(std::unique_ptr<HiveKey>* key) override;

  // Every key below the root, depth first in enumeration order, as
  //   <root path>\<key path>
  //       "<value name>" = <type> <data>
  // with REG_SZ / REG_MULTI_SZ shown as text, REG_DWORD in hex and anything
  // else as hex bytes. `root_path` names the hive's root in the output.
  std::string dump(const std::string& root_path) const;

  struct State;

 private:
  std::shared_ptr<State> state_;
};

}  // namespace corv::platform
