#pragma once
// Turns the path, look-at and roll controllers of files older than 10.1.0.104 into transform
// controllers with path and look-at interpolators, after such a file is loaded:
// - a look-at controller becomes a look-at interpolator in the object's transform
//   controller (a new one unless the first one holds a transform interpolator), taking that
//   interpolator's translation and scale keys as its own position and scale;
// - a roll controller becomes the roll of the look-at interpolator of the object's first
//   transform controller that has one, and is dropped when there is none;
// - a path controller becomes a path interpolator with the same flags and options, in the
//   object's transform controller when its slot is empty, else in a new transform
//   controller that takes the path controller's place in the chain.
// The transform controller that takes over gets the old controller's timing: its anim type,
// cycle type, active and backwards bits, frequency and key range, not its phase.

class NiAVObject;
class NiLookAtController;
class NiObjectNET;
class NiPathController;
class NiRollController;
class NiTimeController;

class NiOldControllerConversion {
public:
    // The object's chain, each controller's successor taken before the controller is
    // handled, then, for a node, every object below it, depth first in child order.
    static void ConvertScene(NiObjectNET* pkObject);

    static void ConvertLookAt(NiLookAtController& kController, NiAVObject& kTarget);
    static void ConvertRoll(NiRollController& kController, NiAVObject& kTarget);
    static void ConvertPath(NiPathController& kController, NiAVObject& kTarget);
    static void CopyTiming(const NiTimeController& kFrom, NiTimeController& kTo);

    NiOldControllerConversion() = delete;

private:
    static void ConvertChain(NiAVObject& kTarget);
};
