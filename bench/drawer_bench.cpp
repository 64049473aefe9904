// A screen's worth of sprites and text through the back end (renderer, drawer,
// font set, Direct3D stand-in), beside the same quads and text drawn with plain
// GL calls on the same context, in one run; a thousand snow flakes drawn as the
// game draws them (a sprite matrix each) beside the same quads placed on the
// CPU in one plain GL draw; and the cost of anisotropic filtering (the game's
// filter 4) against trilinear filtering (filter 3) on a floor seen at a grazing
// angle, where anisotropy does its work.
//
// The device leaves anisotropy off on Mesa's software rasterisers; this run
// turns it on (BRAKKA_GL_ANISOTROPY=1) to measure what it would cost there.
//
// Every frame ends with glFinish, so the times include the rasterisation.
// Times are CPU time of the whole process (the software rasteriser has
// threads of its own). The ratios come from the side-by-side benchmarks,
// which draw the two frames in turn in one loop so that both meet the same
// load of a shared machine, repeated five times; printed at the end with
// their range: back end / plain GL (goal 1.2 or less, for the screen and for
// the snow) and filter 4 / filter 3.
#include <benchmark/benchmark.h>

#include <GL/gl.h>
#include <SDL.h>
#include <SDL_ttf.h>
#include <fontconfig/fontconfig.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "FontSetD3D.h"
#include "PrimitiveDrawerD3D.h"
#include "RendererD3D.h"
#include "d3d9_gl.h"
#include "tests/support/RendererWindow.h"

namespace {

constexpr int kW = 1024;
constexpr int kH = 768;
constexpr int kSpriteColumns = 16;
constexpr int kSpriteRows = 12;  // 192 sprites of 64 x 64: the whole screen
constexpr int kTextLines = 12;
const char* const kLine = "Bananas 12/40   Time 03:27   Health 100";

// One window, renderer, drawer and font set for every benchmark.
struct Stage {
    std::filesystem::path dir = EnterWorkDir();  // first: the renderer's log file goes here
    testsupport::RendererWindow stage{"DrawerBench", kW, kH};
    RendererD3D& renderer = stage.renderer;
    PrimitiveDrawerD3D* drawer = nullptr;
    bool ok = false;

    // The reference text: each line rendered once by SDL_ttf into a GL texture.
    GLuint textTexture = 0;
    int textW = 0, textH = 0;

    static std::filesystem::path EnterWorkDir() {
        std::filesystem::path dir =
            std::filesystem::temp_directory_path() / ("brakka_drawer_bench_" + std::to_string(getpid()));
        std::filesystem::create_directories(dir);
        std::filesystem::current_path(dir);
        return dir;
    }

    Stage() {
        if (!stage.Ready() || !stage.SetStandardView()) return;
        renderer.SetLighting(false);
        renderer.SetTextureFilter(3);
        if (renderer.CreateDrawer() != 1 || renderer.CreateFontSet() != 1) return;
        drawer = static_cast<PrimitiveDrawerD3D*>(renderer.DrawerObject);
        if (!renderer.FontSetObject->CreateStyledFont(14, 24, true, false, "Verdana", 0)) return;
        std::string sprite = (dir / "sprite.bmp").string();
        std::string floor = (dir / "floor.bmp").string();
        if (!WriteChecker(sprite, 64, 8) || !WriteChecker(floor, 256, 4)) return;
        if (!drawer->LoadTexture(sprite.c_str(), 1) || !drawer->LoadTexture(floor.c_str(), 2)) return;
        ok = MakeReferenceText();
    }
    ~Stage() {
        if (textTexture) glDeleteTextures(1, &textTexture);
        renderer.DestroyFontSet();
        renderer.DestroyDrawer();
        renderer.Shutdown();
        std::error_code ec;
        std::filesystem::current_path(std::filesystem::temp_directory_path(), ec);
        std::filesystem::remove_all(dir, ec);
    }

