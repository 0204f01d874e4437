#pragma once
// What the sound layer reads of the game application: the engine camera of its main
// camera, which the 3D listener follows, and the scene root that shows placed sounds' models. The game registers its host once its camera
// exists and unregisters it (null) before the camera goes; without a host the listener
// stays where it was.

class NiCamera;
class NiNode;

class BrSoundHost {
public:
    // Null while the game has no main camera.
    virtual NiCamera* GetMainCamera() = 0;
    // Where models of placed sounds are attached; null while the game has no scene.
    virtual NiNode* GetSceneRoot() { return nullptr; }

    static BrSoundHost* Get() { return ms_pkHost; }
    static void Register(BrSoundHost* pkHost) { ms_pkHost = pkHost; }

protected:
    BrSoundHost() = default;
    ~BrSoundHost() = default;
    BrSoundHost(const BrSoundHost&) = default;
    BrSoundHost& operator=(const BrSoundHost&) = default;

private:
    static inline BrSoundHost* ms_pkHost = nullptr;
};
