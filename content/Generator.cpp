/*
 * Builds the whole content folder and then checks that it is complete. GenerateAll starts the
 * sound on other threads, builds the creatures because the level layouts need their sizes, and
 * writes models and level files as they are made. Pictures collect in a PictureQueue, which
 * encodes them in parallel and writes them in one batch. Only the calling thread writes to the
 * OutputFolder, whose record of written paths is finally compared with the names in the levels and
 * in kGameFiles; a missing one throws.
 */
#include "content/Generator.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <atomic>
#include <thread>
#include <stdexcept>

#include "content/CreatureModels.h"
#include "content/GameFiles.h"
#include "content/GroundTextures.h"
#include "content/LevelDesigns.h"
#include "content/MenuPictures.h"
#include "content/ObjectModels.h"
#include "content/OutputFolder.h"
#include "content/Sound.h"
#include "content/TextRenderer.h"
#include "content/Writer3ds.h"
#include "content/WriterMd2.h"

namespace content {

namespace {

// Goes by the format field and never looks at the path, so whoever makes the asset has to keep the
// two in agreement.
std::vector<uint8_t> Encode(const TextureAsset& t) {
    switch (t.format) {
        case ImageFormat::Jpg:
            return t.image.EncodeJpg(90);
        case ImageFormat::Png:
            return t.image.EncodePng();
        case ImageFormat::Bmp:
            return t.image.EncodeBmp();
    }
    return {};
}

// Pictures are gathered and encoded together on all cores, then written in
// the order they were made.
class PictureQueue {
public:
    void Add(TextureAsset t) { pending_.push_back(std::move(t)); }
    void Add(std::vector<TextureAsset> ts) {
        for (auto& t : ts) pending_.push_back(std::move(t));
    }
    void EncodeAndWrite(OutputFolder& out) {
        // Sized before the threads start, so each worker fills its own element without a lock and
        // nothing is reallocated under it.
        std::vector<std::vector<uint8_t>> bytes(pending_.size());
        std::atomic<size_t> next{0};
        // hardware_concurrency may return 0 when the count is unknown, hence the lower bound: 0
        // gives 2 workers, 8 gives 8 and 64 gives 16.
        unsigned workers = std::max(2u, std::min(16u, std::thread::hardware_concurrency()));
        std::vector<std::thread> pool;
        for (unsigned w = 0; w < workers; ++w)
            pool.emplace_back([&] {
                // fetch_add returns the old value, so no index is handed out twice. A worker stops
                // at its first index past the end.
                for (size_t i; (i = next.fetch_add(1)) < pending_.size();) bytes[i] = Encode(pending_[i]);
            });
        // The results may be read only after this, and the threads use locals of this function by
        // reference.
        for (auto& t : pool) t.join();
        for (size_t i = 0; i < pending_.size(); ++i) out.Write(pending_[i].path, bytes[i]);
        pending_.clear();
    }

private:
    std::vector<TextureAsset> pending_;
};

// Every file a level names (geometry, its ground textures, object models,
// group textures, creature models) must have been written.
void CheckLevelReferences(const OutputFolder& out, const LevelDesign& level, const Model3dsFile& geometry) {
    std::vector<std::string> names = {level.geometryFile, level.defaultTexture};
    // A material without a map has no file to look for. The prefix has to match the one the game
    // adds.
    for (const auto& m : geometry.materials)
        if (!m.mapName.empty()) names.push_back(std::string(kLevelTextureFolder) + m.mapName);
    for (const auto& g : level.objectGroups) {
        names.push_back(g.texture);
        for (const auto& o : g.objects) names.push_back(o.model);
    }
    for (const auto& g : level.creatureGroups) {
        names.push_back(g.texture);
        for (const auto& c : g.creatures) names.push_back(c.model);
    }
    for (const auto& n : names)
        if (!out.Wrote(n))
            throw std::runtime_error("level " + std::to_string(level.number) + " names " + n +
                                     ", which was not written");
}

// Prints how long each stage took when BRAKKA_CONTENT_TIMING is set.
class StageClock {
public:
    StageClock() : on_(std::getenv("BRAKKA_CONTENT_TIMING") != nullptr), last_(std::chrono::steady_clock::now()) {}
    // Measures from the previous Mark, on the calling thread. Work done meanwhile on other threads
    // shows up only as time spent waiting for it.
    void Mark(const char* stage) {
        auto now = std::chrono::steady_clock::now();
        if (on_)
            std::fprintf(stderr, "brakka_content: %-20s %6.3f s\n", stage,
                         std::chrono::duration<double>(now - last_).count());
        last_ = now;
    }

private:
    bool on_;
    std::chrono::steady_clock::time_point last_;
};

}  // namespace

std::string SettingsText() {
    return "; Brakka settings. Every key holds its default value.\n"
           "\n"
           "[Resolution]\n"
           "Width = 1024\n"
           "Height = 768\n"
           "Multisample = 0\n"
           "\n"
           "[Settings]\n"
           "; HW loads QuorvelD3Dhw, anything else QuorvelD3Dsw.\n"
           "VertexProcessing = SW\n"
           "Windowed = 1\n"
           "MouseSensitivity = 0.5\n"
           "MusicVolume = 0.5\n"
           "SoundVolume = 1.0\n";
}

GeneratorReport GenerateAll(const std::string& folder) {
    StageClock clock;
    // Sound takes longest and depends on nothing else: make it alongside.
    auto music = std::async(std::launch::async, BuildMusic);
    auto effects = std::async(std::launch::async, BuildSoundEffects);
    OutputFolder out(folder);
    // Declared before the futures whose tasks borrow it. Locals are destroyed in reverse order and
    // a std::async future waits in its destructor, so the renderer outlives those tasks even when
    // a later step throws.
    TextRenderer text;
    PictureQueue pictures;

    out.WriteText(kSettingsFile, SettingsText());

    // Creatures first: the level layouts stand them on the ground by their sizes.
    std::vector<CreatureAsset> creatures = BuildCreatures();
    for (const auto& c : creatures) {
        out.Write(c.modelPath, EncodeMd2(c.model));
        TextureAsset skin{c.texturePath, c.skin, ImageFormat::Jpg};
        // The length test keeps the unsigned subtraction from wrapping on short paths.
        if (c.texturePath.size() > 4 && c.texturePath.compare(c.texturePath.size() - 4, 4, ".png") == 0)
            skin.format = ImageFormat::Png;
        pictures.Add(std::move(skin));
    }
    const CreatureSizes sizes = SizesOf(creatures);
    clock.Mark("creatures");

    // Pictures are painted on other threads meanwhile (text is drawn one at a time).
    auto objectTextures = std::async(std::launch::async, [&text] { return BuildObjectTextures(text); });
    auto groundTextures = std::async(std::launch::async, BuildGroundTextures);
    auto titlePictures = std::async(std::launch::async, [&text] { return BuildTitlePictures(text); });
    auto creditsPictures = std::async(std::launch::async, [&text] { return BuildCreditsPictures(text); });

    for (const auto& o : BuildObjectModels()) out.Write(o.modelPath, Encode3ds(o.model));
    clock.Mark("objects");

    std::vector<LevelDesign> levels = BuildLevelDesigns(sizes);
    std::vector<Model3dsFile> geometry;
    for (const auto& level : levels) {
        // Kept in step with levels, because the reference check below pairs the two by index.
        geometry.push_back(level.terrain.BuildModel());
        out.Write(level.geometryFile, Encode3ds(geometry.back()));
        out.Write(kLevelFiles[level.number - 1], EncodeLevelFile(level));
    }
    // Files 5 to 7 reuse the fourth design but pass their own number: i = 6 writes Level6.ini from
    // levels[3].
    for (int i = 1; i <= 7; ++i) out.WriteText(kLevelParamFiles[i - 1], LevelParamsText(i, levels[std::min(i, 4) - 1]));
    clock.Mark("levels");

    pictures.Add(BuildLevelSelectPictures(text, levels));
    clock.Mark("level-select pictures");
    // get waits for the task and rethrows its exception here. The fixed order of these calls keeps
    // the write order the same whichever task ends first.
    pictures.Add(objectTextures.get());
    pictures.Add(groundTextures.get());
    pictures.Add(titlePictures.get());
    pictures.Add(creditsPictures.get());
    clock.Mark("other pictures");
    pictures.EncodeAndWrite(out);
    clock.Mark("picture encoding");

    for (const auto& s : effects.get()) out.Write(s.path, s.bytes);
    for (const auto& s : music.get()) out.Write(s.path, s.bytes);
    clock.Mark("waiting for sound");

    // Has to come after the last write, since pictures and sounds reach the folder late.
    for (size_t i = 0; i < levels.size(); ++i) CheckLevelReferences(out, levels[i], geometry[i]);
    for (const auto& f : kGameFiles)
        if (!out.Wrote(f.path))
            throw std::runtime_error(std::string("the game opens ") + f.path + ", which was not written");

    GeneratorReport report;
    report.filesWritten = out.Written().size();
    return report;
}

}  // namespace content