    static bool WriteChecker(const std::string& path, int size, int cell) {
        int row = (size * 3 + 3) & ~3;
        std::vector<unsigned char> f(54 + (size_t)row * size, 0);
        auto put = [&](int at, unsigned v, int n) {
            for (int i = 0; i < n; ++i) f[at + i] = (v >> (8 * i)) & 0xFF;
        };
        f[0] = 'B';
        f[1] = 'M';
        put(2, (unsigned)f.size(), 4);
        put(10, 54, 4);
        put(14, 40, 4);
        put(18, (unsigned)size, 4);
        put(22, (unsigned)size, 4);
        put(26, 1, 2);
        put(28, 24, 2);
        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x) {
                bool on = ((x / cell) + (y / cell)) % 2 == 0;
                unsigned char* p = &f[54 + (size_t)y * row + x * 3];
                p[0] = on ? 40 : 220;
                p[1] = on ? 180 : 60;
                p[2] = on ? 240 : 30;
            }
        FILE* out = std::fopen(path.c_str(), "wb");
        if (!out) return false;
        bool written = std::fwrite(f.data(), 1, f.size(), out) == f.size();
        return std::fclose(out) == 0 && written;
    }

    bool MakeReferenceText() {
        if (TTF_WasInit() == 0 && TTF_Init() != 0) return false;
        FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>("Verdana:bold"));
        FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
        FcDefaultSubstitute(pattern);
        FcResult result;
        FcPattern* match = FcFontMatch(nullptr, pattern, &result);
        FcChar8* file = nullptr;
        std::string path;
        if (match && FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch)
            path = reinterpret_cast<char*>(file);
        if (match) FcPatternDestroy(match);
        FcPatternDestroy(pattern);
        TTF_Font* font = path.empty() ? nullptr : TTF_OpenFont(path.c_str(), 18);
        if (!font) return false;
        SDL_Color white{255, 255, 255, 255};
        SDL_Surface* s = TTF_RenderUTF8_Blended(font, kLine, white);
        TTF_CloseFont(font);
        if (!s) return false;
        SDL_Surface* rgba = SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_ABGR8888, 0);
        SDL_FreeSurface(s);
        if (!rgba) return false;
        D3D9GL_MakeCurrent(renderer.device);
        glGenTextures(1, &textTexture);
        glBindTexture(GL_TEXTURE_2D, textTexture);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        glPixelStorei(GL_UNPACK_ROW_LENGTH, rgba->pitch / 4);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, rgba->w, rgba->h, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba->pixels);
        glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
        glBindTexture(GL_TEXTURE_2D, 0);
        textW = rgba->w;
        textH = rgba->h;
        SDL_FreeSurface(rgba);
        // The device keeps its own record of bindings: start it afresh.
        renderer.device->SetTexture(0, nullptr);
        return true;
    }
};

Stage& TheStage() {
    static Stage stage;
    return stage;
}

void Finish(Stage& s) {
    D3D9GL_MakeCurrent(s.renderer.device);
    glFinish();
}

// ---- the back end ----------------------------------------------------------------

void DrawBackEndFrame(Stage& s) {
    s.renderer.Clear(true, true, false, 0xFF000000);
    s.renderer.BeginScene();
    s.drawer->Begin();
    s.drawer->SetScreenSpace(true);
    for (int y = 0; y < kSpriteRows; ++y)
        for (int x = 0; x < kSpriteColumns; ++x) s.drawer->DrawSpriteAt2D(x * 64.0f, y * 64.0f, 64, 64, 1);
    s.drawer->End();
    for (int i = 0; i < kTextLines; ++i) s.renderer.FontSetObject->DrawTextAt(20, 20 + i * 60, kLine, 0);
    s.renderer.EndScene();
}

void BM_BackEndSpritesAndText(benchmark::State& state) {
    Stage& s = TheStage();
    if (!s.ok) {
        state.SkipWithError("no renderer on this machine");
        return;
    }
    for (auto _ : state) {
        DrawBackEndFrame(s);
        Finish(s);
    }
}
BENCHMARK(BM_BackEndSpritesAndText)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

// ---- the same pixels with plain GL ------------------------------------------------

