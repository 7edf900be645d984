/*
 * Keeps the gauge's range and position and sends them to the sink only when the maximum changes or
 * the whole percentage moves. last_percent_ is set on each send, so later checks compare against
 * what was last sent.
 */
#include "tray/app/imaging/imaging_progress.h"

namespace corv::app {

uint32_t ImagingProgress::percent_of(uint64_t position) const {
  return maximum_ == 0 ? 0 : uint32_t(position * 100 / maximum_);
}

void ImagingProgress::update() {
  last_percent_ = percent_of(position_);
  if (sink_) sink_(GaugeUpdate{position_, minimum_, maximum_});
}

void ImagingProgress::set_range(uint64_t minimum, uint64_t maximum) {
  const bool changed = maximum != maximum_;
  minimum_ = minimum;
  maximum_ = maximum;
  position_ = 0;
  // With the same maximum and 37% last sent, the reset to 0 is sent; with the same maximum and 0%
  // last sent, nothing is sent.
  if (changed || last_percent_ != 0) update();
}

void ImagingProgress::set_position(uint64_t position) {
  position_ = position;
  if (percent_of(position) != last_percent_) update();
}

void ImagingProgress::set_all(uint64_t maximum, uint64_t minimum, uint64_t position) {
  const bool changed = maximum != maximum_;
  maximum_ = maximum;
  minimum_ = minimum;
  position_ = position;
  if (changed || percent_of(position) != last_percent_) update();
}

}  // namespace corv::app
