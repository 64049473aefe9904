// The drawing paths of the OpenGL device: the draw calls, the transforms and
// fog a draw sends first, and the vertices handed to GL through immediate mode
// or client arrays.
#include <cmath>
#include <cstring>

#include "d3d9_gl_internal.h"

namespace d3d9gl {

namespace {

GLenum FogModeToGL(DWORD mode) {
    switch (mode) {
        case D3DFOG_EXP:
            return GL_EXP;
        case D3DFOG_EXP2:
            return GL_EXP2;
        default:
            return GL_LINEAR;
    }
}

GLenum PrimitiveToGL(D3DPRIMITIVETYPE type) {
    switch (type) {
        case D3DPT_POINTLIST:
            return GL_POINTS;
        case D3DPT_LINELIST:
            return GL_LINES;
        case D3DPT_LINESTRIP:
            return GL_LINE_STRIP;
        case D3DPT_TRIANGLELIST:
            return GL_TRIANGLES;
        case D3DPT_TRIANGLESTRIP:
            return GL_TRIANGLE_STRIP;
        default:
            return GL_TRIANGLE_FAN;
    }
}

void Multiply(const D3DMATRIX& a, const D3DMATRIX& b, D3DMATRIX* out) {
    D3DMATRIX r;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            r.m[i][j] = a.m[i][0] * b.m[0][j] + a.m[i][1] * b.m[1][j] + a.m[i][2] * b.m[2][j] + a.m[i][3] * b.m[3][j];
    *out = r;
}

// Direct3D's clip z runs over [0, w], GL's over [-w, w]: z' = 2z - w, folded into
// the z column of the projection.
D3DMATRIX GLProjection(const D3DMATRIX& p) {
    D3DMATRIX r = p;
    for (int i = 0; i < 4; ++i) r.m[i][2] = 2.0f * p.m[i][2] - p.m[i][3];
    return r;
}

bool IsIdentity(const D3DMATRIX& m) {
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            if (m.m[i][j] != (i == j ? 1.0f : 0.0f)) return false;
    return true;
}

}  // namespace

HRESULT GLDevice::DrawPrimitive(D3DPRIMITIVETYPE type, UINT startVertex, UINT primitiveCount) {
    const std::uint8_t* first = nullptr;
    std::size_t bytes = 0;
    HRESULT hr = rec_.StreamVertices(type, startVertex, primitiveCount, &first, &bytes);
    if (FAILED(hr)) return hr;
    return Draw(type, primitiveCount, first, rec_.StreamStride());
}

HRESULT GLDevice::DrawPrimitiveUP(D3DPRIMITIVETYPE type, UINT primitiveCount, const void* vertexData,
                                  UINT vertexStride) {
    if (!vertexData) return D3DERR_INVALIDCALL;
    // The stream source is unset by a draw from user memory, as on Direct3D.
    rec_.ClearStream();
    return Draw(type, primitiveCount, static_cast<const std::uint8_t*>(vertexData), vertexStride);
}

UINT GLDevice::KeepTrianglesInView(const d3d9::FvfLayout& layout, const std::uint8_t* vertices, UINT count,
                                   UINT stride) {
    D3DMATRIX wv, m;
    Multiply(rec_.st.transforms[D3DTS_WORLD], rec_.st.transforms[D3DTS_VIEW], &wv);
    Multiply(wv, rec_.st.transforms[D3DTS_PROJECTION], &m);
    // One bit per side of Direct3D's clip volume (-w <= x, y <= w, 0 <= z <= w)
    // that a vertex lies beyond. The margin, far above float rounding, keeps
    // every triangle GL might still draw a pixel of.
    outcodes_.resize(count);
    for (UINT i = 0; i < count; ++i) {
        float p[3];
        std::memcpy(p, vertices + (size_t)i * stride + layout.position, sizeof p);
        float c[4];
        for (int k = 0; k < 4; ++k) c[k] = p[0] * m.m[0][k] + p[1] * m.m[1][k] + p[2] * m.m[2][k] + m.m[3][k];
        const float x = c[0], y = c[1], z = c[2], w = c[3];
        const float margin = 1e-4f * (std::fabs(x) + std::fabs(y) + std::fabs(z) + std::fabs(w));
        const std::uint8_t code = (std::uint8_t)((-w - x > margin) | (x - w > margin) << 1 | (-w - y > margin) << 2 |
                                                 (y - w > margin) << 3 | (-z > margin) << 4 | (z - w > margin) << 5);
        outcodes_[i] = code;
    }
    UINT kept = 0;
    bool culled = false;
    for (UINT t = 0; t + 2 < count; t += 3) {
        if (outcodes_[t] & outcodes_[t + 1] & outcodes_[t + 2]) {
            if (!culled) {
                // The first culled triangle: the ones before it are copied now.
                scratchVertices_.resize((size_t)count * stride);
                std::memcpy(scratchVertices_.data(), vertices, (size_t)t * stride);
                culled = true;
            }
            continue;
        }
        if (culled) std::memcpy(scratchVertices_.data() + (size_t)kept * stride, vertices + (size_t)t * stride,
                                (size_t)3 * stride);
        kept += 3;
    }
    return culled ? kept : count;
}

bool GLDevice::RangeFogComputedHere() const {
    const DWORD* rs = rec_.st.renderStates;
    return rs[D3DRS_FOGENABLE] && rs[D3DRS_FOGTABLEMODE] == D3DFOG_NONE && rs[D3DRS_FOGVERTEXMODE] != D3DFOG_NONE &&
           rs[D3DRS_RANGEFOGENABLE] && !core_->fogDistance;
}

bool GLDevice::ApplyFog(bool pretransformed, const d3d9::FvfLayout& layout, const std::uint8_t* vertices, UINT count,
                        UINT stride) {
    const DWORD* rs = rec_.st.renderStates;
    DWORD table = rs[D3DRS_FOGTABLEMODE], vertex = rs[D3DRS_FOGVERTEXMODE];
    bool on = !pretransformed && rs[D3DRS_FOGENABLE] && (table != D3DFOG_NONE || vertex != D3DFOG_NONE);
    if (!on) {
        if (fogOn_ != 0) gl.glDisable(GL_FOG);
        fogOn_ = 0;
        return false;  // GL's fog coordinate source may stay as it is: fog is off
    }
    if (fogOn_ != 1) gl.glEnable(GL_FOG);
    fogOn_ = 1;
    int fogMode = (int)FogModeToGL(table != D3DFOG_NONE ? table : vertex);
    if (fogMode != fogModeSent_) gl.glFogi(GL_FOG_MODE, fogMode);
    fogModeSent_ = fogMode;
    bool radial = table == D3DFOG_NONE && rs[D3DRS_RANGEFOGENABLE];
    int mode = radial ? (core_->fogDistance ? 1 : 2) : 0;
    if (mode != fogCoordMode_) {
        gl.glFogi(GL_FOG_COORD_SRC, mode == 2 ? GL_FOG_COORD : GL_FRAGMENT_DEPTH);
        if (core_->fogDistance)
            gl.glFogi(GL_FOG_DISTANCE_MODE_NV, mode == 1 ? GL_EYE_RADIAL_NV : GL_EYE_PLANE_ABSOLUTE_NV);
        fogCoordMode_ = mode;
    }
    if (mode == 2) {
        // Range fog without GL's radial mode: the eye-space distance of every vertex.
        D3DMATRIX mv;
        Multiply(rec_.st.transforms[D3DTS_WORLD], rec_.st.transforms[D3DTS_VIEW], &mv);
        scratchFloats_.resize(count);
        for (UINT i = 0; i < count; ++i) {
            float p[3];
            std::memcpy(p, vertices + (size_t)i * stride + layout.position, sizeof p);
            float x = p[0] * mv._11 + p[1] * mv._21 + p[2] * mv._31 + mv._41;
            float y = p[0] * mv._12 + p[1] * mv._22 + p[2] * mv._32 + mv._42;
            float z = p[0] * mv._13 + p[1] * mv._23 + p[2] * mv._33 + mv._43;
            scratchFloats_[i] = std::sqrt(x * x + y * y + z * z);
        }
    }
    return mode == 2;
}

HRESULT GLDevice::Draw(D3DPRIMITIVETYPE type, UINT primitiveCount, const std::uint8_t* vertices, UINT stride) {
    d3d9::FvfLayout layout;
    if (rec_.st.fvf == 0 || !d3d9::DecodeFvf(rec_.st.fvf, &layout)) return D3DERR_INVALIDCALL;
    if (stride < layout.stride) return D3DERR_INVALIDCALL;
    UINT count = d3d9::VertexCount(type, primitiveCount);
    if (count == 0) return D3DERR_INVALIDCALL;
    if (!core_->MakeCurrent()) return D3DERR_DEVICELOST;
    const DWORD* rs = rec_.st.renderStates;
    bool pre = layout.pretransformed;
    bool lit = !pre && rs[D3DRS_LIGHTING];
    bool placed = false;  // positions made here, in scratchFloats_

    if (pre) {
        // Screen-space vertices: pixels of the whole target, depth as given, clipped
        // to the viewport; no lighting and no fog.
        scratchFloats_.resize((size_t)count * 4);
        for (UINT i = 0; i < count; ++i) {
            float p[4];
            std::memcpy(p, vertices + (size_t)i * stride, sizeof p);
            float w = p[3] != 0.0f ? 1.0f / p[3] : 1.0f;
            float* o = &scratchFloats_[(size_t)i * 4];
            o[0] = p[0] * w;
            o[1] = p[1] * w;
            o[2] = p[2] * w;
            o[3] = w;
        }
        gl.glMatrixMode(GL_PROJECTION);
        gl.glLoadIdentity();
        gl.glOrtho(0.0, (double)bbWidth_, (double)bbHeight_, 0.0, 0.0, -1.0);
        gl.glMatrixMode(GL_MODELVIEW);
        gl.glLoadIdentity();
        projectionDirty_ = modelviewDirty_ = true;
        viewLoaded_ = false;
        gl.glViewport(0, drawableHeight_ - (GLint)bbHeight_, (GLsizei)bbWidth_, (GLsizei)bbHeight_);
        gl.glDepthRange(0.0, 1.0);
        const D3DVIEWPORT9& v = rec_.st.viewport;
        gl.glEnable(GL_SCISSOR_TEST);
        gl.glScissor((GLint)v.X, drawableHeight_ - (GLint)v.Y - (GLint)v.Height, (GLsizei)v.Width, (GLsizei)v.Height);
        gl.glDisable(GL_LIGHTING);
    } else {
        if (projectionDirty_) {
            D3DMATRIX p = GLProjection(rec_.st.transforms[D3DTS_PROJECTION]);
            gl.glMatrixMode(GL_PROJECTION);
            gl.glLoadMatrixf(&p._11);
            projectionDirty_ = false;
        }
        if (lit && lightsDirty_) ApplyLights();
        const D3DMATRIX& world = rec_.st.transforms[D3DTS_WORLD];
        // A small unlit draw takes its world transform here, with GL holding the
        // view alone: a new world matrix per sprite then sends GL nothing, and
        // consecutive sprites stay one GL draw. Unlit, the normals are not used;
        // range fog computed here needs the world transform and keeps GL's.
        placed = !lit && count <= kImmediateVertices && !RangeFogComputedHere() && !IsIdentity(world);
        if (placed) {
            if (!viewLoaded_) {
                gl.glMatrixMode(GL_MODELVIEW);
                gl.glLoadMatrixf(&rec_.st.transforms[D3DTS_VIEW]._11);
                viewLoaded_ = true;
            }
            modelviewDirty_ = true;  // GL does not hold world x view
            scratchFloats_.resize((size_t)count * 4);
            for (UINT i = 0; i < count; ++i) {
                float p[3];
                std::memcpy(p, vertices + (size_t)i * stride + layout.position, sizeof p);
                float* o = &scratchFloats_[(size_t)i * 4];
                for (int c = 0; c < 4; ++c)
                    o[c] = p[0] * world.m[0][c] + p[1] * world.m[1][c] + p[2] * world.m[2][c] + world.m[3][c];
            }
        } else if (modelviewDirty_) {
            D3DMATRIX mv;
            Multiply(world, rec_.st.transforms[D3DTS_VIEW], &mv);
            gl.glMatrixMode(GL_MODELVIEW);
            gl.glLoadMatrixf(&mv._11);
            modelviewDirty_ = false;
            viewLoaded_ = IsIdentity(world);  // then world x view is the view, exactly
        }
    }

    // Triangles that lie wholly outside the view volume draw no pixel: large
    // triangle lists (level meshes) go to GL without them, which spares the
    // software rasteriser's vertex work (lighting, fog) on most of a level.
    if (!pre && type == D3DPT_TRIANGLELIST && count > kImmediateVertices && rs[D3DRS_FILLMODE] == D3DFILL_SOLID) {
        const UINT kept = KeepTrianglesInView(layout, vertices, count, stride);
        if (kept == 0) return D3D_OK;
        if (kept < count) {
            vertices = scratchVertices_.data();
            count = kept;
        }
    }

    // With lighting on, a vertex colour takes the place of the material colours
    // that name it as their source.
    GLenum cm = 0;
    if (lit && rs[D3DRS_COLORVERTEX] && layout.diffuse >= 0) {
        bool d = rs[D3DRS_DIFFUSEMATERIALSOURCE] == D3DMCS_COLOR1;
        bool a = rs[D3DRS_AMBIENTMATERIALSOURCE] == D3DMCS_COLOR1;
        bool e = rs[D3DRS_EMISSIVEMATERIALSOURCE] == D3DMCS_COLOR1;
        cm = d && a ? GL_AMBIENT_AND_DIFFUSE : d ? GL_DIFFUSE : a ? GL_AMBIENT : e ? GL_EMISSION : 0;
    }
    if (cm == 0 && colorMaterialOn_) {
        gl.glDisable(GL_COLOR_MATERIAL);
        colorMaterialOn_ = false;
        materialDirty_ = true;  // GL left the last vertex colour in the material
    }
    if (lit && materialDirty_) {
        ApplyMaterial();
        materialDirty_ = false;
    }
    if (cm != 0) {
        if (cm != colorMaterialMode_) {
            gl.glColorMaterial(GL_FRONT_AND_BACK, cm);
            colorMaterialMode_ = cm;
        }
        if (!colorMaterialOn_) {
            gl.glEnable(GL_COLOR_MATERIAL);
            colorMaterialOn_ = true;
        }
    }

    ApplyStages();
    const bool fogCoords = ApplyFog(pre, layout, vertices, count, stride);

    if (count <= kImmediateVertices) {
        DrawImmediate(type, layout, vertices, count, stride, fogCoords, pre || placed);
    } else {
        DrawArrays(type, layout, vertices, count, stride, fogCoords);
    }

    if (pre) {
        ApplyViewport();
        gl.glDisable(GL_SCISSOR_TEST);
        if (rs[D3DRS_LIGHTING]) gl.glEnable(GL_LIGHTING);
    }
    return D3D_OK;
}

// Small draws (sprites, quads of the HUD, short lines) go through GL's
// immediate mode: Mesa keeps consecutive ones in one vertex buffer and draws
// them together when no state changes in between, where every glDrawArrays is
// a draw of its own with its arrays copied and its state checked. Strips and
// fans become separate triangles in the order GL itself breaks them into, with
// the first vertex of each triangle first (the provoking vertex the device
// asks for), so that the triangles, their winding and flat shading stay the same.
void GLDevice::DrawImmediate(D3DPRIMITIVETYPE type, const d3d9::FvfLayout& layout, const std::uint8_t* vertices,
                             UINT count, UINT stride, bool fogCoords, bool placed) {
    int units[kUnits];
    int unitCount = 0;
    for (int u = 0; u < kUnits; ++u) {
        DWORD set = rec_.st.stageStates[u][D3DTSS_TEXCOORDINDEX] & 0xFFFF;
        if (unitEnabled_[u] && (int)set < layout.texCoordSets) units[unitCount++] = u;
    }
    if (layout.normal < 0) gl.glNormal3f(0.0f, 0.0f, 0.0f);
    if (layout.diffuse < 0) gl.glColor4f(1.0f, 1.0f, 1.0f, 1.0f);

    auto vertex = [&](UINT i) {
        const std::uint8_t* v = vertices + (size_t)i * stride;
        float f[4];
        if (layout.normal >= 0) {
            std::memcpy(f, v + layout.normal, 3 * sizeof(float));
            gl.glNormal3fv(f);
        }
        if (layout.diffuse >= 0) {
            std::uint32_t c;
            std::memcpy(&c, v + layout.diffuse, 4);
            gl.glColor4ub((GLubyte)(c >> 16), (GLubyte)(c >> 8), (GLubyte)c, (GLubyte)(c >> 24));
        }
        for (int k = 0; k < unitCount; ++k) {
            const int u = units[k];
            DWORD set = rec_.st.stageStates[u][D3DTSS_TEXCOORDINDEX] & 0xFFFF;
            std::memcpy(f, v + layout.texCoord[set], 2 * sizeof(float));
            gl.glMultiTexCoord2fv(GL_TEXTURE0 + u, f);
        }
        if (fogCoords) gl.glFogCoordf(scratchFloats_[i]);
        if (placed) {
            gl.glVertex4fv(&scratchFloats_[(size_t)i * 4]);
        } else {
            std::memcpy(f, v + layout.position, 3 * sizeof(float));
            gl.glVertex3fv(f);
        }
    };

    // Without glProvokingVertex GL takes the last vertex for flat shading: then
    // strips and fans stay as they are.
    const bool split = gl.glProvokingVertex != nullptr;
    switch (split ? type : D3DPT_POINTLIST) {
        case D3DPT_TRIANGLESTRIP:
            gl.glBegin(GL_TRIANGLES);
            for (UINT i = 0; i + 2 < count; ++i) {
                const UINT odd = i & 1;
                vertex(i);
                vertex(i + 1 + odd);
                vertex(i + 2 - odd);
            }
            gl.glEnd();
            break;
        case D3DPT_TRIANGLEFAN:
            gl.glBegin(GL_TRIANGLES);
            for (UINT i = 1; i + 1 < count; ++i) {
                vertex(i);
                vertex(i + 1);
                vertex(0);
            }
            gl.glEnd();
            break;
        default:  // lists, and line strips, go as they are
            gl.glBegin(PrimitiveToGL(type));
            for (UINT i = 0; i < count; ++i) vertex(i);
            gl.glEnd();
            break;
    }
}

void GLDevice::DrawArrays(D3DPRIMITIVETYPE type, const d3d9::FvfLayout& layout, const std::uint8_t* vertices,
                          UINT count, UINT stride, bool fogCoords) {
    const bool pre = layout.pretransformed;
    // Vertex arrays, switched on and off only when that changes.
    const bool known = arraysKnown_;
    auto array = [&](int index, GLenum cap, bool on) {
        if (known && arrayOn_[index] == on) return;
        if (on)
            gl.glEnableClientState(cap);
        else
            gl.glDisableClientState(cap);
        arrayOn_[index] = on;
    };
    if (pre) {
        gl.glVertexPointer(4, GL_FLOAT, 0, scratchFloats_.data());
    } else {
        gl.glVertexPointer(3, GL_FLOAT, (GLsizei)stride, vertices + layout.position);
    }
    array(0, GL_VERTEX_ARRAY, true);
    if (layout.normal >= 0) {
        gl.glNormalPointer(GL_FLOAT, (GLsizei)stride, vertices + layout.normal);
        array(1, GL_NORMAL_ARRAY, true);
    } else {
        array(1, GL_NORMAL_ARRAY, false);
        gl.glNormal3f(0.0f, 0.0f, 0.0f);
    }
    if (layout.diffuse >= 0) {
        if (core_->bgraArrays) {
            gl.glColorPointer(GL_BGRA, GL_UNSIGNED_BYTE, (GLsizei)stride, vertices + layout.diffuse);
        } else {
            scratchColors_.resize(count);
            for (UINT i = 0; i < count; ++i) {
                std::uint32_t c;
                std::memcpy(&c, vertices + (size_t)i * stride + layout.diffuse, 4);
                std::uint8_t* o = reinterpret_cast<std::uint8_t*>(&scratchColors_[i]);
                o[0] = (std::uint8_t)(c >> 16);
                o[1] = (std::uint8_t)(c >> 8);
                o[2] = (std::uint8_t)c;
                o[3] = (std::uint8_t)(c >> 24);
            }
            gl.glColorPointer(4, GL_UNSIGNED_BYTE, 0, scratchColors_.data());
        }
        array(2, GL_COLOR_ARRAY, true);
    } else {
        array(2, GL_COLOR_ARRAY, false);
        gl.glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
    }
    for (int u = 0; u < kUnits; ++u) {
        DWORD set = rec_.st.stageStates[u][D3DTSS_TEXCOORDINDEX] & 0xFFFF;
        bool on = unitEnabled_[u] && (int)set < layout.texCoordSets;
        if (!on && known && !arrayOn_[3 + u]) continue;
        core_->ActiveUnit(u);
        if (on) gl.glTexCoordPointer(2, GL_FLOAT, (GLsizei)stride, vertices + layout.texCoord[set]);
        array(3 + u, GL_TEXTURE_COORD_ARRAY, on);
    }
    arraysKnown_ = true;

    // Range fog computed here: one distance per vertex (never with pre-transformed vertices).
    if (fogCoords) {
        gl.glEnableClientState(GL_FOG_COORD_ARRAY);
        gl.glFogCoordPointer(GL_FLOAT, 0, scratchFloats_.data());
    }
    gl.glDrawArrays(PrimitiveToGL(type), 0, (GLsizei)count);
    if (fogCoords) gl.glDisableClientState(GL_FOG_COORD_ARRAY);
}

}  // namespace d3d9gl
