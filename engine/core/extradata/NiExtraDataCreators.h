#pragma once
// Registers and unregisters the stream create functions of the extra-data kinds under
// their class names. The engine core's start-up calls them; the creator registry must
// exist first.

void NiRegisterExtraDataCreators();
void NiUnregisterExtraDataCreators();
