/*
 * Tests what a figure does with its loaded models: which model and animation set are current, how
 * sets from a separate file are adopted, how textures are replaced and when frame matrices are
 * recomputed. Most tests build a Figure on the stack and read results from the model's frames,
 * where row 3 of a matrix holds the translation. Only the teardown and draw list tests go through
 * the shared figure list, which the fixture resets around each test. Loading comes before
 * selecting, and advancing the animation is what the tests use to pose the frames.
 */
#include "figure/figure.h"
#include "figure/figure_drawing.h"
#include "figure/figure_list.h"

#include "tests/figure/figure_test_support.h"
#include "tests/support/test_models.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace tessivo {
namespace {

class FigureModels : public ::testing::Test {
protected:
    // The image is copied next to the generated models, so path() serves for all of them and a
    // missing file is simply a name not written here.
    void SetUp() override {
        test::resetFigureWorld();
        test::writeAsset(path("octa.x"), test::octahedronModelText());
        test::writeAsset(path("torso.x"), test::octahedronModelText("Torso"));
        test::writeAsset(path("anims.x"), test::animationText());
        test::writeAsset(path("skin.png"),
                         test::readTextFile(test::findModel("assimp/test.png").string()));
    }
    void TearDown() override { test::resetFigureWorld(); }
    std::string path(const char* name) const { return (folder.path() / name).string(); }

