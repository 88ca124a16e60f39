// tessivo-scene pack: a plain scene folder into a runnable one, never written over.
#include "tests/scene_tools/scene_fixture.h"
#include "tests/support/test_support.h"
#include "tools/scene/scene_check.h"
#include "tools/scene/scene_pack.h"

#include <gtest/gtest.h>
#include <opencv2/imgcodecs.hpp>

#include <filesystem>

namespace tessivo::test {
namespace {

// The good scene, every file plain, plus a bitmap for stretchRect and a texture in a subfolder.
SceneFiles plainScene() {
    SceneFiles files = goodSceneFiles();
    files["ar.lua"] = "function onStart() AR.stretchRect(\"title.bmp\", 0, 0, 32, 32) end\n" + files["ar.lua"];
    files["ar.lua"].replace(files["ar.lua"].find("function init()"), 15, "function init()\n  onStart()");
    std::vector<unsigned char> bmp;
    cv::imencode(".bmp", cv::Mat(8, 8, CV_8UC3, cv::Scalar(1, 2, 3)), bmp);
    files["title.bmp"] = std::string(bmp.begin(), bmp.end());
    files["model.x"] = modelText("skins\\\\skin.png", 9600, 4800);
    files["skins/skin.png"] = files["skin.png"];
    files.erase("skin.png");
    return files;
}

void writePlain(const std::string& folder, const SceneFiles& files) {
    for (const auto& [name, bytes] : files) {
        std::filesystem::create_directories(std::filesystem::path(folder + "/" + name).parent_path());
        ASSERT_TRUE(writeTextFile(folder + "/" + name, bytes)) << name;
    }
}

TEST(ScenePack, APlainFolderBecomesASoundRunnableScene) {
    TempDir source;
    const SceneFiles files = plainScene();
    writePlain(source.path(), files);
    TempDir out;
    const std::string destination = out.file("packed");
    const scene_tools::PackResult result = scene_tools::packScene(source.path(), destination);
    ASSERT_TRUE(result.ok) << result.error;

    const scene_tools::CheckReport report = scene_tools::checkScene(destination);
    std::string problems;
    for (const std::string& line : report.problems) {
        problems += line + "\n";
    }
    EXPECT_TRUE(report.problems.empty()) << problems;
    // Copied as they are: config.lua, the clip, the bitmap stretchRect reads.
    for (const char* name : {"config.lua", "view.png", "title.bmp"}) {
        EXPECT_EQ(readTextFile(destination + "/" + name), files.at(name)) << name;
    }
    // Enciphered: the script under its configured name, the assets under their own.
    EXPECT_FALSE(std::filesystem::exists(destination + "/ar.lua"));
    for (const char* name : {"marker.png", "model.x", "skins/skin.png", "boing.wav"}) {
        EXPECT_NE(readTextFile(destination + "/" + name), files.at(name)) << name;
    }
    // The source is as it was.
    for (const auto& [name, bytes] : files) {
        EXPECT_EQ(readTextFile(source.file(name)), bytes) << name;
    }
}

TEST(ScenePack, PackingAgainCopiesWhatIsAlreadyEnciphered) {
    TempDir source;
    writePlain(source.path(), plainScene());
    TempDir out;
    ASSERT_TRUE(scene_tools::packScene(source.path(), out.file("once")).ok);
    // A second pack of the packed folder plus ar.lua must not encipher twice.
    ASSERT_TRUE(writeTextFile(out.file("once") + "/ar.lua", plainScene().at("ar.lua")));
    const scene_tools::PackResult twice = scene_tools::packScene(out.file("once"), out.file("twice"));
    ASSERT_TRUE(twice.ok) << twice.error;
    EXPECT_EQ(readTextFile(out.file("twice") + "/model.x"), readTextFile(out.file("once") + "/model.x"));
    EXPECT_TRUE(scene_tools::checkScene(out.file("twice")).problems.empty());
}

TEST(ScenePack, RefusesToWriteIntoTheSource) {
    TempDir source;
    writePlain(source.path(), plainScene());
    for (const std::string& destination : {source.path(), source.path() + "/.", source.file("packed")}) {
        const scene_tools::PackResult result = scene_tools::packScene(source.path(), destination);
        EXPECT_FALSE(result.ok) << destination;
        EXPECT_TRUE(contains(result.error, "never overwrites the plain scene")) << result.error;
    }
    EXPECT_EQ(readTextFile(source.file("model.x")), plainScene().at("model.x"));
    EXPECT_FALSE(std::filesystem::exists(source.file("ar.dat")));
}

} // namespace
} // namespace tessivo::test
