/*
 * Unpacks device identifiers into text and supplies a default event callback that does nothing.
 */
#include "core/device.h"

#include <cstring>

std::string DeviceIDString(DeviceID id) {
    char text[4];
    std::memcpy(text, &id, sizeof(text));
    return std::string(text, sizeof(text));
}

void P6DEVICE::EventCallback(int, int) {}
