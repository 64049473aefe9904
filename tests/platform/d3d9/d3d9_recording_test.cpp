// The recording double: what it logs, how its script refuses and fails calls,
// and how it loses and resets the device.
#include <gtest/gtest.h>

#include <cstring>

#include "d3d9_recording.h"

namespace {

// Drives the Direct3D 9 interfaces handed out while the recorder is installed, then checks return
// codes, the recorder's log and the state read back. Install must come before Direct3DCreate9. A
// test scripts refusals, failures or device loss on the recorder first and makes the affected
// calls afterwards. The fixture tests and the plain test at the end all reach the recorder through
// Recorder::Get().
class RecordingTest : public ::testing::Test {
protected:
    void SetUp() override {
        rec_.Install();
        d3d_ = Direct3DCreate9(D3D_SDK_VERSION);
        ASSERT_NE(d3d_, nullptr);
    }
    void TearDown() override {
        // googletest runs TearDown even after a fatal failure in SetUp or the test, so either
        // pointer may still be null. Both interfaces are released before the recorder is
        // uninstalled.
        if (device_) device_->Release();
        if (d3d_) d3d_->Release();
        rec_.Uninstall();
    }
    // Returns the result instead of asserting, so a test can expect a refusal. A second successful
    // call would overwrite device_ and leak the first device.
    HRESULT MakeDevice(D3DFORMAT depth = D3DFMT_D24S8) {
        D3DPRESENT_PARAMETERS pp{};
        pp.BackBufferWidth = 800;
        pp.BackBufferHeight = 600;
        pp.BackBufferFormat = D3DFMT_X8R8G8B8;
        pp.Windowed = TRUE;
        pp.EnableAutoDepthStencil = TRUE;
        pp.AutoDepthStencilFormat = depth;
        return d3d_->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, D3DCREATE_SOFTWARE_VERTEXPROCESSING, &pp, &device_);
    }
    d3d9rec::Recorder& rec_ = d3d9rec::Recorder::Get();
    IDirect3D9* d3d_ = nullptr;
    IDirect3DDevice9* device_ = nullptr;
};

TEST_F(RecordingTest, LogsCallsWithNamedArguments) {
    ASSERT_EQ(MakeDevice(), D3D_OK);
    // Drops the calls made during setup, so the whole log can be compared below.
    rec_.ClearLog();
    device_->SetRenderState(D3DRS_ZENABLE, 1);
    // Float states travel as raw bits in a DWORD: 0x41200000 has exponent 130 and fraction 1.25,
    // so 1.25 * 2^3 = 10. The log shows the decoded value.
    device_->SetRenderState(D3DRS_FOGSTART, 0x41200000);  // 10.0f
    device_->SetSamplerState(0, D3DSAMP_MAXMIPLEVEL, 0);
    device_->SetFVF(0x52);
    EXPECT_EQ(rec_.Texts(),
              (std::vector<std::string>{"SetRenderState(D3DRS_ZENABLE, 1)", "SetRenderState(D3DRS_FOGSTART, 10)",
                                        "SetSamplerState(0, D3DSAMP_MAXMIPLEVEL, 0)", "SetFVF(0x52)"}));
    auto calls = rec_.CallsTo("SetRenderState");
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[1].args, (std::vector<double>{D3DRS_FOGSTART, 10.0}));
    DWORD v = 0;
    device_->GetRenderState(D3DRS_ZENABLE, &v);
    EXPECT_EQ(v, 1u);
}

