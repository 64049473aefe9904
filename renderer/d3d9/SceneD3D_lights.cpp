// SceneD3D: the eight light slots and the stencil shadow pass.
#include <new>

#include "EntityD3D.h"
#include "SceneD3D.h"

using namespace scene;

namespace {

// Keeps up to eight Direct3D light descriptions in memory and draws stencil shadows over the
// finished scene. The setters change only the stored description; the device sees it when
// EnableLight or RestoreLights sends it. Enabling a light also refreshes the shadow direction,
// taken from the enabled directional light with the lowest index. DrawShadows works from flags on
// the entities: it draws the marked receivers, counts the prepared volumes in the stencil buffer,
// then darkens the counted pixels with one screen-sized quad.
bool ValidLight(int index) {
    return index >= 0 && index < kLightCount;
}

void SetRgb(D3DCOLORVALUE& c, float r, float g, float b) {
    c.r = r;
    c.g = g;
    c.b = b;
}

}  // namespace

bool SceneD3D::CreateLight(int type, int index) {
    // An occupied slot is refused, not replaced; DeleteLight has to empty it first.
    if (!ValidLight(index) || lights[index]) return false;
    D3DLIGHT9* light = new (std::nothrow) D3DLIGHT9{};
    if (!light) return false;
    switch (type) {
        case LightDirectional:
            light->Type = D3DLIGHT_DIRECTIONAL;
            break;
        case LightSpot:
            light->Type = D3DLIGHT_SPOT;
            break;
        case LightPoint:
            light->Type = D3DLIGHT_POINT;
            break;
        default:
            light->Type = static_cast<D3DLIGHTTYPE>(0);
            break;  // no valid type
    }
    light->Falloff = 1.0f;
    // The braces zeroed the structure. Direct3D divides by constant + linear * d + quadratic * d *
    // d, so a constant term of 1 gives full strength at any distance until SetLightAttenuation
    // changes it.
    light->Attenuation0 = 1.0f;
    lights[index] = light;
    return true;
}

void SceneD3D::DeleteLight(int index) {
    if (!ValidLight(index)) return;
    delete lights[index];
    // The null pointer marks the slot as free for CreateLight and makes the setters ignore it.
    lights[index] = nullptr;
}

void SceneD3D::SetLightDiffuse(float r, float g, float b, int index) {
    if (ValidLight(index) && lights[index]) SetRgb(lights[index]->Diffuse, r, g, b);
}

void SceneD3D::SetLightAmbient(float r, float g, float b, int index) {
    if (ValidLight(index) && lights[index]) SetRgb(lights[index]->Ambient, r, g, b);
}

void SceneD3D::SetLightSpecular(float r, float g, float b, int index) {
    if (ValidLight(index) && lights[index]) SetRgb(lights[index]->Specular, r, g, b);
}

void SceneD3D::SetLightPosition(float x, float y, float z, int index) {
    if (ValidLight(index) && lights[index]) lights[index]->Position = D3DVECTOR{x, y, z};
}

void SceneD3D::SetLightDirection(float x, float y, float z, int index) {
    if (ValidLight(index) && lights[index]) lights[index]->Direction = D3DVECTOR{x, y, z};
}

// Theta is the inner cone angle and phi the outer one, both in radians; Direct3D uses them for
// spot lights only. Range starts at 0 from CreateLight, so a point or spot light needs this call
// before it reaches anything.
void SceneD3D::SetLightRangeAndCone(float range, float theta, float phi, int index) {
    if (!ValidLight(index) || !lights[index]) return;
    lights[index]->Range = range;
    lights[index]->Theta = theta;
    lights[index]->Phi = phi;
}

void SceneD3D::SetLightAttenuation(float constant, float linear, float quadratic, int index) {
    if (!ValidLight(index) || !lights[index]) return;
    lights[index]->Attenuation0 = constant;
    lights[index]->Attenuation1 = linear;
    lights[index]->Attenuation2 = quadratic;
}

bool SceneD3D::EnableLight(int index) {
    if (!ValidLight(index) || !lights[index]) return false;
    if (IDirect3DDevice9* device = DeviceOf(renderer)) {
        // The whole description is sent again on each call, so calling EnableLight on a light that
        // is already on is how changed values reach the device.
        device->SetLight(index, lights[index]);
        device->LightEnable(index, TRUE);
    }
    // Must follow LightEnable, because the update asks the device which lights are on.
    UpdateShadowDirection();
    return true;
}