    test::TempFolder folder;
};

// Returns a borrowed pointer that does not keep the set alive. The model must already have a
// controller, since it is dereferenced without a check.
const KeyframedAnimationSet* setAt(const Figure& figure, int model, std::uint32_t index) {
    return getAnimationSet(*figure.models[model]->getAnimController(), index).get();
}

TEST_F(FigureModels, FirstModelBecomesCurrentAndLaterOnesWaitForSelection) {
    Figure figure("a");
    // A failed load must leave both the count and the selection untouched, so that the next good
    // model still becomes the first one.
    EXPECT_FALSE(addModel(figure, path("missing.x")));
    EXPECT_EQ(figure.modelCount, 0);
    EXPECT_EQ(figure.currentModel, -1);
    ASSERT_TRUE(addModel(figure, path("octa.x")));
    EXPECT_EQ(figure.currentModel, 0);
    // The index becomes 0 although octa.x holds no animation sets, so a valid index does not mean
    // there is a set. In that state currentAnimationName returns nothing, as the next test shows.
    EXPECT_EQ(figure.currentAnimation, 0);
    ASSERT_TRUE(addModel(figure, path("torso.x")));
    EXPECT_EQ(figure.modelCount, 2);
    EXPECT_EQ(figure.currentModel, 0);
    // Index 2 equals the number of models, the first value out of range, and the selection stays
    // as it is.
    selectModel(figure, 2);
    EXPECT_EQ(figure.currentModel, 0);
    selectModel(figure, 1);
    EXPECT_EQ(figure.currentModel, 1);
    Vec3 centre;
    float radius = 0;
    // Frames are looked up in the current model only: Body belongs to model 0, and model 1 is
    // selected here.
    EXPECT_EQ(frameBoundingSphere(figure, "Body", centre, radius), E_FAIL); // not in the current model
    EXPECT_GE(frameBoundingSphere(figure, "Torso", centre, radius), 0);
}

TEST_F(FigureModels, AnimationsGoOnlyToModelsWithoutAController) {
    Figure figure("a");
    ASSERT_TRUE(addModel(figure, path("octa.x")));
    EXPECT_EQ(currentAnimationName(figure), std::nullopt);
    EXPECT_FALSE(addAnimation(figure, path("missing.x")));
    ASSERT_TRUE(addAnimation(figure, path("anims.x")));
    ASSERT_NE(figure.models[0]->getAnimController(), nullptr);
    EXPECT_EQ(currentAnimationName(figure), "Walk");

    // The clone drives this model's own frame.
    ASSERT_TRUE(addModel(figure, path("torso.x")));
    EXPECT_EQ(figure.models[1]->getAnimController(), nullptr); // loaded later: has none yet
    // Remembering the address lets the check below tell a controller that was kept from one
    // replaced by an equal copy.
    const AnimationController* first = figure.models[0]->getAnimController();
    ASSERT_TRUE(addAnimation(figure, path("anims.x")));
    EXPECT_EQ(figure.models[0]->getAnimController(), first); // kept its own
    EXPECT_NE(figure.models[1]->getAnimController(), nullptr);

    // Model 0 is still current, so its frame is the one that moves. Half a second is tick 2400 of
    // 4800, halfway from x = 0 to x = 1, hence 0.5.
    advanceAnimation(figure, 0.5);
    EXPECT_DOUBLE_EQ(animationTime(figure), 0.5);
    EXPECT_NEAR(figure.models[0]->findFrame("Body")->transformationMatrix.m[3][0], 0.5f, 1e-5f);
}

TEST_F(FigureModels, SelectingByNameTakesTheFirstSetOfThatNameAndItsPlaybackType) {
    Figure figure("a");
    ASSERT_TRUE(addModel(figure, path("octa.x")));
    ASSERT_TRUE(addAnimation(figure, path("anims.x")));

    // Both functions select by name and differ in the playback type they leave on the set:
    // playAnimationByName sets once, setAnimationByName sets loop.
    playAnimationByName(figure, "Run");
    EXPECT_EQ(figure.currentAnimation, 1);
    EXPECT_EQ(currentAnimationName(figure), "Run");
    EXPECT_EQ(setAt(figure, 0, 1)->playbackType, PlaybackType::once);

    setAnimationByName(figure, "Walk");
    EXPECT_EQ(figure.currentAnimation, 0); // not the later set of the same name
    EXPECT_EQ(setAt(figure, 0, 0)->playbackType, PlaybackType::loop);

    // A time other than 0 is needed here: it shows that the two failed selections do not restart
    // the set, while the later successful one does.
    advanceAnimation(figure, 0.25);
    setAnimationByName(figure, "walk"); // case matters: nothing changes
    setAnimationByName(figure, "Nope");
    EXPECT_EQ(figure.currentAnimation, 0);
    EXPECT_DOUBLE_EQ(animationTime(figure), 0.25);

    // Run was left as once by the earlier play call, so the loop type checked below has to come
    // from this call.
    setAnimationByName(figure, "Run"); // selecting restarts
    EXPECT_DOUBLE_EQ(animationTime(figure), 0.0);
    EXPECT_EQ(setAt(figure, 0, 1)->playbackType, PlaybackType::loop);
}

TEST_F(FigureModels, SetsKeepTheFilesOrderAndANameFindsItsFirstSet) {
    // Four sets, not in name order, one name twice; each moves Body's x to its own value.
    std::string text = "xof 0303txt 0032\nAnimTicksPerSecond { 100; }\n"
                       "Frame Body { FrameTransformMatrix { 1,0,0,0, 0,1,0,0, 0,0,1,0, 0,0,0,1;; } }\n";
    const std::pair<const char*, int> sets[] = {{"Zed", 1}, {"Alpha", 2}, {"Zed", 3}, {"Mid", 4}};
    // The x value tells the sets apart even where their names match: Zed must give 1, from the
    // first Zed, and never 3.
    for (const auto& [name, x] : sets) {
        text += std::string("AnimationSet ") + name + " { Animation { { Body } AnimationKey { 2; 1; 0;3;" +
                std::to_string(x) + ",0,0;;; } } }\n";
    }
    test::writeAsset(path("ordered.x"), text);
    Figure figure("a");
    ASSERT_TRUE(addModel(figure, path("ordered.x")));
    const AnimationController& controller = *figure.models[0]->getAnimController();
    // Reading the names by index shows that the sets are neither sorted nor merged when two share
    // a name.
    std::vector<std::string> names;
    for (std::uint32_t i = 0; i < controller.sets.size(); ++i) {
        names.push_back(getAnimationSet(controller, i)->name);
    }
    EXPECT_EQ(names, (std::vector<std::string>{"Zed", "Alpha", "Zed", "Mid"}));
    struct Case {
        const char* name;
        int index;
        float x;
    };
    for (const Case& c : {Case{"Mid", 3, 4}, Case{"Zed", 0, 1}, Case{"Alpha", 1, 2}}) {
        setAnimationByName(figure, c.name);
        EXPECT_EQ(figure.currentAnimation, c.index) << c.name;
        EXPECT_EQ(currentAnimationName(figure), c.name);
        // Advancing by zero seconds poses the frames from the key at time 0, so the exact x of the
        // chosen set can be read.
        advanceAnimation(figure, 0.0);
        EXPECT_NEAR(figure.models[0]->findFrame("Body")->transformationMatrix.m[3][0], c.x, 1e-6f) << c.name;
    }
}

TEST_F(FigureModels, AdoptedSetsThatMoveOneFrameMoreThanTheModelHasCanBeSelected) {
    // The animation file's model has a frame Cape that this model lacks.
    test::writeAsset(path("caped.x"),
                     "xof 0303txt 0032\nAnimTicksPerSecond { 100; }\n"
                     "Frame Body { FrameTransformMatrix { 1,0,0,0, 0,1,0,0, 0,0,1,0, 0,0,0,1;; }\n"
                     " Frame Cape { FrameTransformMatrix { 1,0,0,0, 0,1,0,0, 0,0,1,0, 0,0,0,1;; } } }\n"
                     "AnimationSet Stand { Animation { { Body } AnimationKey { 2; 1; 0;3;1,0,0;;; } } }\n"
                     "AnimationSet Fly {\n"
                     " Animation { { Body } AnimationKey { 2; 2; 0;3;0,0,0;;, 100;3;0,10,0;;; } }\n"
                     " Animation { { Cape } AnimationKey { 2; 1; 0;3;0,0,5;;; } } }\n");
    Figure figure("a");
    ASSERT_TRUE(addModel(figure, path("octa.x")));
    ASSERT_TRUE(addAnimation(figure, path("caped.x")));
    // Fly is the set with a track for Cape, which octa.x does not have. That track must not
    // prevent the selection or stop the Body track from working.
    setAnimationByName(figure, "Fly");
    EXPECT_EQ(currentAnimationName(figure), "Fly");
    advanceAnimation(figure, 0.5);
    EXPECT_DOUBLE_EQ(animationTime(figure), 0.5);
    // The file sets 100 ticks per second, so 0.5 s is tick 50, halfway between y = 0 and y = 10.
    EXPECT_NEAR(figure.models[0]->findFrame("Body")->transformationMatrix.m[3][1], 5.0f, 1e-5f)
        << "the frames the model has follow the set";
}

TEST_F(FigureModels, FrameTexturesAndTeardownOrder) {
    ASSERT_EQ(newFigure("a"), 0);
    Figure& figure = *figureAt(0);
    EXPECT_FALSE(addTexture(figure, path("missing.png")));
    ASSERT_TRUE(addModel(figure, path("octa.x")));
    ASSERT_TRUE(addTexture(figure, path("skin.png")));
    ASSERT_EQ(figure.textures.size(), 1u);
    // The frame stores its mesh container as a base type, and the cast is needed to reach the
    // material textures.
    auto* container = static_cast<ModelMeshContainer*>(figure.models[0]->findFrame("Body")->meshContainer);
    ASSERT_NE(container, nullptr);
    // Keeps the material's present texture so that the three rejected calls can be shown to change
    // nothing: an index past the end, a negative index and a frame name in the wrong letter case.
    const TextureRef before = container->materialTextures[0];

    setFrameTexture(figure, "Body", 1); // index == number of textures
    setFrameTexture(figure, "Body", -1);
    setFrameTexture(figure, "body", 0);
    EXPECT_EQ(container->materialTextures[0], before);

    setFrameTexture(figure, "Body", 0);
    EXPECT_EQ(container->materialTextures[0], figure.textures[0]);

    // A weak reference watches the texture without prolonging its life. It expires only when the
    // figure's list and the mesh material have both let go.
    std::weak_ptr<GfxTexture> texture = figure.textures[0];
    // The figure and container variables above point into the destroyed figure and must not be
    // used after this call.
    destroyAllFigures();
    EXPECT_TRUE(texture.expired());
    EXPECT_EQ(figureCount(), 0);
    EXPECT_EQ(newFigure("b"), 0); // a new session numbers from 0 again
}

TEST_F(FigureModels, SetMarkerMatrixRecomputesTheCurrentModelsFrames) {
    Figure figure("a");
    ASSERT_TRUE(addModel(figure, path("octa.x")));
    translate(figure, 1, 0, 0);
    setMarkerMatrix(figure, matrixTranslation(0, 0, 50));
    // This is a reference into the frame, not a copy, so the later check reads the live matrix.
    // Arm and its parent have identity transforms, so only the local move (1, 0, 0) and the
    // marker's (0, 0, 50) show in it.
    const Mat4& combined = figure.models[0]->findFrame("Arm")->combinedMatrix;
    EXPECT_FLOAT_EQ(combined.m[3][0], 1);
    EXPECT_FLOAT_EQ(combined.m[3][2], 50);
    translate(figure, 5, 0, 0); // shows only at the next bind
    // The value is still 1, not 6: translate changes the local matrix and leaves the frames'
    // combined matrices alone.
    EXPECT_FLOAT_EQ(combined.m[3][0], 1);
}

TEST_F(FigureModels, ListedFiguresComeInListOrderAsOftenAsListed) {
    newFigure("a");
    newFigure("b");
    // Index 7 has no figure and is skipped, so four entries give three pointers. The repeated 1 is
    // kept.
    drawList = {1, 0, 1, 7};
    const std::vector<Figure*> expected = {figureAt(1), figureAt(0), figureAt(1)};
    EXPECT_EQ(listedFigures(), expected);
}

} // namespace
} // namespace tessivo