TEST_F(RecordingTest, KeepsTheVerticesOfEveryDraw) {
    ASSERT_EQ(MakeDevice(), D3D_OK);
    // Three floats and a DWORD make 16 bytes without padding, matching XYZ | DIFFUSE, so memcmp
    // can compare whole vertices.
    struct V {
        float x, y, z;
        DWORD c;
    } tri[3] = {{1, 2, 3, 0xFF00FF00}, {4, 5, 6, 0}, {7, 8, 9, 0}};
    device_->SetFVF(D3DFVF_XYZ | D3DFVF_DIFFUSE);
    ASSERT_EQ(device_->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, tri, sizeof(V)), D3D_OK);
    auto draws = rec_.CallsTo("DrawPrimitiveUP");
    ASSERT_EQ(draws.size(), 1u);
    // One triangle takes 3 * 16 = 48 bytes. The size is asserted first because memcmp reads that
    // many.
    ASSERT_EQ(draws[0].vertices.size(), sizeof tri);
    EXPECT_EQ(std::memcmp(draws[0].vertices.data(), tri, sizeof tri), 0);
    EXPECT_EQ(draws[0].fvf, (DWORD)(D3DFVF_XYZ | D3DFVF_DIFFUSE));

    IDirect3DVertexBuffer9* vb = nullptr;
    ASSERT_EQ(device_->CreateVertexBuffer(sizeof tri, D3DUSAGE_WRITEONLY, 0, D3DPOOL_DEFAULT, &vb, nullptr), D3D_OK);
    void* p = nullptr;
    // A size of 0 locks the whole buffer.
    ASSERT_EQ(vb->Lock(0, 0, &p, 0), D3D_OK);
    std::memcpy(p, tri, sizeof tri);
    vb->Unlock();
    device_->SetStreamSource(0, vb, 0, sizeof(V));
    EXPECT_EQ(device_->DrawPrimitive(D3DPT_TRIANGLELIST, 0, 1), D3D_OK);
    // Starting at vertex 1, the triangle needs vertices 1 to 3, but the buffer holds only 0 to 2.
    EXPECT_EQ(device_->DrawPrimitive(D3DPT_TRIANGLELIST, 1, 1), D3DERR_INVALIDCALL);  // past the end
    // Unbinds the buffer first, so the Release below drops the last reference and the live count
    // reaches 0.
    device_->SetStreamSource(0, nullptr, 0, 0);
    vb->Release();
    EXPECT_EQ(rec_.LiveVertexBuffers(), 0);
    // The buffer is gone by now, so the log must hold its own copy of the bytes. The name matches
    // exactly: the earlier DrawPrimitiveUP is not counted.
    draws = rec_.CallsTo("DrawPrimitive");
    ASSERT_EQ(draws.size(), 2u);
    EXPECT_EQ(std::memcmp(draws[0].vertices.data(), tri, sizeof tri), 0);
    EXPECT_EQ(draws[1].result, D3DERR_INVALIDCALL);
}

TEST_F(RecordingTest, ScriptedRefusals) {
    rec_.refusedFormats.insert(D3DFMT_D24S8);
    // This list applies across formats; refusedMultiSample then takes out single format and type
    // pairs.
    rec_.multiSampleTypes = {D3DMULTISAMPLE_NONE, D3DMULTISAMPLE_4_SAMPLES};
    rec_.refusedMultiSample.insert({D3DFMT_D16, D3DMULTISAMPLE_4_SAMPLES});
    EXPECT_EQ(d3d_->CheckDepthStencilMatch(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, D3DFMT_X8R8G8B8, D3DFMT_D24S8),
              D3DERR_NOTAVAILABLE);
    EXPECT_EQ(d3d_->CheckDepthStencilMatch(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, D3DFMT_X8R8G8B8, D3DFMT_D16), D3D_OK);
    struct Case {
        D3DFORMAT format;
        D3DMULTISAMPLE_TYPE type;
        HRESULT result;
    };
    // The 8-sample row fails because the type isn't listed, D16 with 4 samples because of the
    // refused pair, and D24S8 even without multisampling because the format itself is refused.
    const Case cases[] = {
        {D3DFMT_X8R8G8B8, D3DMULTISAMPLE_8_SAMPLES, D3DERR_NOTAVAILABLE},
        {D3DFMT_X8R8G8B8, D3DMULTISAMPLE_4_SAMPLES, D3D_OK},
        {D3DFMT_D16, D3DMULTISAMPLE_4_SAMPLES, D3DERR_NOTAVAILABLE},
        {D3DFMT_D16, D3DMULTISAMPLE_NONE, D3D_OK},
        {D3DFMT_D24S8, D3DMULTISAMPLE_NONE, D3DERR_NOTAVAILABLE},
    };
    for (const Case& c : cases)
        EXPECT_EQ(d3d_->CheckDeviceMultiSampleType(0, D3DDEVTYPE_HAL, c.format, TRUE, c.type, nullptr), c.result)
            << c.format << " " << c.type;
    EXPECT_EQ(MakeDevice(D3DFMT_D24S8), D3DERR_NOTAVAILABLE);
    EXPECT_EQ(device_, nullptr);
}

TEST_F(RecordingTest, FailsTheNthCall) {
    ASSERT_EQ(MakeDevice(), D3D_OK);
    // Counts calls of this name only and fires once: the first passes, the second fails, the third
    // passes.
    rec_.FailCall("SetRenderState", 2, D3DERR_DRIVERINTERNALERROR);
    EXPECT_EQ(device_->SetRenderState(D3DRS_LIGHTING, FALSE), D3D_OK);
    EXPECT_EQ(device_->SetRenderState(D3DRS_ZENABLE, FALSE), D3DERR_DRIVERINTERNALERROR);
    EXPECT_EQ(device_->SetRenderState(D3DRS_ZENABLE, FALSE), D3D_OK);
    // The failed call had no effect, the one after it did.
    EXPECT_EQ(rec_.CallsTo("SetRenderState")[1].result, D3DERR_DRIVERINTERNALERROR);

    // Counts calls of any name from here on: BeginScene is 1, SetFVF 2 and EndScene 3. Without a
    // given code the failure is D3DERR_INVALIDCALL.
    rec_.FailNthCall(3);
    EXPECT_EQ(device_->BeginScene(), D3D_OK);
    EXPECT_EQ(device_->SetFVF(0x52), D3D_OK);
    EXPECT_EQ(device_->EndScene(), D3DERR_INVALIDCALL);
    EXPECT_EQ(device_->EndScene(), D3D_OK);
}