bool SceneD3D::DisableLight(int index) {
    if (!ValidLight(index) || !lights[index]) return false;
    if (IDirect3DDevice9* device = DeviceOf(renderer)) device->LightEnable(index, FALSE);
    return true;
}

// The stored descriptions outlive a device reset, which is why they can simply be sent again. No
// on/off state is stored beside them, so a light turned off by DisableLight comes back on here.
void SceneD3D::RestoreLights() {
    IDirect3DDevice9* device = DeviceOf(renderer);
    if (!device) return;
    for (int i = 0; i < kLightCount; ++i) {
        if (!lights[i]) continue;
        device->SetLight(i, lights[i]);
        device->LightEnable(i, TRUE);
    }
}

// If no directional light is on, shadowDirection keeps its last value. With a point light in slot
// 0 and directional lights on in slots 2 and 5, slot 2 is used.
void SceneD3D::UpdateShadowDirection() {
    IDirect3DDevice9* device = DeviceOf(renderer);
    if (!device) return;
    for (int i = 0; i < kLightCount; ++i) {
        BOOL on = FALSE;
        if (!lights[i] || FAILED(device->GetLightEnable(i, &on)) || !on) continue;
        if (lights[i]->Type != D3DLIGHT_DIRECTIONAL) continue;
        shadowDirection = Vec3{lights[i]->Direction.x, lights[i]->Direction.y, lights[i]->Direction.z};
        return;
    }
}

