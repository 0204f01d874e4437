#pragma once
// The one default instance of each property kind, which every new property state starts
// from. The core library makes them at start-up and lets them go at shut-down, both in
// type-code order.

#include <cstdint>

class NiProperty;

void NiCreateDefaultProperties();
void NiReleaseDefaultProperties();
// Null for a type code past the last, and before the defaults are made.
NiProperty* NiGetDefaultProperty(std::uint32_t uiType);