// The frame in plain GL calls; the device's states and bindings are put back
// by glPopAttrib.
void DrawPlainGLFrame(Stage& s, GLuint sprite) {
    D3D9GL_MakeCurrent(s.renderer.device);
    glPushAttrib(GL_ALL_ATTRIB_BITS);
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    glOrtho(0, kW, kH, 0, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    glDisable(GL_LIGHTING);
    // The game draws its HUD with the depth test on (the device's default), so
    // the reference tests and writes depth as well: same colours, same depth buffer.
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glDisable(GL_CULL_FACE);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glActiveTexture(GL_TEXTURE0);
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, sprite);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    glColor4f(1, 1, 1, 1);
    // One quad per sprite, as the back end draws them.
    for (int y = 0; y < kSpriteRows; ++y)
        for (int x = 0; x < kSpriteColumns; ++x) {
            float x0 = x * 64.0f, y0 = y * 64.0f, z = 0.8f;  // depth 0.1 through glOrtho(..., -1, 1)
            glBegin(GL_QUADS);
            glTexCoord2f(0, 0);
            glVertex3f(x0, y0, z);
            glTexCoord2f(0, 1);
            glVertex3f(x0, y0 + 64, z);
            glTexCoord2f(1, 1);
            glVertex3f(x0 + 64, y0 + 64, z);
            glTexCoord2f(1, 0);
            glVertex3f(x0 + 64, y0, z);
            glEnd();
        }
    glDisable(GL_DEPTH_TEST);  // text goes on top, as the fonts draw it
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glBindTexture(GL_TEXTURE_2D, s.textTexture);
    for (int i = 0; i < kTextLines; ++i) {
        float x0 = 20, y0 = 20.0f + i * 60;
        glBegin(GL_QUADS);
        glTexCoord2f(0, 0);
        glVertex2f(x0, y0);
        glTexCoord2f(0, 1);
        glVertex2f(x0, y0 + s.textH);
        glTexCoord2f(1, 1);
        glVertex2f(x0 + s.textW, y0 + s.textH);
        glTexCoord2f(1, 0);
        glVertex2f(x0 + s.textW, y0);
        glEnd();
    }
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glPopAttrib();
}

void BM_PlainGLSpritesAndText(benchmark::State& state) {
    Stage& s = TheStage();
    if (!s.ok) {
        state.SkipWithError("no renderer on this machine");
        return;
    }
    GLuint sprite = D3D9GL_TextureName(s.drawer->textures[1]);
    for (auto _ : state) {
        DrawPlainGLFrame(s, sprite);
        glFinish();
    }
}
BENCHMARK(BM_PlainGLSpritesAndText)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

// ---- anisotropic filtering -----------------------------------------------------------

// A floor of 256 x 256 texels repeated, from the eye out to the far distance.
void DrawFloorFrame(Stage& s) {
    s.renderer.Clear(true, true, false, 0xFF000000);
    s.renderer.BeginScene();
    s.drawer->Begin();
    s.drawer->SetScreenSpace(false);
    s.drawer->ResetSpriteTransform();
    s.drawer->RotateSprite(1.5707964f, 0, 0);  // lay the quad flat
    s.drawer->TranslateSprite(0, -10, 450);
    s.drawer->DrawSpriteRegion(1000, 1000, 0, 0, 40, 40, 2);
    s.renderer.EndScene();
}

void BM_Floor(benchmark::State& state) {
    Stage& s = TheStage();
    if (!s.ok || !s.drawer->textures[2]) {
        state.SkipWithError("no renderer on this machine");
        return;
    }
    s.renderer.SetTextureFilter((int)state.range(0));
    s.renderer.SetCullMode(0);
    s.renderer.device->SetSamplerState(0, D3DSAMP_ADDRESSU, D3DTADDRESS_WRAP);
    for (auto _ : state) {
        DrawFloorFrame(s);
        Finish(s);
    }
    s.renderer.SetCullMode(2);
    s.renderer.SetTextureFilter(3);
}
BENCHMARK(BM_Floor)->Arg(3)->Arg(4)->ArgName("filter")->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

// ---- the two side by side ----------------------------------------------------------

// CPU time of the whole process (the software rasteriser works on threads of
// its own), in seconds.
double ProcessCpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + t.tv_nsec * 1e-9;
}

