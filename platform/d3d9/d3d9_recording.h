// The recording test double of Direct3D 9. Once installed, Direct3DCreate9
// makes recording objects: every call on the Direct3D object, the device and
// its textures and vertex buffers is logged with its arguments and result, and
// a script decides what the adapter accepts, whether the device is lost and
// which calls fail. The device keeps its state (render, sampler and stage
// states, transforms, viewport, lights, material, bindings) like a real one, so
// Get* calls answer as Direct3D would.
//
// Usage in a test:
//   d3d9rec::Recorder& rec = d3d9rec::Recorder::Get();
//   rec.Install();                           // also forgets earlier calls and script
//   rec.refusedFormats.insert(D3DFMT_D24S8);
//   rec.FailCall("Reset");                   // the next Reset fails
//   ... code under test ...
//   EXPECT_EQ(rec.Texts("SetRenderState"), (std::vector<std::string>{"SetRenderState(D3DRS_ZENABLE, 1)"}));
//   rec.Uninstall();                         // Direct3DCreate9 makes OpenGL objects again
#ifndef PLATFORM_D3D9_D3D9_RECORDING_H
#define PLATFORM_D3D9_D3D9_RECORDING_H

#include <d3d9.h>

#include <cstdint>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace d3d9rec {

struct Call {
    std::string object;  // "Direct3D", "Device", "Texture#<n>", "VertexBuffer#<n>"
    std::string method;  // "SetRenderState"
    // "SetRenderState(D3DRS_ZENABLE, 1)": enumerations by name, float render
    // states and float arguments as decimals, other values as unsigned decimals.
    std::string text;
    std::vector<double> args;  // the numeric arguments in order
    HRESULT result = D3D_OK;
    D3DMATRIX matrix{};                  // SetTransform
    D3DVIEWPORT9 viewport{};             // SetViewport
    D3DPRESENT_PARAMETERS params{};      // CreateDevice, Reset
    D3DLIGHT9 light{};                   // SetLight
    D3DMATERIAL9 material{};             // SetMaterial
    DWORD fvf = 0;                       // DrawPrimitive, DrawPrimitiveUP: the vertex format in force
    UINT stride = 0;                     // DrawPrimitive, DrawPrimitiveUP
    std::vector<std::uint8_t> vertices;  // DrawPrimitive, DrawPrimitiveUP: the bytes of the vertices drawn
    void* texture = nullptr;             // SetTexture: the texture given (compare only)
};

class Recorder {
public:
    static Recorder& Get();

    // Direct3DCreate9 makes recording objects from now on; the log and the script are reset.
    void Install();
    // Direct3DCreate9 makes OpenGL objects again. The log is kept.
    void Uninstall();
    // Forgets the log and the script (objects still alive keep working).
    void Reset();

    // ---- the log
    const std::vector<Call>& Calls() const { return calls_; }
    std::vector<Call> CallsTo(const std::string& method) const;
    // The texts of every call, or of the calls to one method.
    std::vector<std::string> Texts(const std::string& method = "") const;
    size_t Count(const std::string& method) const;
    void ClearLog() { calls_.clear(); }

    // ---- the script
    bool refuseCreate = false;  // Direct3DCreate9 gives null
    D3DDISPLAYMODE displayMode{1024, 768, 60, D3DFMT_X8R8G8B8};
    // Every check that names one of these formats (adapter, back buffer, depth,
    // surface or checked format) answers D3DERR_NOTAVAILABLE.
    std::set<D3DFORMAT> refusedFormats;
    // When not empty, CheckDepthStencilMatch accepts only these depth formats.
    std::set<D3DFORMAT> depthFormats;
    // When not empty, CheckDeviceMultiSampleType accepts only these types.
    std::set<D3DMULTISAMPLE_TYPE> multiSampleTypes;
    // (surface format, type) pairs that CheckDeviceMultiSampleType refuses.
    std::set<std::pair<D3DFORMAT, D3DMULTISAMPLE_TYPE>> refusedMultiSample;
    // The nth call of the method from now on (1: the next) fails with result and
    // has no effect. An empty method counts calls of every method.
    void FailCall(const std::string& method, int nth = 1, HRESULT result = D3DERR_INVALIDCALL);
    void FailNthCall(int nth, HRESULT result = D3DERR_INVALIDCALL) { FailCall("", nth, result); }

    // Device loss. The level TestCooperativeLevel reports from now on:
    //   D3DERR_DEVICELOST: Present gives D3DERR_DEVICELOST and Reset fails with it;
    //   D3DERR_DEVICENOTRESET: Present gives D3DERR_DEVICELOST, and Reset succeeds and
    //   brings the level back to D3D_OK;
    //   D3D_OK: normal work.
    // Draws and state calls succeed in every level, as on Direct3D.
    void SetCooperativeLevel(HRESULT level) { level_ = level; }
    void LoseDevice() { level_ = D3DERR_DEVICELOST; }
    HRESULT CooperativeLevel() const { return level_; }
    // Results TestCooperativeLevel gives first, one per call, each also becoming the
    // level; afterwards the level holds.
    void QueueCooperativeLevels(std::vector<HRESULT> levels);

    // The device made last (no reference added), or null.
    IDirect3DDevice9* LastDevice() const { return lastDevice_; }
    int LiveDevices() const { return liveDevices_; }
    int LiveTextures() const { return liveTextures_; }
    int LiveVertexBuffers() const { return liveBuffers_; }

    // ---- used by the recording objects
    // Logs a call; returns the scripted failure for it, or D3D_OK.
    HRESULT Scripted(const std::string& method);
    Call& Log(const std::string& object, const std::string& method, const std::string& text, std::vector<double> args,
              HRESULT result);
    HRESULT NextCooperativeLevel();
    void DeviceMade(IDirect3DDevice9* device, int delta);
    void TextureCount(int delta) { liveTextures_ += delta; }
    void BufferCount(int delta) { liveBuffers_ += delta; }
    int NextId() { return ++ids_; }

private:
    struct Failure {
        std::string method;
        int remaining;
        HRESULT result;
    };
    std::vector<Call> calls_;
    std::vector<Failure> failures_;
    std::vector<HRESULT> queuedLevels_;
    HRESULT level_ = D3D_OK;
    IDirect3DDevice9* lastDevice_ = nullptr;
    int liveDevices_ = 0;
    int liveTextures_ = 0;
    int liveBuffers_ = 0;
    int ids_ = 0;
};

// The creation function that Install hands to D3D9_SetCreateFunction.
IDirect3D9* CreateRecordingDirect3D(UINT sdkVersion);

}  // namespace d3d9rec

#endif
