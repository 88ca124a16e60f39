#include "app/lifecycle/lifecycle.h"

namespace tessivo {

HRESULT onDeviceCreated(Device*, void*) { return S_OK; }

HRESULT onDeviceReset(Device*, void*) { return S_OK; }

void onDeviceLost(void*) {}

void onDeviceDestroyed(void*) {}

} // namespace tessivo
