#pragma once
// tessivo-scene check: everything about a scene folder that the viewer would only show as a
// silent failure, a misleading warning or a figure that never appears.
#include "tools/scene/check_report.h"

#include <string>

namespace tessivo::scene_tools {

// Checks the scene in folder (it becomes the current directory while the check runs, as for the
// viewer, and is restored after).
CheckReport checkScene(const std::string& folder);

} // namespace tessivo::scene_tools