void SceneD3D::DrawShadows() {
    IDirect3DDevice9* device = DeviceOf(renderer);
    if (!device) return;
    const int savedCull = renderer->GetCullMode();
    const bool savedLighting = renderer->GetLighting();
    const int savedShade = renderer->GetShadeMode();
    const bool savedDepth = renderer->GetDepthTest();
    const bool savedBlending = renderer->GetBlending();
    // The blend factors as the device has them: SetBlending alone would bring
    // back its own pair, not the one SetBlendMode (or the pass before) chose.
    DWORD savedSrcBlend = 0, savedDestBlend = 0;
    // Both reads must succeed; otherwise the saved pair is not written back.
    const bool factorsKnown = SUCCEEDED(device->GetRenderState(D3DRS_SRCBLEND, &savedSrcBlend)) &&
                              SUCCEEDED(device->GetRenderState(D3DRS_DESTBLEND, &savedDestBlend));
    // Every way out of the pass puts the states back.
    auto restore = [&]() {
        device->SetRenderState(D3DRS_STENCILENABLE, FALSE);
        device->SetRenderState(D3DRS_ZWRITEENABLE, TRUE);
        device->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
        device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
        device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ONE);
        renderer->SetDepthTest(savedDepth);
        renderer->SetShadeMode(savedShade);
        renderer->SetLighting(savedLighting);
        renderer->SetCullMode(savedCull);
        // SetBlending may write its own factors, so the saved pair has to be put back after it.
        renderer->SetBlending(savedBlending);
        if (factorsKnown) {
            device->SetRenderState(D3DRS_SRCBLEND, savedSrcBlend);
            device->SetRenderState(D3DRS_DESTBLEND, savedDestBlend);
        }
    };

    device->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
    device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_ONE);
    device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ONE);
    device->SetRenderState(D3DRS_STENCILENABLE, FALSE);
    renderer->SetLighting(true);
    renderer->SetDepthTest(true);
    device->SetRenderState(D3DRS_ZWRITEENABLE, TRUE);
    device->SetTexture(0, nullptr);
    device->SetFVF(kSceneFvf);

    // Receivers: entities prepared for this pass by BuildShadowVolume and not
    // drawn since.
    for (uint32_t i = 0; i < count; ++i) {
        EntityD3D* e = static_cast<EntityD3D*>(table[i]);
        if (e && e->shadowReceiver) e->Draw();
    }

    // Without a stencil buffer the pass ends after the receivers. The buffer is not cleared here,
    // so counts add to whatever it already holds.
    if (StencilWantedOf(renderer)) {
        device->SetRenderState(D3DRS_STENCILREF, 1);
        device->SetRenderState(D3DRS_STENCILMASK, 0xFFFFFFFF);
        device->SetRenderState(D3DRS_STENCILWRITEMASK, 0xFFFFFFFF);
        device->SetRenderState(D3DRS_CCW_STENCILFUNC, D3DCMP_ALWAYS);
        device->SetRenderState(D3DRS_CCW_STENCILZFAIL, D3DSTENCILOP_KEEP);
        device->SetRenderState(D3DRS_CCW_STENCILFAIL, D3DSTENCILOP_KEEP);
        device->SetRenderState(D3DRS_CCW_STENCILPASS, D3DSTENCILOP_DECR);
        D3DXMATRIX identity;
        D3DXMatrixIdentity(&identity);
        // The quad's corners are unprojected below with this same identity matrix, so the world
        // transform must match it.
        device->SetTransform(D3DTS_WORLD, &identity);
        renderer->SetLighting(false);
        renderer->SetShadeMode(0);
        device->SetTexture(0, nullptr);
        renderer->SetDepthTest(true);
        device->SetRenderState(D3DRS_STENCILENABLE, TRUE);
        device->SetRenderState(D3DRS_STENCILFUNC, D3DCMP_ALWAYS);
        device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
        // Zero times source plus one times destination leaves the colour unchanged, so the volumes
        // stay invisible while they are counted.
        device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_ZERO);
        device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ONE);
        // The volumes only count in the stencil: no depth writes of their own.
        device->SetRenderState(D3DRS_ZWRITEENABLE, FALSE);
        // BeginScene fails while another scene is open, so call this pass outside any
        // BeginScene/EndScene pair.
        if (FAILED(device->BeginScene())) {
            restore();
            return;
        }
        for (uint32_t i = 0; i < count; ++i) {
            EntityD3D* e = static_cast<EntityD3D*>(table[i]);
            if (!e || !e->volumeReady) continue;
            // Each volume is drawn twice with opposite culling: one set of faces adds 1, the other
            // subtracts 1, and only faces passing the depth test count. If a surface lies inside
            // the volume, the far faces are hidden behind it and the count stays 1; if it lies
            // behind the volume, both sets pass and 1 - 1 = 0.
            device->SetRenderState(D3DRS_STENCILPASS, D3DSTENCILOP_INCR);
            renderer->SetCullMode(1);
            e->DrawShadowVolume();
            device->SetRenderState(D3DRS_STENCILPASS, D3DSTENCILOP_DECR);
            renderer->SetCullMode(2);
            e->DrawShadowVolume();
            // Clearing the flag makes a later pass skip this volume until it is prepared again.
            e->volumeReady = 0;
        }
        int w = 0, h = 0;
        BackBufferSizeOf(renderer, &w, &h);
        D3DVIEWPORT9 viewport;
        D3DXMATRIX projection, view;
        ViewTransformsOf(renderer, &viewport, &projection, &view);
        // Two triangles cover the back buffer; at 800 by 600 they are (0,0), (800,0), (0,600) and
        // (800,0), (800,600), (0,600).
        const float corners[6][2] = {{0, 0},        {float(w), 0},        {0, float(h)},
                                     {float(w), 0}, {float(w), float(h)}, {0, float(h)}};
        SceneVertex quad[6];
        for (int k = 0; k < 6; ++k) {
            D3DXVECTOR3 screen(corners[k][0], corners[k][1], 1.0f), out(0, 0, 0);
            // Turns a screen corner into the world point that the current view and projection map
            // back to that corner, so the quad can use the ordinary scene vertex format.
            D3DXVec3Unproject(&out, &screen, &viewport, &projection, &view, &identity);
            quad[k].x = out.x;
            quad[k].y = out.y;
            quad[k].z = out.z;
            quad[k].colour = 0x7F191919;
            quad[k].u = quad[k].v = 0;
        }
        // Direct3D compares the reference with the stored value: 1 <= count. A count of 0 fails
        // and stays lit; 1 or 2 passes and is darkened once, so overlapping volumes do not get
        // darker.
        device->SetRenderState(D3DRS_STENCILFUNC, D3DCMP_LESSEQUAL);
        device->SetRenderState(D3DRS_STENCILPASS, D3DSTENCILOP_KEEP);
        // The quad's alpha is 127 of 255 and its grey is 25, so a channel of 200 becomes about 25
        // * 0.5 + 200 * 0.5, or 113.
        device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
        device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
        // The quad lies on the far plane: with the depth test on it would never
        // pass in front of the scene, so no shadow would show.
        renderer->SetDepthTest(false);
        renderer->SetCullMode(0);
        device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 2, quad, kSceneStride);
        if (FAILED(device->EndScene())) {
            restore();
            return;
        }
    }
    restore();
}
