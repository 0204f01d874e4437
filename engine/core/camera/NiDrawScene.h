#pragma once
// Drawing a camera pass on the global renderer: the visible geometry is handed to the
// renderer's draw accumulator when it has one, or drawn at once in order. Each function
// does nothing without a renderer.

class NiAVObject;
class NiCamera;
class NiCuller;
class NiVisibleSet;

// Through the accumulator when the renderer has one, else each geometry drawn in order.
void NiDrawVisibleArray(NiVisibleSet& kVisible);
// One accumulator pass around NiDrawVisibleArray; nothing without a camera.
void NiDrawScene(NiCamera* pkCamera, NiVisibleSet& kVisible);
// Applies the camera, empties the set (the given one, else the culler's own), culls the
// scene into it and draws it. Nothing without camera, scene or a set.
void NiCullAndDrawScene(NiCamera* pkCamera, NiAVObject* pkScene, NiCuller& kCuller, NiVisibleSet* pkVisible);