// Draws frame a and frame b in turn, each finished, the order swapped every
// iteration, and keeps the process CPU time of each: both see the same load
// of a shared machine. Counters a_ms and b_ms per frame, and ratio = a / b.
template <typename A, typename B>
void Interleave(benchmark::State& state, A&& a, B&& b) {
    double spentA = 0.0, spentB = 0.0;
    bool aFirst = true;
    for (auto _ : state) {
        for (int half = 0; half < 2; ++half) {
            const bool drawA = (half == 0) == aFirst;
            const double t0 = ProcessCpuSeconds();
            if (drawA)
                a();
            else
                b();
            const double spent = ProcessCpuSeconds() - t0;
            (drawA ? spentA : spentB) += spent;
        }
        aFirst = !aFirst;
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["a_ms"] = n > 0 ? spentA * 1000.0 / n : 0.0;
    state.counters["b_ms"] = n > 0 ? spentB * 1000.0 / n : 0.0;
    state.counters["ratio"] = spentB > 0 ? spentA / spentB : 0.0;
}

// a: the back end, b: plain GL.
void BM_SpritesAndTextBackEndOverPlainGL(benchmark::State& state) {
    Stage& s = TheStage();
    if (!s.ok) {
        state.SkipWithError("no renderer on this machine");
        return;
    }
    GLuint sprite = D3D9GL_TextureName(s.drawer->textures[1]);
    Interleave(
        state,
        [&] {
            DrawBackEndFrame(s);
            Finish(s);
        },
        [&] {
            DrawPlainGLFrame(s, sprite);
            glFinish();
        });
}
BENCHMARK(BM_SpritesAndTextBackEndOverPlainGL)->Unit(benchmark::kMillisecond)->Repetitions(5)->MeasureProcessCPUTime();

// a: filter 4 (anisotropic), b: filter 3 (trilinear).
void BM_FloorAnisotropicOverTrilinear(benchmark::State& state) {
    Stage& s = TheStage();
    if (!s.ok || !s.drawer->textures[2]) {
        state.SkipWithError("no renderer on this machine");
        return;
    }
    s.renderer.SetCullMode(0);
    s.renderer.device->SetSamplerState(0, D3DSAMP_ADDRESSU, D3DTADDRESS_WRAP);
    auto floorWith = [&](int filter) {
        s.renderer.SetTextureFilter(filter);
        DrawFloorFrame(s);
        Finish(s);
    };
    Interleave(
        state, [&] { floorWith(4); }, [&] { floorWith(3); });
    s.renderer.SetCullMode(2);
    s.renderer.SetTextureFilter(3);
}
BENCHMARK(BM_FloorAnisotropicOverTrilinear)->Unit(benchmark::kMillisecond)->Repetitions(5)->MeasureProcessCPUTime();

// ---- snow: many small world-space sprites ----------------------------------------------

constexpr int kFlakes = 1000;

// A flake: where it is, how big, and its fading colour.
struct Flake {
    float x, y, z, size;
    uint32_t colour;
};

const std::vector<Flake>& Flakes() {
    static const std::vector<Flake> flakes = [] {
        std::vector<Flake> out;
        for (int i = 0; i < kFlakes; ++i) {
            const float t = (i % 97) / 97.0f;
            const uint32_t a = static_cast<uint32_t>((1.0f - t) * 255.0f);
            out.push_back(Flake{-60.0f + (i * 37 % 120), -40.0f + (i * 53 % 80), (float)(i * 29 % 100), 1.0f + t,
                                a << 24 | a << 16 | a << 8 | a});
        }
        return out;
    }();
    return flakes;
}

constexpr float kFlakePitch = 0.3f, kFlakeYaw = 0.5f;

// As the game draws its snow: each flake reset, turned to face the camera,
// moved to its place and drawn, additively blended, unlit.
void DrawBackEndSnow(Stage& s) {
    s.renderer.Clear(true, true, false, 0xFF000000);
    s.renderer.BeginScene();
    s.drawer->SetScreenSpace(false);
    s.drawer->Begin();
    s.renderer.SetLighting(false);
    s.renderer.SetBlendMode(true, 0);
    for (const Flake& f : Flakes()) {
        s.drawer->Color = f.colour;
        s.drawer->ResetSpriteTransform();
        s.drawer->RotateSprite(-kFlakePitch, 0.0f, 0.0f);
        s.drawer->RotateSprite(0.0f, kFlakeYaw + 3.1415927f, 0.0f);
        s.drawer->TranslateSprite(f.x, f.y, f.z);
        s.drawer->DrawSprite(f.size, f.size, 1);
    }
    s.renderer.SetBlending(false);
    s.drawer->End();
    s.drawer->SetScreenSpace(true);
    s.renderer.EndScene();
}

// The same flakes in plain GL: corners placed on the CPU, one glBegin/glEnd.
void DrawPlainGLSnow(Stage& s, GLuint sprite) {
    D3D9GL_MakeCurrent(s.renderer.device);
    D3DXMATRIX turn, pitch, yaw;
    D3DXVECTOR3 xAxis(-1, 0, 0), yAxis(0, 1, 0);
    D3DXMatrixRotationAxis(&pitch, &xAxis, kFlakePitch);
    D3DXMatrixRotationAxis(&yaw, &yAxis, kFlakeYaw + 3.1415927f);
    D3DXMatrixMultiply(&turn, &pitch, &yaw);
    D3DMATRIX projection = s.renderer.projection;
    for (int i = 0; i < 4; ++i) projection.m[i][2] = 2.0f * s.renderer.projection.m[i][2] - s.renderer.projection.m[i][3];
    glPushAttrib(GL_ALL_ATTRIB_BITS);
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadMatrixf(&projection._11);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadMatrixf(&s.renderer.view._11);
    glDisable(GL_LIGHTING);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE);
    glActiveTexture(GL_TEXTURE0);
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, sprite);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    glBegin(GL_TRIANGLES);
    for (const Flake& f : Flakes()) {
        const float h = f.size * 0.5f;
        const float corner[4][4] = {{-h, h, 0, 0}, {h, h, 1, 0}, {-h, -h, 0, 1}, {h, -h, 1, 1}};
        glColor4ub((GLubyte)(f.colour >> 16), (GLubyte)(f.colour >> 8), (GLubyte)f.colour, (GLubyte)(f.colour >> 24));
        for (int k : {0, 1, 2, 2, 1, 3}) {
            D3DXVECTOR3 p(corner[k][0], corner[k][1], 0.0f), out;
            D3DXVec3TransformCoord(&out, &p, &turn);
            glTexCoord2f(corner[k][2], corner[k][3]);
            glVertex3f(out.x + f.x, out.y + f.y, out.z + f.z);
        }
    }
    glEnd();
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glPopAttrib();
}

