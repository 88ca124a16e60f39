#pragma once
// The platform result codes, also reachable as tessivo:: names for the model and mesh code.
#include "common/result/result.h"

namespace tessivo {

using ::E_FAIL;
using ::E_INVALIDARG;
using ::E_OUTOFMEMORY;
using ::failed;
using ::HRESULT;
using ::S_OK;

} // namespace tessivo
