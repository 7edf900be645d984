#pragma once
// "Make CD/DVD Image ...": the options window, then the progress window that
// runs the image maker, then what the user is told. A cancelled run is
// reported with no message (the output stays as far as it was written).
class QWidget;

namespace corv::app {
class DeviceLayer;
}

namespace corv::ui {

// The whole flow over the drives of `layer` (acquired while the options
// window exists).
void run_make_image_flow(QWidget* owner, app::DeviceLayer& layer);

}  // namespace corv::ui
