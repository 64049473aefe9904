// RendererD3D on the recording Direct3D double: initialisation results and the
// choices it makes, viewports, projection, the render-state and filter tables,
// and lost-device recovery.
#include <gtest/gtest.h>

#include <filesystem>
#include <limits>
#include <string>
#include <vector>

#include "DeviceTestSupport.h"
#include "RendererD3D.h"
#include "d3d9_recording.h"

namespace {

using Texts = std::vector<std::string>;

// The member order matters: members are destroyed in reverse, so the renderer goes before the
// working directory in which it keeps its log file. The renderer is built before SetUp runs, so a
// test reaches a device only through one of the initialise calls.
class RendererTest : public ::testing::Test {
protected:
    void SetUp() override { rec.Install(); }
    // Runs after a failed ASSERT too, so it copes with a renderer at any stage. Scene and drawer
    // go first, while the device still exists; Shutdown then gives up the device, and the double
    // is uninstalled last because the releases still go through it.
    void TearDown() override {
        renderer.FontSetObject = nullptr;  // the counting font set is not the renderer's to delete
        renderer.DestroyScene();
        renderer.DestroyDrawer();
        renderer.Shutdown();
        rec.Uninstall();
    }
    // The defaults describe a plain windowed start with a stencil buffer and no multisampling. The
    // parameter order differs from Initialize, which takes stencil before windowed, so positional
    // arguments cannot be copied from one call to the other.
    int Init(bool windowed = true, uint32_t flags = 0x40, bool stencil = true, int multisample = 0) {
        return renderer.Initialize("Brakka", 1024, 768, flags, stencil, windowed, 0, multisample);
    }
    // The present parameters of the last CreateDevice.
    D3DPRESENT_PARAMETERS Created() {
        // Reads the log, so a ClearLog after the creation hides it. With no call logged the result
        // is a zeroed structure, which makes a format expectation fail instead of calling back()
        // on an empty vector.
        auto calls = rec.CallsTo("CreateDevice");
        return calls.empty() ? D3DPRESENT_PARAMETERS{} : calls.back().params;
    }
    // The texts of the device calls made from now on.
    Texts DeviceTexts() {
        // Filters the log as it stands at the moment of the call. The caller therefore clears the
        // log first and asks after the step it watches.
        Texts out;
        for (const auto& c : rec.Calls())
            if (c.object == "Device") out.push_back(c.text);
        return out;
    }

