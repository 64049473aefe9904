// EntityD3D: the shadow volume, the lit silhouette extruded along the light.
#include <cmath>
#include <new>

#include "EntityD3D.h"

using namespace scene;

// Makes room for the worst case, in which no edge cancels: a triangle gives at most three edges of
// two indices, and an edge becomes two triangles, so six vertices. Ten triangles need 60 indices
// and 180 vertices. The buffers only grow, and a failed resize throws to BuildShadowVolume.
void EntityD3D::SizeShadowBuffers() {
    const size_t triangles = static_cast<size_t>(TotalTriangles());
    if (shadowEdges.size() < triangles * 6) shadowEdges.resize(triangles * 6);
    if (shadowVolume.size() < triangles * 18) shadowVolume.resize(triangles * 18);
}

// An edge met a second time, in either direction, is removed, so an edge shared by two chosen
// triangles cancels and the outline remains. Triangles 0,1,2 and 2,1,3 leave 0-1, 2-0, 1-3 and
// 3-2. The last pair fills the gap, so the order of edges is not kept.
void EntityD3D::ToggleShadowEdge(int a, int b) {
    for (int i = 0; i < edgeCount; ++i) {
        const int x = shadowEdges[2 * i], y = shadowEdges[2 * i + 1];
        if ((x == a && y == b) || (x == b && y == a)) {
            if (edgeCount > 1) {
                shadowEdges[2 * i] = shadowEdges[2 * (edgeCount - 1)];
                shadowEdges[2 * i + 1] = shadowEdges[2 * (edgeCount - 1) + 1];
            }
            --edgeCount;
            return;
        }
    }
    shadowEdges[2 * edgeCount] = a;
    shadowEdges[2 * edgeCount + 1] = b;
    ++edgeCount;
}

void EntityD3D::BuildShadowVolume(float x, float y, float z) {
    try {
        // Triangles added since the buffers were sized get room too.
        SizeShadowBuffers();
    } catch (const std::bad_alloc&) {
        // With both counts at zero DrawShadowVolume returns false instead of drawing an old
        // volume.
        edgeCount = volumeTriangleCount = 0;
        return;
    }
    const D3DXMATRIX w = WorldMatrix();
    D3DXVECTOR3 light(x, y, z), l;
    D3DXVec3Normalize(&l, &light);
    edgeCount = 0;
    const int vertexCount = static_cast<int>(workingVertices.size());
    auto at = [&](int i) {
        D3DXVECTOR3 p(workingVertices[i].x, workingVertices[i].y, workingVertices[i].z), q;
        D3DXVec3TransformCoord(&q, &p, &w);
        return q;
    };
    for (const Group& g : groups) {
        for (size_t t = 0; t + 2 < g.indices.size(); t += 3) {
            const int i0 = g.indices[t], i1 = g.indices[t + 1], i2 = g.indices[t + 2];
            if (i0 < 0 || i1 < 0 || i2 < 0 || i0 >= vertexCount || i1 >= vertexCount || i2 >= vertexCount) continue;
            const D3DXVECTOR3 p0 = at(i0), p1 = at(i1), p2 = at(i2);
            D3DXVECTOR3 e2 = p2 - p0, e1 = p1 - p0, n;
            // The order e2, e1 decides which side counts: corners (0,0,0), (1,0,0), (0,1,0) give a
            // normal along -z, so a light vector of (0,0,-1) selects the triangle. A dot product
            // of zero selects it too.
            D3DXVec3Cross(&n, &e2, &e1);
            if (D3DXVec3Dot(&l, &n) >= 0) {
                ToggleShadowEdge(i0, i1);
                ToggleShadowEdge(i1, i2);
                ToggleShadowEdge(i2, i0);
            }
        }
    }
    volumeTriangleCount = 0;
    const float far = FarPlaneOf(renderer);
    // Uses the vector as passed in, not the normalized one, so its length scales the extrusion:
    // (0,-1,0) with a far plane of 1000 gives (0,-100,0).
    const D3DXVECTOR3 e(x * far * 0.1f, y * far * 0.1f, z * far * 0.1f);
    for (int k = 0; k < edgeCount; ++k) {
        const D3DXVECTOR3 pa = at(shadowEdges[2 * k]), pb = at(shadowEdges[2 * k + 1]);
        const D3DXVECTOR3 corners[6] = {pa, pb, pb + e, pa, pb + e, pa + e};
        for (int c = 0; c < 6; ++c) {
            SceneVertex v{};
            v.x = corners[c].x;
            v.y = corners[c].y;
            v.z = corners[c].z;
            v.u = v.v = 0;
            // Each edge fills six vertices, as two triangles: the third edge starts with the count
            // at 4 and writes 12 to 17.
            shadowVolume[static_cast<size_t>(volumeTriangleCount) * 3 + c] = v;
        }
        volumeTriangleCount += 2;
    }
    // Ready for the shadow pass, which draws the entity and then its volume.
    volumeReady = 1;
    shadowReceiver = 1;
}

bool EntityD3D::DrawShadowVolume() {
    IDirect3DDevice9* device = DeviceOf(renderer);
    if (!device || volumeTriangleCount <= 0) return false;
    D3DXMATRIX identity;
    D3DXMatrixIdentity(&identity);
    // The volume's corners are already in world space, so the entity's own matrix must not be
    // applied again.
    if (FAILED(device->SetTransform(D3DTS_WORLD, &identity))) return false;
    return DrawSceneTriangles(device, shadowVolume.data(), volumeTriangleCount);
}
