#include "app/lifecycle/lifecycle.h"

namespace tessivo {

std::int32_t onDeviceCreated(Device*, void*) { return resultOk; }

std::int32_t onDeviceReset(Device*, void*) { return resultOk; }

void onDeviceLost(void*) {}

void onDeviceDestroyed(void*) {}

} // namespace tessivo
