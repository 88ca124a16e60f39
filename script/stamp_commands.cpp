#include "script/stamp_commands.h"

#include "common/path/windows_path.h"
#include "platform/stamp/stamp_queue.h"
#include "script/ar_library.h"

namespace tessivo {

int arStretchRect(lua_State* state) {
    requireStringArgument(state, 1);
    requireNumberArguments(state, 2, 5);
    const StampRect rect{int32Argument(state, 2), int32Argument(state, 3), int32Argument(state, 4),
                         int32Argument(state, 5)};
    // Scenes written on Windows name their bitmaps with backslashes and in any letter case.
    queueStampFile(resolveWindowsPath("", lua_tostring(state, 1)).c_str(), rect);
    return 0;
}

} // namespace tessivo