// a: the back end, b: plain GL.
void BM_SnowBackEndOverPlainGL(benchmark::State& state) {
    Stage& s = TheStage();
    if (!s.ok) {
        state.SkipWithError("no renderer on this machine");
        return;
    }
    GLuint sprite = D3D9GL_TextureName(s.drawer->textures[1]);
    Interleave(
        state,
        [&] {
            DrawBackEndSnow(s);
            Finish(s);
        },
        [&] {
            DrawPlainGLSnow(s, sprite);
            glFinish();
        });
}
BENCHMARK(BM_SnowBackEndOverPlainGL)->Unit(benchmark::kMillisecond)->Repetitions(5)->MeasureProcessCPUTime();

// Keeps the ratio counters of the side-by-side runs (each repetition, and
// their mean, median and spread), to print them at the end.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& r : runs) {
            if (r.error_occurred) continue;
            auto c = r.counters.find("ratio");
            if (c == r.counters.end()) continue;
            Ratios& x = ratios[r.run_name.function_name];
            if (r.run_type != Run::RT_Aggregate) {
                x.each.push_back(c->second.value);
            } else if (r.aggregate_name == "median") {
                x.median = c->second.value;
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }
    struct Ratios {
        std::vector<double> each;
        double median = 0.0;
    };
    std::map<std::string, Ratios> ratios;
};

}  // namespace

int main(int argc, char** argv) {
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    // Measure what anisotropic filtering costs in GL itself, also where the device
    // would leave it off by default (Mesa's software rasterisers).
    setenv("BRAKKA_GL_ANISOTROPY", "1", 0);
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    auto print = [&](const char* name, const char* what) {
        auto r = reporter.ratios.find(name);
        if (r == reporter.ratios.end() || r->second.each.empty()) return;
        const auto [lo, hi] = std::minmax_element(r->second.each.begin(), r->second.each.end());
        std::printf("%s: median %.3f, range %.3f to %.3f over %zu interleaved runs (process CPU time)\n", what,
                    r->second.median > 0 ? r->second.median : *lo, *lo, *hi, r->second.each.size());
    };
    print("BM_SpritesAndTextBackEndOverPlainGL", "ratio back end / plain GL (goal <= 1.2)");
    print("BM_FloorAnisotropicOverTrilinear", "ratio anisotropic (filter 4) / trilinear (filter 3)");
    benchmark::Shutdown();
    return 0;
}