TEST_F(RecordingTest, LosesAndResetsTheDevice) {
    ASSERT_EQ(MakeDevice(), D3D_OK);
    // Lighting is on by default, so turning it off lets the check after the reset tell restored
    // defaults from kept state.
    device_->SetRenderState(D3DRS_LIGHTING, FALSE);
    D3DPRESENT_PARAMETERS pp{};
    pp.BackBufferWidth = 800;
    pp.BackBufferHeight = 600;
    pp.Windowed = TRUE;

    rec_.LoseDevice();
    EXPECT_EQ(device_->Present(nullptr, nullptr, nullptr, nullptr), D3DERR_DEVICELOST);
    EXPECT_EQ(device_->TestCooperativeLevel(), D3DERR_DEVICELOST);
    // Reset is refused until the cooperative level becomes D3DERR_DEVICENOTRESET.
    EXPECT_EQ(device_->Reset(&pp), D3DERR_DEVICELOST);
    EXPECT_EQ(device_->SetRenderState(D3DRS_ZENABLE, 1), D3D_OK);  // state calls work while lost

    rec_.SetCooperativeLevel(D3DERR_DEVICENOTRESET);
    // Present still reports a lost device here; only TestCooperativeLevel tells that a reset is
    // now possible.
    EXPECT_EQ(device_->Present(nullptr, nullptr, nullptr, nullptr), D3DERR_DEVICELOST);
    // A default-pool resource still alive makes the reset fail.
    IDirect3DVertexBuffer9* vb = nullptr;
    ASSERT_EQ(device_->CreateVertexBuffer(64, 0, 0, D3DPOOL_DEFAULT, &vb, nullptr), D3D_OK);
    EXPECT_EQ(device_->Reset(&pp), D3DERR_INVALIDCALL);
    vb->Release();
    EXPECT_EQ(device_->Reset(&pp), D3D_OK);
    EXPECT_EQ(device_->TestCooperativeLevel(), D3D_OK);
    DWORD lighting = 0;
    device_->GetRenderState(D3DRS_LIGHTING, &lighting);
    EXPECT_EQ(lighting, (DWORD)TRUE);  // a reset brings the defaults back
    EXPECT_EQ(device_->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);

    // Each TestCooperativeLevel call takes the next queued level, and the last one stays in force
    // once the queue runs out.
    rec_.QueueCooperativeLevels({D3DERR_DEVICELOST, D3DERR_DEVICENOTRESET});
    EXPECT_EQ(device_->TestCooperativeLevel(), D3DERR_DEVICELOST);
    EXPECT_EQ(device_->TestCooperativeLevel(), D3DERR_DEVICENOTRESET);
    EXPECT_EQ(device_->TestCooperativeLevel(), D3DERR_DEVICENOTRESET);
}

TEST_F(RecordingTest, ClearNeedsABufferThatExists) {
    // D24X8 has depth but no stencil bits, so clearing stencil must fail while target and depth
    // succeed.
    ASSERT_EQ(MakeDevice(D3DFMT_D24X8), D3D_OK);
    EXPECT_EQ(device_->Clear(0, nullptr, 0, 0, 1.0f, 0), D3DERR_INVALIDCALL);
    EXPECT_EQ(device_->Clear(0, nullptr, D3DCLEAR_STENCIL, 0, 1.0f, 0), D3DERR_INVALIDCALL);
    EXPECT_EQ(device_->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0), D3D_OK);
    // D3DCLEAR_TARGET (1) and D3DCLEAR_ZBUFFER (2) combine to the 3 in the text.
    EXPECT_EQ(rec_.Texts("Clear").back(), "Clear(0, null, 3, 0xFF000000, 1, 0)");
}

// Uses no fixture, since SetUp there requires creation to succeed; Install and Uninstall are
// called by hand.
TEST(RecordingCreate, RefusedCreationAndSdkVersion) {
    d3d9rec::Recorder& rec = d3d9rec::Recorder::Get();
    rec.Install();
    rec.refuseCreate = true;
    EXPECT_EQ(Direct3DCreate9(D3D_SDK_VERSION), nullptr);
    // Cleared so that the next null can only come from the SDK version.
    rec.refuseCreate = false;
    EXPECT_EQ(Direct3DCreate9(31), nullptr);
    IDirect3D9* d3d = Direct3DCreate9(D3D_SDK_VERSION);
    ASSERT_NE(d3d, nullptr);
    d3d->Release();
    // Both refused attempts are logged along with the successful one.
    EXPECT_EQ(rec.Count("Direct3DCreate9"), 3u);
    rec.Uninstall();
}

}  // namespace
