// Reads the input as the key-name file and then as the action mappings (each over the
// other's fixed sound version), into an input manager whose host has no devices.

#include "core/documents/BrDocumentReader.h"
#include "core/input/BrInputManager.h"
#include "tests/fuzz/FuzzSupport.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace {

const char* const kKeyNames = R"(<?xml version="1.0"?>
<KEYCODES><KEY name="A" code="30"/><KEY name="LCtrl" code="29"/><KEY name="MouseX" code="0"/>
<KEY name="PadA" code="10"/><KEY name="LeftTrigger" code="4"/></KEYCODES>)";

const char* const kMappings = R"(<?xml version="1.0"?>
<ACTIONMAPPINGS><INPUTSET name="Test"><ACTION name="Go"><INPUT><INPUTDEVICE type="KEYBOARD">
<KEY name="A"/></INPUTDEVICE></INPUT></ACTION></INPUTSET></ACTIONMAPPINGS>)";

void Load(const std::string& kKeys, const std::string& kActions) {
    BrInputManager kManager(nullptr);
    kManager.LoadKeyCodes(kKeys.c_str());
    kManager.LoadActionMappings(kActions.c_str());
    kManager.GetKeyCode("A");
    kManager.GetInputSet("Test");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* pucData, std::size_t uiSize) {
    BrDocumentReader::SetBrxMode(false);
    BrDocumentStopFlag = false;
    const std::string kInput = fuzz_support::WriteInput("input.xml", pucData, uiSize);
    const std::string kKeys = fuzz_support::WriteInput("Keycodes.xml", kKeyNames);
    const std::string kActions = fuzz_support::WriteInput("ActionMappings.xml", kMappings);
    Load(kInput, kActions);
    Load(kKeys, kInput);
    return 0;
}
