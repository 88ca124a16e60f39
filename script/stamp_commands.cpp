#include "script/stamp_commands.h"

#include "platform/stamp/stamp_queue.h"
#include "script/ar_library.h"

namespace tessivo {

int arStretchRect(lua_State* state) {
    requireStringArgument(state, 1);
    requireNumberArguments(state, 2, 5);
    const StampRect rect{int32Argument(state, 2), int32Argument(state, 3), int32Argument(state, 4),
                         int32Argument(state, 5)};
    queueStampFile(lua_tostring(state, 1), rect);
    return 0;
}

} // namespace tessivo