    devtest::TempWorkDir dir;
    d3d9rec::Recorder& rec = d3d9rec::Recorder::Get();
    RendererD3D renderer{nullptr};
};

// ---- initialisation -------------------------------------------------------------

TEST_F(RendererTest, InitialisationResults) {
    // Results under test: 1 for a running renderer, -2 when Direct3D itself is refused, -1 when a
    // mode query, caps query or device creation fails, and 0 when no back-buffer format, depth
    // format or multisample type fits.
    struct Case {
        const char* name;
        // A plain function pointer, so the lambdas below cannot capture; the recorder and the
        // working directory reach them as arguments.
        void (*script)(d3d9rec::Recorder&, const std::string& dir);
        bool windowed;
        uint32_t flags;
        int multisample;
        int result;
    };
    // "no format" is the one full-screen row, because a windowed start takes the desktop format
    // and would not notice flags that select nothing. "no multisample type" fails although it
    // requests 0: the device accepts 4 samples and nothing else, so even the type for no
    // multisampling is refused.
    const Case cases[] = {
        {"ok", [](d3d9rec::Recorder&, const std::string&) {}, true, 0x40, 0, 1},
        {"no Direct3D", [](d3d9rec::Recorder& r, const std::string&) { r.refuseCreate = true; }, true, 0x40, 0, -2},
        // A log file that cannot be opened leaves the renderer running without it.
        {"no log file",
         [](d3d9rec::Recorder&, const std::string& d) {
             // A directory that already bears the log's name is what makes opening the file fail.
             std::filesystem::create_directory(d + "/log_QuorvelRender.txt");
         },
         true, 0x40, 0, 1},
        {"no display mode", [](d3d9rec::Recorder& r, const std::string&) { r.FailCall("GetAdapterDisplayMode"); }, true,
         0x40, 0, -1},
        {"no caps", [](d3d9rec::Recorder& r, const std::string&) { r.FailCall("GetDeviceCaps"); }, true, 0x40, 0, -1},
        {"no device", [](d3d9rec::Recorder& r, const std::string&) { r.FailCall("CreateDevice"); }, true, 0x40, 0, -1},
        {"no format", [](d3d9rec::Recorder&, const std::string&) {}, false, 0x03, 0, 0},
        {"no depth format",
         [](d3d9rec::Recorder& r, const std::string&) {
             // Both formats lack stencil bits, and the loop below asks for a stencil buffer, so no
             // candidate is left.
             r.depthFormats = {D3DFMT_D16, D3DFMT_D32};
         },
         true, 0x40, 0, 0},
        {"no multisample type",
         [](d3d9rec::Recorder& r, const std::string&) { r.multiSampleTypes = {D3DMULTISAMPLE_4_SAMPLES}; }, true, 0x40,
         0, 0},
        // An unsupported request falls back to no multisampling.
        {"odd multisample request", [](d3d9rec::Recorder&, const std::string&) {}, true, 0x40, 5, 1},
    };
    for (const Case& c : cases) {
        // A new directory per row keeps the blocking directory of the "no log file" row away from
        // the rows after it.
        devtest::TempWorkDir caseDir;
        // The reset must come before the script, or it would wipe the refusals the script has just
        // set up.
        rec.Reset();
        c.script(rec, std::filesystem::current_path().string());
        // A local renderer starts each row uninitialised, so a device left by an earlier row
        // cannot satisfy the check on the pointer below.
        RendererD3D r(nullptr);
        EXPECT_EQ(r.Initialize("Brakka", 1024, 768, c.flags, true, c.windowed, 0, c.multisample), c.result) << c.name;
        EXPECT_EQ(r.device != nullptr, c.result == 1) << c.name;
        r.Shutdown();
    }
    // Counts over the whole table: neither the successful rows nor those that failed halfway may
    // leave a device behind. The fixture's own renderer is not initialised in this test and adds
    // nothing.
    EXPECT_EQ(rec.LiveDevices(), 0);
}

TEST_F(RendererTest, FullScreenFormatFlags) {
    struct Case {
        uint32_t flags;
        D3DFORMAT format;
    };
    // The table fixes which bit wins. 0x80 beats 0x40 (0xC0 gives A8R8G8B8) and 0x10 beats 0x20
    // (0x30 gives R5G6B5). Beside 0x10, 0x01 beats 0x02, so 0x13 gives R5G6B5 while 0x12 gives
    // X1R5G5B5; beside 0x20 the low bits change nothing. The low bits alone, as in 0x03, select no
    // format.
    const Case cases[] = {
        {0x80, D3DFMT_A8R8G8B8}, {0xC0, D3DFMT_A8R8G8B8}, {0x40, D3DFMT_X8R8G8B8}, {0x11, D3DFMT_R5G6B5},
        {0x12, D3DFMT_X1R5G5B5}, {0x13, D3DFMT_R5G6B5},   {0x22, D3DFMT_A1R5G5B5}, {0x30, D3DFMT_R5G6B5},
        {0x10, D3DFMT_R5G6B5},   {0x20, D3DFMT_A1R5G5B5}, {0x21, D3DFMT_A1R5G5B5}, {0x03, D3DFMT_UNKNOWN},
        {0x00, D3DFMT_UNKNOWN},
    };
    for (const Case& c : cases) {
        // The mapping is checked twice: directly here, then through a full-screen initialisation,
        // where an unknown format must turn into result 0 and a known one must reach CreateDevice.
        EXPECT_EQ(BackBufferFormatForFlags(c.flags), c.format) << std::hex << c.flags;
        rec.ClearLog();
        int result = Init(false, c.flags);
        EXPECT_EQ(result, c.format == D3DFMT_UNKNOWN ? 0 : 1) << std::hex << c.flags;
        if (result == 1) {
            EXPECT_EQ(Created().BackBufferFormat, c.format) << std::hex << c.flags;
            EXPECT_FALSE(Created().Windowed);
        }
    }
}

TEST_F(RendererTest, WindowedTakesTheDesktopFormat) {
    // The desktop is set to a format other than the one flag 0x80 selects in full screen
    // (A8R8G8B8), so the check shows that the flags are ignored in a window.
    rec.displayMode.Format = D3DFMT_R5G6B5;
    ASSERT_EQ(Init(true, 0x80), 1);
    D3DPRESENT_PARAMETERS pp = Created();
    EXPECT_EQ(pp.BackBufferFormat, D3DFMT_R5G6B5);
    EXPECT_TRUE(pp.Windowed);
    EXPECT_EQ(pp.BackBufferWidth, 1024u);
    EXPECT_EQ(pp.BackBufferHeight, 768u);
    EXPECT_EQ(pp.BackBufferCount, 1u);
    EXPECT_EQ(pp.SwapEffect, D3DSWAPEFFECT_DISCARD);
    EXPECT_TRUE(pp.EnableAutoDepthStencil);
    EXPECT_EQ(pp.PresentationInterval, (UINT)D3DPRESENT_INTERVAL_DEFAULT);
    // The recorder keeps numeric arguments as doubles, hence the cast on the expected flag.
    EXPECT_EQ(rec.CallsTo("CreateDevice").back().args[2], (double)D3DCREATE_SOFTWARE_VERTEXPROCESSING);
    EXPECT_EQ(renderer.backBufferWidth, 1024);
    EXPECT_EQ(renderer.backBufferHeight, 768);
    EXPECT_TRUE(std::filesystem::exists("log_QuorvelRender.txt"));
}

TEST_F(RendererTest, DepthStencilOrder) {
    struct Case {
        bool stencil;
        // An empty set puts no restriction on the device; the two rows with {} therefore show the
        // first choice of each list.
        std::set<D3DFORMAT> accepted;
        D3DFORMAT chosen;
    };
    // With stencil the order is D24S8, D24X4S4, D15S1; without it, D32, D24X8, D16. The lists do
    // not mix: a device offering D32 and D16 fails a stencil request, and one offering just D24S8
    // fails a request without stencil.
    const Case cases[] = {
        {true, {}, D3DFMT_D24S8},
        {true, {D3DFMT_D24X4S4, D3DFMT_D15S1}, D3DFMT_D24X4S4},
        {true, {D3DFMT_D15S1, D3DFMT_D32}, D3DFMT_D15S1},
        {true, {D3DFMT_D32, D3DFMT_D16}, D3DFMT_UNKNOWN},
        {false, {}, D3DFMT_D32},
        {false, {D3DFMT_D16, D3DFMT_D32}, D3DFMT_D32},
        {false, {D3DFMT_D24X8, D3DFMT_D16}, D3DFMT_D24X8},
        {false, {D3DFMT_D16}, D3DFMT_D16},
        {false, {D3DFMT_D24S8}, D3DFMT_UNKNOWN},
    };
    for (const Case& c : cases) {
        // The fixture's renderer is initialised again for each row, so the recorder is reset first
        // to drop the previous row's calls and accepted formats.
        rec.Reset();
        rec.depthFormats = c.accepted;
        int result = Init(true, 0x40, c.stencil);
        EXPECT_EQ(result, c.chosen == D3DFMT_UNKNOWN ? 0 : 1);
        if (result == 1) {
            EXPECT_EQ(Created().AutoDepthStencilFormat, c.chosen);
        }
        // Checked outside the success branch on purpose: the member holds what was asked for, even
        // when no format was found and the initialisation failed.
        EXPECT_EQ(renderer.stencilWanted, c.stencil);
    }
    // The candidates are tried in order, with the back-buffer format as both formats.
    rec.Reset();
    // Accepting the last candidate alone forces the two before it to be tried and refused, which
    // puts the whole order into the log.
    rec.depthFormats = {D3DFMT_D15S1};
    Init(true, 0x40, true);
    EXPECT_EQ(rec.Texts("CheckDepthStencilMatch"),
              (Texts{"CheckDepthStencilMatch(0, 1, D3DFMT_X8R8G8B8, D3DFMT_X8R8G8B8, D3DFMT_D24S8)",
                     "CheckDepthStencilMatch(0, 1, D3DFMT_X8R8G8B8, D3DFMT_X8R8G8B8, D3DFMT_D24X4S4)",
                     "CheckDepthStencilMatch(0, 1, D3DFMT_X8R8G8B8, D3DFMT_X8R8G8B8, D3DFMT_D15S1)"}));
}

TEST_F(RendererTest, MultisampleLadder) {
    struct Case {
        int request;
        std::set<D3DMULTISAMPLE_TYPE> accepted;  // empty: every type
        int result;
        int chosen;
        int checks;  // CheckDeviceMultiSampleType calls
    };
    using M = D3DMULTISAMPLE_TYPE;
    // The ladder is 8, 6, 4, 2, 0, entered at the request. A type is checked with the back-buffer
    // format first and with the depth format if that passes, so a refused type costs one check
    // here and a chosen one two. Request 4 with just type 0 accepted: 4 and 2 fail (2 checks), 0
    // passes both (2 more), 4 in all.
    const Case cases[] = {
        {8, {M(0), M(4)}, 1, 4, 4},  // 8 and 6 fail on the back-buffer format; 4 passes both
        {8, {}, 1, 8, 2},
        {6, {M(0), M(2)}, 1, 2, 4},
        {4, {M(0)}, 1, 0, 4},
        {2, {}, 1, 2, 2},
        {0, {}, 1, 0, 2},
        {0, {M(4)}, 0, 0, 1},
        // Requests that are no type fall back to none, as 0 does.
        {5, {}, 1, 0, 2},
        {-2, {}, 1, 0, 2},
        {10, {}, 1, 0, 2},
        {7, {M(4)}, 0, 0, 1},
    };
    for (const Case& c : cases) {
        rec.Reset();
        rec.multiSampleTypes = c.accepted;
        EXPECT_EQ(Init(true, 0x40, true, c.request), c.result) << c.request;
        if (c.result == 1) {
            EXPECT_EQ(Created().MultiSampleType, (D3DMULTISAMPLE_TYPE)c.chosen) << c.request;
        }
        // The count shows that the search stops at the first type that passes, and that a failed
        // back-buffer check skips the depth check.
        EXPECT_EQ(rec.Count("CheckDeviceMultiSampleType"), (size_t)c.checks) << c.request;
    }
    // A type must pass for the depth format too.
    rec.Reset();
    // 8 and 6 samples now pass for the back buffer and fail for D24S8, the depth format a stencil
    // request gets first, so the ladder must go down to 4.
    rec.refusedMultiSample = {{D3DFMT_D24S8, D3DMULTISAMPLE_8_SAMPLES}, {D3DFMT_D24S8, D3DMULTISAMPLE_6_SAMPLES}};
    ASSERT_EQ(Init(true, 0x40, true, 8), 1);
    EXPECT_EQ(Created().MultiSampleType, D3DMULTISAMPLE_4_SAMPLES);
    // InitializeBasic never multisamples.
    rec.Reset();
    ASSERT_EQ(renderer.InitializeBasic("Brakka", 640, 480, 0x40, false, true, 0), 1);
    EXPECT_EQ(rec.Count("CheckDeviceMultiSampleType"), 0u);
    EXPECT_EQ(Created().MultiSampleType, D3DMULTISAMPLE_NONE);
}

TEST_F(RendererTest, ASecondInitialisationReleasesTheFirst) {
    ASSERT_EQ(Init(), 1);
    ASSERT_EQ(Init(), 1);
    EXPECT_EQ(rec.LiveDevices(), 1);
    // TearDown calls Shutdown again after this one, so a repeated call on an empty renderer has to
    // be harmless.
    renderer.Shutdown();
    EXPECT_EQ(rec.LiveDevices(), 0);
    EXPECT_EQ(renderer.device, nullptr);
    EXPECT_EQ(renderer.direct3d, nullptr);
}

// ---- viewports, projection, camera -----------------------------------------------

TEST_F(RendererTest, ViewportRules) {
    ASSERT_EQ(Init(), 1);
    EXPECT_FALSE(renderer.SetProjection(1.0f, 1.0f, 100.0f));  // nothing applied yet: no aspect
    EXPECT_EQ(rec.Count("SetTransform"), 0u);
    rec.ClearLog();
    ASSERT_TRUE(renderer.AddViewport(0, 0, 1024, 768));
    // The arguments are edges (left, top, right, bottom), not a size: 300 - 100 and 250 - 50 give
    // the 200 by 200 that reaches the device.
    ASSERT_TRUE(renderer.AddViewport(100, 50, 300, 250));
    EXPECT_EQ(renderer.GetCurrentViewport(), 0);  // although the second is applied
    EXPECT_EQ(renderer.GetViewportCount(), 2);
    EXPECT_EQ(rec.Texts("SetViewport"),
              (Texts{"SetViewport(0, 0, 1024, 768, 0, 1)", "SetViewport(100, 50, 200, 200, 0, 1)"}));
    EXPECT_EQ(renderer.appliedViewport.Width, 200u);
    // Two viewports exist already; five more fill the seven places, and the next one must be
    // refused without changing the count.
    for (int i = 2; i < 7; ++i) EXPECT_TRUE(renderer.AddViewport(0, 0, 10, 10)) << i;
    EXPECT_FALSE(renderer.AddViewport(0, 0, 10, 10));
    EXPECT_EQ(renderer.GetViewportCount(), 7);
    EXPECT_FALSE(renderer.SelectViewport(7));
    EXPECT_FALSE(renderer.SelectViewport(-1));
    EXPECT_EQ(renderer.GetCurrentViewport(), 0);
    // Selecting is what moves the current index; adding applied the later viewports but left the
    // index at 0.
    ASSERT_TRUE(renderer.SelectViewport(1));
    EXPECT_EQ(renderer.GetCurrentViewport(), 1);
    // The stored rectangle keeps its edges as given; the conversion to width and height shows up
    // in the applied viewport alone.
    EXPECT_EQ(renderer.viewports[1].left, 100);
    EXPECT_EQ(renderer.viewports[1].top, 50);
    EXPECT_EQ(renderer.viewports[1].bottom, 250);
    EXPECT_EQ(renderer.viewports[1].right, 300);

    RendererD3D fresh(nullptr);
    ASSERT_EQ(fresh.Initialize("Brakka", 1024, 768, 0x40, true, true, 0, 0), 1);
    ASSERT_TRUE(fresh.AddViewport(0, 0, 1024, 768));
    // Both renderers write to the same log, so the count is taken here and compared afterwards
    // instead of being expected to be zero.
    size_t applied = rec.Count("SetViewport");
    // Slot 3 is accepted with just one viewport added: the limit is the seven places, not the
    // current count, and storing a rectangle does not raise that count.
    EXPECT_TRUE(fresh.SetViewportRect(3, 0, 0, 5, 5));
    EXPECT_EQ(fresh.GetViewportCount(), 1);
    EXPECT_EQ(rec.Count("SetViewport"), applied);  // stored, not applied
    EXPECT_FALSE(fresh.SetViewportRect(7, 0, 0, 5, 5));
    fresh.Shutdown();
}

TEST_F(RendererTest, ProjectionUsesTheAppliedViewportAspect) {
    ASSERT_EQ(Init(), 1);
    ASSERT_TRUE(renderer.AddViewport(0, 0, 1024, 768));
    ASSERT_TRUE(renderer.SetProjection(0.8f, 1.0f, 500.0f));
    D3DXMATRIX expected;
    // The expected matrix uses the aspect of the applied viewport, 1024 / 768 or about 1.333, and
    // the left-handed D3DX builder.
    D3DXMatrixPerspectiveFovLH(&expected, 0.8f, 1024.0f / 768.0f, 1.0f, 500.0f);
    auto sets = rec.CallsTo("SetTransform");
    ASSERT_EQ(sets.size(), 1u);
    EXPECT_EQ(sets[0].args[0], (double)D3DTS_PROJECTION);
    EXPECT_FLOAT_EQ(sets[0].matrix._11, expected._11);
    EXPECT_FLOAT_EQ(sets[0].matrix._22, expected._22);
    EXPECT_FLOAT_EQ(sets[0].matrix._33, expected._33);
    EXPECT_EQ(renderer.farPlane, 500.0f);
    // A zero-height viewport refuses instead of dividing by zero.
    renderer.AddViewport(0, 10, 100, 10);
    EXPECT_FALSE(renderer.SetProjection(0.8f, 1.0f, 400.0f));
    // The refused call asked for 400; the old value shows that the far plane is not stored before
    // the check.
    EXPECT_EQ(renderer.farPlane, 500.0f);

    ASSERT_TRUE(renderer.SetCamera(Vec3{1, 2, 3}, Vec3{4, 5, 6}, Vec3{0, 1, 0}));
    Vec3 e, t, u;
    renderer.GetCamera(&e, &t, &u);
    EXPECT_EQ(e.z, 3.0f);
    EXPECT_EQ(t.x, 4.0f);
    EXPECT_EQ(u.y, 1.0f);
    D3DXMATRIX view;
    D3DXVECTOR3 de(1, 2, 3), dt(4, 5, 6), du(0, 1, 0);
    D3DXMatrixLookAtLH(&view, &de, &dt, &du);
    // Exact comparison works because both matrices come from the same D3DX call with the same
    // inputs.
    EXPECT_TRUE(renderer.view == view);
    EXPECT_EQ(rec.CallsTo("SetTransform").back().args[0], (double)D3DTS_VIEW);
}

// A projection that cannot be built (it would draw nothing, screens included)
// is refused and the one set before stays, on the device too.
TEST_F(RendererTest, ProjectionsThatCannotBeBuiltAreRefused) {
    ASSERT_EQ(Init(), 1);
    ASSERT_TRUE(renderer.AddViewport(0, 0, 1024, 768));
    ASSERT_TRUE(renderer.SetProjection(1.5707964f, 2.0f, 200.0f));
    // A copy, not a reference, so that a refused call that altered the member would be noticed.
    const D3DXMATRIX good = renderer.projection;
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // The field of view must lie between 0 and pi, near must be positive, and far must be finite
    // and beyond near. The rest are range limits: 1e-44 has a cotangent too large for a float. The
    // matrix holds -near * far / (far - near), and 2 * 3.4e38 exceeds the largest float, about
    // 3.403e38. In the last row the product of near and far rounds to zero.
    const struct {
        float fov, nearZ, farZ;
    } refused[] = {
        {0.0f, 2.0f, 200.0f},   {-0.5f, 2.0f, 200.0f}, {3.1415927f, 2.0f, 200.0f}, {4.0f, 2.0f, 200.0f},
        {nan, 2.0f, 200.0f},    {inf, 2.0f, 200.0f},   {1e-44f, 2.0f, 200.0f},     {1.0f, 0.0f, 200.0f},
        {1.0f, -1.0f, 200.0f},  {1.0f, nan, 200.0f},   {1.0f, 2.0f, 0.0f},         {1.0f, 2.0f, 2.0f},
        {1.0f, 10.0f, 5.0f},    {1.0f, 2.0f, nan},     {1.0f, 2.0f, inf},          {1.0f, 2.0f, 3.4e38f},
        {1.0f, 1e-45f, 1e-44f},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(testing::Message() << c.fov << " " << c.nearZ << " " << c.farZ);
        // Clearing per row makes the zero below mean that this very call sent nothing.
        rec.ClearLog();
        EXPECT_FALSE(renderer.SetProjection(c.fov, c.nearZ, c.farZ));
        EXPECT_EQ(rec.Count("SetTransform"), 0u);
        EXPECT_TRUE(renderer.projection == good);
        EXPECT_EQ(renderer.farPlane, 200.0f);
    }
    // Narrow, wide and deep projections that can be built are taken.
    const struct {
        // These sit just inside the limits: 3.1 is slightly below pi, and near 1 with far 3.4e38
        // keeps the product below the largest float, where near 2 was refused above.
        float fov, nearZ, farZ;
    } taken[] = {{0.01f, 0.1f, 100.0f}, {3.1f, 0.001f, 0.002f}, {1.0f, 1.0f, 3.4e38f}, {0.8f, 0.001f, 200.0f}};
    for (const auto& c : taken) {
        SCOPED_TRACE(testing::Message() << c.fov << " " << c.nearZ << " " << c.farZ);
        rec.ClearLog();
        EXPECT_TRUE(renderer.SetProjection(c.fov, c.nearZ, c.farZ));
        EXPECT_EQ(rec.Count("SetTransform"), 1u);
        D3DXMATRIX expected;
        D3DXMatrixPerspectiveFovLH(&expected, c.fov, 1024.0f / 768.0f, c.nearZ, c.farZ);
        EXPECT_TRUE(renderer.projection == expected);
        EXPECT_EQ(renderer.farPlane, c.farZ);
    }
}

// ---- render states -----------------------------------------------------------------

TEST_F(RendererTest, RenderStateTable) {
    ASSERT_EQ(Init(), 1);
    struct Case {
        const char* name;
        void (*call)(RendererD3D&);
        Texts expected;
    };
    // The numbers are Direct3D enum values: cull 1, 2, 3 are none, clockwise and
    // counter-clockwise, and destination blends 2 and 9 are one and destination colour. Alpha test
    // passes alpha of at least 1, so just fully transparent pixels drop out. Linear fog sends
    // start and end, exponential fog sends density instead. The fog colour 0xFF336699 appears in
    // decimal as 4281558681.
    const Case cases[] = {
        {"depth off", [](RendererD3D& r) { r.SetDepthTest(false); }, {"SetRenderState(D3DRS_ZENABLE, 0)"}},
        {"cull 0", [](RendererD3D& r) { r.SetCullMode(0); }, {"SetRenderState(D3DRS_CULLMODE, 1)"}},
        {"cull 1", [](RendererD3D& r) { r.SetCullMode(1); }, {"SetRenderState(D3DRS_CULLMODE, 2)"}},
        {"cull 7", [](RendererD3D& r) { r.SetCullMode(7); }, {"SetRenderState(D3DRS_CULLMODE, 3)"}},
        {"flat", [](RendererD3D& r) { r.SetShadeMode(0); }, {"SetRenderState(D3DRS_SHADEMODE, 1)"}},
        {"phong", [](RendererD3D& r) { r.SetShadeMode(2); }, {"SetRenderState(D3DRS_SHADEMODE, 3)"}},
        {"shade 5", [](RendererD3D& r) { r.SetShadeMode(5); }, {}},
        {"wireframe", [](RendererD3D& r) { r.SetWireframe(true); }, {"SetRenderState(D3DRS_FILLMODE, 2)"}},
        {"point fill", [](RendererD3D& r) { r.SetPointFill(true); }, {"SetRenderState(D3DRS_FILLMODE, 1)"}},
        {"point fill off", [](RendererD3D& r) { r.SetPointFill(false); }, {"SetRenderState(D3DRS_FILLMODE, 3)"}},
        {"aa lines",
         [](RendererD3D& r) { r.SetAntialiasedLines(true); },
         {"SetRenderState(D3DRS_ANTIALIASEDLINEENABLE, 1)"}},
        {"blending",
         [](RendererD3D& r) { r.SetBlending(true); },
         {"SetRenderState(D3DRS_ALPHABLENDENABLE, 1)", "SetRenderState(D3DRS_SRCBLEND, 5)",
          "SetRenderState(D3DRS_DESTBLEND, 9)"}},
        {"blend mode 0",
         [](RendererD3D& r) { r.SetBlendMode(true, 0); },
         {"SetRenderState(D3DRS_ALPHABLENDENABLE, 1)", "SetRenderState(D3DRS_SRCBLEND, 5)",
          "SetRenderState(D3DRS_DESTBLEND, 2)"}},
        {"blend mode 3",
         [](RendererD3D& r) { r.SetBlendMode(true, 3); },
         {"SetRenderState(D3DRS_ALPHABLENDENABLE, 1)", "SetRenderState(D3DRS_SRCBLEND, 5)",
          "SetRenderState(D3DRS_DESTBLEND, 9)"}},
        {"blending off",
         [](RendererD3D& r) { r.SetBlendMode(false, 1); },
         {"SetRenderState(D3DRS_ALPHABLENDENABLE, 0)"}},
        {"alpha test",
         [](RendererD3D& r) { r.SetAlphaTest(true); },
         {"SetRenderState(D3DRS_ALPHAREF, 1)", "SetRenderState(D3DRS_ALPHATESTENABLE, 1)",
          "SetRenderState(D3DRS_ALPHAFUNC, 7)"}},
        {"lighting off", [](RendererD3D& r) { r.SetLighting(false); }, {"SetRenderState(D3DRS_LIGHTING, 0)"}},
        {"spare flag", [](RendererD3D& r) { r.SetSpareFlag(true); }, {}},
        {"fog linear",
         [](RendererD3D& r) { r.SetFog(true, 1, 10.0f, 200.0f, 0.5f, 0xFF336699); },
         {"SetRenderState(D3DRS_FOGENABLE, 1)", "SetRenderState(D3DRS_FOGCOLOR, 4281558681)",
          "SetRenderState(D3DRS_RANGEFOGENABLE, 1)", "SetRenderState(D3DRS_FOGTABLEMODE, 0)",
          "SetRenderState(D3DRS_FOGVERTEXMODE, 3)", "SetRenderState(D3DRS_FOGSTART, 10)",
          "SetRenderState(D3DRS_FOGEND, 200)"}},
        {"fog exp",
         [](RendererD3D& r) { r.SetFog(true, 2, 10.0f, 200.0f, 0.25f, 0); },
         {"SetRenderState(D3DRS_FOGENABLE, 1)", "SetRenderState(D3DRS_FOGCOLOR, 0)",
          "SetRenderState(D3DRS_RANGEFOGENABLE, 1)", "SetRenderState(D3DRS_FOGTABLEMODE, 0)",
          "SetRenderState(D3DRS_FOGVERTEXMODE, 1)", "SetRenderState(D3DRS_FOGDENSITY, 0.25)"}},
        {"fog off", [](RendererD3D& r) { r.SetFog(false, 1, 0, 0, 0, 0); }, {"SetRenderState(D3DRS_FOGENABLE, 0)"}},
    };
    for (const Case& c : cases) {
        rec.ClearLog();
        c.call(renderer);
        // Compares the complete log, so an extra or reordered device call fails as well; an empty
        // list means that the call must not reach the device.
        EXPECT_EQ(rec.Texts(), c.expected) << c.name;
    }
    // The getters answer from the cache.
    EXPECT_FALSE(renderer.GetDepthTest());
    // The raw argument is cached, not the device value it turned into: 7 although the device got
    // 3, and shade mode 5 although the device got nothing.
    EXPECT_EQ(renderer.GetCullMode(), 7);
    EXPECT_EQ(renderer.GetShadeMode(), 5);
    EXPECT_TRUE(renderer.GetAntialiasedLines());
    EXPECT_FALSE(renderer.GetBlending());
    EXPECT_TRUE(renderer.GetAlphaTest());
    EXPECT_FALSE(renderer.GetLighting());
    EXPECT_TRUE(renderer.GetSpareFlag());
    EXPECT_FALSE(renderer.GetFog());
    // Wireframe and point fill share the device's fill mode.
    renderer.SetWireframe(true);
    // Turning point fill off sends solid fill and so overrides the wireframe just set on the
    // device, while the cached wireframe flag stays true.
    renderer.SetPointFill(false);
    DWORD fill = 0;
    renderer.device->GetRenderState(D3DRS_FILLMODE, &fill);
    EXPECT_EQ(fill, (DWORD)D3DFILL_SOLID);
    EXPECT_TRUE(renderer.GetWireframe());
}

TEST_F(RendererTest, CachedDefaultsAndTheFogStoppingAtAFailure) {
    // Not initialised, so these values come from the constructor and not from a device.
    RendererD3D fresh(nullptr);
    EXPECT_TRUE(fresh.GetDepthTest());
    EXPECT_EQ(fresh.GetCullMode(), 2);
    EXPECT_EQ(fresh.GetShadeMode(), 1);
    EXPECT_TRUE(fresh.GetLighting());
    EXPECT_EQ(fresh.GetTextureFilter(), 0);
    EXPECT_EQ(fresh.appliedViewport.Height, 0u);

    ASSERT_EQ(Init(), 1);
    rec.ClearLog();
    // The fog call sends enable and colour first, so the third state is the one that fails. The
    // count of 3, against 7 for a complete linear fog, shows that nothing is sent after a failure.
    rec.FailCall("SetRenderState", 3);  // D3DRS_RANGEFOGENABLE
    EXPECT_FALSE(renderer.SetFog(true, 1, 1, 2, 0, 0));
    EXPECT_EQ(rec.Count("SetRenderState"), 3u);
    EXPECT_TRUE(renderer.GetFog());  // the cache keeps the request
}

TEST_F(RendererTest, TextureFilterTable) {
    ASSERT_EQ(Init(), 1);
    struct Case {
        int filter;
        bool result;
        Texts expected;
    };
    // Filter values are none 0, point 1, linear 2, anisotropic 3. Setting 0 is point sampling
    // without mipmaps, and 1 adds point mipmaps. Setting 2 filters linearly with point mipmaps, 3
    // makes the mipmaps linear too, and 4 is anisotropic with a limit of 4. The two out-of-range
    // rows still send the mip level, because it goes out before the number is examined.
    const Case cases[] = {
        {0,
         true,
         {"SetSamplerState(0, D3DSAMP_MAXMIPLEVEL, 0)", "SetSamplerState(0, D3DSAMP_MAGFILTER, 1)",
          "SetSamplerState(0, D3DSAMP_MINFILTER, 1)", "SetSamplerState(0, D3DSAMP_MIPFILTER, 0)"}},
        {1,
         true,
         {"SetSamplerState(0, D3DSAMP_MAXMIPLEVEL, 0)", "SetSamplerState(0, D3DSAMP_MAGFILTER, 1)",
          "SetSamplerState(0, D3DSAMP_MINFILTER, 1)", "SetSamplerState(0, D3DSAMP_MIPFILTER, 1)"}},
        {2,
         true,
         {"SetSamplerState(0, D3DSAMP_MAXMIPLEVEL, 0)", "SetSamplerState(0, D3DSAMP_MAGFILTER, 2)",
          "SetSamplerState(0, D3DSAMP_MINFILTER, 2)", "SetSamplerState(0, D3DSAMP_MIPFILTER, 1)"}},
        {3,
         true,
         {"SetSamplerState(0, D3DSAMP_MAXMIPLEVEL, 0)", "SetSamplerState(0, D3DSAMP_MAGFILTER, 2)",
          "SetSamplerState(0, D3DSAMP_MINFILTER, 2)", "SetSamplerState(0, D3DSAMP_MIPFILTER, 2)"}},
        {4,
         true,
         {"SetSamplerState(0, D3DSAMP_MAXMIPLEVEL, 0)", "SetSamplerState(0, D3DSAMP_MAGFILTER, 3)",
          "SetSamplerState(0, D3DSAMP_MINFILTER, 3)", "SetSamplerState(0, D3DSAMP_MIPFILTER, 3)",
          "SetSamplerState(0, D3DSAMP_MAXANISOTROPY, 4)"}},
        {7, false, {"SetSamplerState(0, D3DSAMP_MAXMIPLEVEL, 0)"}},
        {-1, false, {"SetSamplerState(0, D3DSAMP_MAXMIPLEVEL, 0)"}},
    };
    for (const Case& c : cases) {
        rec.ClearLog();
        EXPECT_EQ(renderer.SetTextureFilter(c.filter), c.result) << c.filter;
        EXPECT_EQ(rec.Texts(), c.expected) << c.filter;
        // Holds for the refused numbers too: 7 and -1 are cached even though the call returned
        // false.
        EXPECT_EQ(renderer.GetTextureFilter(), c.filter);
    }
}

TEST_F(RendererTest, ClearFlagsAndTheFrame) {
    ASSERT_EQ(renderer.InitializeBasic("Brakka", 1024, 768, 0x40, false, true, 0), 1);
    EXPECT_FALSE(renderer.Clear(false, false, true, 0));  // no stencil buffer: nothing asked
    // The stencil request is dropped rather than failing the call: target (1) plus depth (2) gives
    // 3, where 7 would include stencil.
    EXPECT_TRUE(renderer.Clear(true, true, true, 0xFF102030));
    EXPECT_EQ(rec.Texts("Clear").back(), "Clear(0, null, 3, 0xFF102030, 1, 0)");
    RendererD3D withStencil(nullptr);
    ASSERT_EQ(withStencil.Initialize("Brakka", 1024, 768, 0x40, true, true, 0, 0), 1);
    EXPECT_TRUE(withStencil.Clear(false, false, true, 0));
    EXPECT_EQ(rec.Texts("Clear").back(), "Clear(0, null, 4, 0x00000000, 1, 0)");
    withStencil.Shutdown();
    EXPECT_TRUE(renderer.BeginScene());
    // A scene is already open, so a second begin is refused until EndScene closes it.
    EXPECT_FALSE(renderer.BeginScene());
    EXPECT_TRUE(renderer.EndScene());
    EXPECT_TRUE(renderer.Present());
    // An error other than a lost device makes Present report false; a lost device takes the
    // recovery path and can still report true.
    rec.FailCall("Present", 1, D3DERR_DRIVERINTERNALERROR);
    EXPECT_FALSE(renderer.Present());
}

// ---- sub-objects -----------------------------------------------------------------------

TEST_F(RendererTest, MakeAndDestroySubObjects) {
    ASSERT_EQ(Init(), 1);
    ASSERT_EQ(renderer.CreateDrawer(), 1);
    ASSERT_NE(renderer.DrawerObject, nullptr);
    // Good just until DestroyDrawer below; the later checks go through the renderer's own pointer.
    PrimitiveDrawer* d = renderer.DrawerObject;
    EXPECT_EQ(d->Color, 0xFFFFFFFFu);
    EXPECT_EQ(d->LineWidth, 1);
    EXPECT_FALSE(d->ScreenSpace);
    renderer.DestroyDrawer();
    EXPECT_EQ(renderer.DrawerObject, nullptr);
    renderer.DestroyDrawer();  // nothing to do
    ASSERT_EQ(renderer.CreateScene(), 1);
    EXPECT_NE(renderer.SceneObject, nullptr);
    renderer.DestroyScene();
    EXPECT_EQ(renderer.SceneObject, nullptr);
    // This font set is made by the renderer and so is released through it, unlike the one the
    // lost-device fixture lends.
    ASSERT_EQ(renderer.CreateFontSet(), 1);
    EXPECT_EQ(renderer.FontSetObject->Color, 0xFFFFFFFFu);
    renderer.DestroyFontSet();
    EXPECT_EQ(renderer.FontSetObject, nullptr);
    ASSERT_EQ(renderer.CreateInput(), 1);
    EXPECT_EQ(renderer.InputObject->MouseX, 0);
    EXPECT_EQ(renderer.InputObject->MouseDeltaY, 0);
    renderer.DestroyInput();
    EXPECT_EQ(renderer.InputObject, nullptr);
}

// ---- lost device ---------------------------------------------------------------------

class LostDeviceTest : public RendererTest {
protected:
    // The settings differ from the cached defaults (cull 2, lighting on, filter 0), so a recovery
    // that resent defaults would be caught. The log is cleared last, which leaves the tests with
    // just the calls of the recovery.
    void SetUp() override {
        RendererTest::SetUp();
        ASSERT_EQ(Init(), 1);
        ASSERT_TRUE(renderer.AddViewport(0, 0, 1024, 768));
        ASSERT_TRUE(renderer.SetProjection(0.8f, 1.0f, 300.0f));
        ASSERT_TRUE(renderer.SetCamera(Vec3{0, 5, -10}, Vec3{0, 0, 0}, Vec3{0, 1, 0}));
        renderer.SetCullMode(0);
        renderer.SetLighting(false);
        renderer.SetBlendMode(true, 0);
        renderer.SetTextureFilter(4);
        renderer.FontSetObject = &fonts;
        rec.ClearLog();
    }
    // Destroyed before the renderer, which belongs to the base class. TearDown must therefore take
    // the pointer back first, or the renderer would be left holding a dead object.
    devtest::CountingFontSet fonts;
};

TEST_F(LostDeviceTest, NeverInitialisedIsFine) {
    // With no device there is nothing to recover, which counts as success, whereas presenting
    // without one fails.
    RendererD3D fresh(nullptr);
    EXPECT_TRUE(fresh.HandleLostDevice());
    EXPECT_FALSE(fresh.Present());
}

TEST_F(LostDeviceTest, StillLostPausesAndTellsTheFonts) {
    rec.LoseDevice();
    EXPECT_TRUE(renderer.Present());
    EXPECT_EQ(fonts.events, (Texts{"lost", "lost"}));  // by Present, then by the recovery
    EXPECT_EQ(rec.Count("Reset"), 0u);
    // The setup's own calls were cleared from the log, so this comes from the recovery: the
    // texture filter is sent again even while the device stays lost and no Reset is made.
    EXPECT_EQ(rec.Texts("SetSamplerState").back(), "SetSamplerState(0, D3DSAMP_MAXANISOTROPY, 4)");
}

TEST_F(LostDeviceTest, ResettableDeviceComesBackWithItsState) {
    // The light is there to show that the scene takes part in the recovery; SetLight and
    // LightEnable for index 3 must appear between the render states and the sampler states.
    ASSERT_EQ(renderer.CreateScene(), 1);
    ASSERT_TRUE(renderer.SceneObject->CreateLight(2, 3));
    ASSERT_TRUE(renderer.SceneObject->EnableLight(3));
    rec.ClearLog();
    rec.SetCooperativeLevel(D3DERR_DEVICENOTRESET);
    EXPECT_TRUE(renderer.Present());
    EXPECT_EQ(fonts.events, (Texts{"lost", "reset"}));
    Texts texts = DeviceTexts();
    // A Direct3D 9 Reset puts device state back to its defaults, so the cached state has to be
    // sent again after it: viewport, projection, view, render states, lights, then the filter. The
    // comparison is exact, so a change to the order of the recovery has to be made here as well.
    Texts expected = {
        "Present(null, null, null, null)",
        "TestCooperativeLevel()",
        "Reset()",
        "SetViewport(0, 0, 1024, 768, 0, 1)",
        "SetTransform(D3DTS_PROJECTION, ptr)",
        "SetTransform(D3DTS_VIEW, ptr)",
        "SetRenderState(D3DRS_ZENABLE, 1)",
        "SetRenderState(D3DRS_CULLMODE, 1)",
        "SetRenderState(D3DRS_SHADEMODE, 2)",
        "SetRenderState(D3DRS_ALPHABLENDENABLE, 1)",
        "SetRenderState(D3DRS_SRCBLEND, 5)",
        "SetRenderState(D3DRS_DESTBLEND, 9)",  // the blend mode comes back in SetBlending's form
        "SetRenderState(D3DRS_ALPHAREF, 1)",
        "SetRenderState(D3DRS_ALPHATESTENABLE, 0)",
        "SetRenderState(D3DRS_ALPHAFUNC, 7)",
        "SetRenderState(D3DRS_LIGHTING, 0)",
        "SetLight(3, ptr)",
        "LightEnable(3, 1)",
        "SetSamplerState(0, D3DSAMP_MAXMIPLEVEL, 0)",
        "SetSamplerState(0, D3DSAMP_MAGFILTER, 3)",
        "SetSamplerState(0, D3DSAMP_MINFILTER, 3)",
        "SetSamplerState(0, D3DSAMP_MIPFILTER, 3)",
        "SetSamplerState(0, D3DSAMP_MAXANISOTROPY, 4)",
    };
    EXPECT_EQ(texts, expected);
    auto transforms = rec.CallsTo("SetTransform");
    ASSERT_EQ(transforms.size(), 2u);
    // The log text shows matrices just as "ptr", so their contents are compared separately, in the
    // order projection, view.
    EXPECT_TRUE(D3DXMATRIX(transforms[0].matrix) == renderer.projection);
    EXPECT_TRUE(D3DXMATRIX(transforms[1].matrix) == renderer.view);
    EXPECT_EQ(rec.CooperativeLevel(), D3D_OK);
    EXPECT_TRUE(renderer.Present());
}

TEST_F(LostDeviceTest, FailedResetReportsFalseAndLeavesTheFontsLost) {
    // HandleLostDevice is called directly here, so the "lost" that Present would have sent first
    // is absent. A failed Reset must stop before the viewport and before the fonts are told of a
    // reset.
    rec.SetCooperativeLevel(D3DERR_DEVICENOTRESET);
    rec.FailCall("Reset");
    EXPECT_FALSE(renderer.HandleLostDevice());
    EXPECT_TRUE(fonts.events.empty());
    EXPECT_EQ(rec.Count("SetViewport"), 0u);
    // The next try resets.
    EXPECT_TRUE(renderer.HandleLostDevice());
    EXPECT_EQ(fonts.events, (Texts{"reset"}));
}

// Calls the recovery without Present, so the font events listed come from the recovery alone.
TEST_F(LostDeviceTest, RecoverySequences) {
    struct Case {
        const char* name;
        std::vector<HRESULT> levels;
        const char* failing;  // a call made to fail after the levels, or null
        bool result;
        Texts fontEvents;
    };
    // Fonts hear "reset" even when restoring the viewport or a transform then fails, although the
    // result is false. A device that is already usable gives them the pair "lost", "reset"; a
    // driver error tells them nothing.
    const Case cases[] = {
        {"usable again without a reset", {D3D_OK}, nullptr, true, {"lost", "reset"}},
        {"still lost", {D3DERR_DEVICELOST}, nullptr, true, {"lost"}},
        {"resettable", {D3DERR_DEVICENOTRESET}, nullptr, true, {"reset"}},
        {"viewport refused after the reset", {D3DERR_DEVICENOTRESET}, "SetViewport", false, {"reset"}},
        {"transform refused after the reset", {D3DERR_DEVICENOTRESET}, "SetTransform", false, {"reset"}},
        {"driver error", {D3DERR_DRIVERINTERNALERROR}, nullptr, false, {}},
    };
    for (const Case& c : cases) {
        rec.SetCooperativeLevel(D3D_OK);
        // The queued level answers the recovery's query ahead of the plain D3D_OK set just before,
        // so a row controls what the renderer sees without really losing the device.
        rec.QueueCooperativeLevels(c.levels);
        if (c.failing) rec.FailCall(c.failing);
        fonts.events.clear();
        EXPECT_EQ(renderer.HandleLostDevice(), c.result) << c.name;
        EXPECT_EQ(fonts.events, c.fontEvents) << c.name;
        // Drops a failure or level that the row left unused, so it cannot reach the next row. The
        // renderer and its device carry on through the whole table.
        rec.Reset();
    }
}

}  // namespace
