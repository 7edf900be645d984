#pragma once
// The image maker's progress state and its throttling: the gauge is updated
// only when its range changes or the percentage shown would change.
#include <cstdint>
#include <functional>

namespace corv::app {

struct GaugeUpdate {
  uint64_t position = 0, minimum = 0, maximum = 0;
};

class ImagingProgress {
 public:
  using Sink = std::function<void(const GaugeUpdate&)>;
  explicit ImagingProgress(Sink sink) : sink_(std::move(sink)) {}

  // Position becomes 0; updated when the maximum changed or the last
  // percentage shown is not 0.
  void set_range(uint64_t minimum, uint64_t maximum);
  // Updated when p x 100 / maximum differs from the last percentage shown.
  void set_position(uint64_t position);
  // Updated when the maximum changed or the percentage differs.
  void set_all(uint64_t maximum, uint64_t minimum, uint64_t position);

  uint32_t last_percent() const { return last_percent_; }

 private:
  uint32_t percent_of(uint64_t position) const;
  void update();

  Sink sink_;
  uint32_t last_percent_ = 0;
  uint64_t maximum_ = 100, minimum_ = 0, position_ = 0;
};

}  // namespace corv::app
