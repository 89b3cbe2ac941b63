#pragma once

#include <string>

#include "app/QuickViewsLoader.h"
#include "engine/Core.h"
#include "ui/EngineBridge.h"

namespace varnel::app {

// Screenshot mode (`--snapshot FOLDER`): 2 s after the engine starts its demo data is filled in, 0.3 s
// later the images are drawn into the folder, then "done.txt" is written, and the program ends with status 0.
// Each file that could not be written is named on standard error, with the reason.
class Snapshots {
  public:
    Snapshots(Core& core, std::string folder);

  private:
    Core& core_;
    QString folder_;
    ui::EngineBridge bridge_;
    QuickViewsLoader quick_;
};

} // namespace varnel::app
