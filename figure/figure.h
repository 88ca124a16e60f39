#pragma once
// A figure: one placed model instance with its models (one of them current), the textures loaded
// for it, its placement on its marker (localMatrix) and the marker's pose in camera space
// (markerMatrix). It is drawn with worldMatrix = localMatrix x markerMatrix.
#include "model/allocate_hierarchy.h"
#include "model/texture_ref.h"
#include "common/math/math3d.h"
#include "model/mesh/hresult.h"
#include "tracking/pose_choice.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tessivo {

// One placed model instance. Owns its models; holds one reference to each of its textures.
struct Figure {
    // A figure named name, without models or textures, with identity matrices.
    explicit Figure(std::string name) : figureName(std::move(name)) {}

    std::vector<std::unique_ptr<CAllocateHierarchy>> models; // load order
    std::vector<TextureRef> textures;                        // load order
    std::int32_t modelCount = 0;                             // always models.size()
    std::int32_t currentModel = -1;                          // -1 exactly while there is no model
    std::int32_t currentAnimation = -1;                      // animation set of the current model
    std::string figureName;                                  // kept; nothing reads it
    alignas(16) Mat4 localMatrix;                            // placement relative to the marker
    alignas(16) Mat4 markerMatrix;                           // marker pose; set by setMarkerMatrix only
    double lastPoseError = -1.0;                             // error of the last bind attempt
    PoseMemory poseMemory;                                   // last accepted pose, against mirror flips
};

// localMatrix x markerMatrix.
Mat4 worldMatrix(const Figure& figure);

// localMatrix = localMatrix x T(x, y, z): moves along the marker's axes.
void translate(Figure& figure, float x, float y, float z);

// Turns the figure in place by angle radians about an axis through its position parallel to the
// marker's X, Y or Z axis: localMatrix = localMatrix x (T(-p) x R(angle) x T(p)).
void rotateAboutX(Figure& figure, float angle);
void rotateAboutY(Figure& figure, float angle);
void rotateAboutZ(Figure& figure, float angle);

// Stores the marker pose and recomputes the current model's combined frame matrices below
// worldMatrix. Returns that result, or 0 without a current model.
HRESULT setMarkerMatrix(Figure& figure, const Mat4& marker);

// Row 4 of localMatrix (the offset on the marker).
Vec3 transfer(const Figure& figure);
// Row 4 of markerMatrix (the marker's origin in camera space).
Vec3 origin(const Figure& figure);
// Row 4 of worldMatrix.
Vec3 position(const Figure& figure);
// Row 2 of worldMatrix, not normalised.
Vec3 upVector(const Figure& figure);
// Row 3 of worldMatrix negated (a zero element becomes -0), not normalised.
Vec3 frontVector(const Figure& figure);

// Loads a model from an enciphered .X asset and appends it; the first model becomes current. Sets
// currentAnimation to 0 and starts the new model's set 0 looping. False (figure unchanged) when
// the file does not load.
bool addModel(Figure& figure, const std::string& path);

// Loads an animation file and offers a clone of its controller to every model of the figure that
// has no controller yet. False (figure unchanged) when the file does not load; true otherwise,
// also when no model took a clone.
bool addAnimation(Figure& figure, const std::string& path);

// Loads a texture from an enciphered picture asset and appends it. False (nothing appended) when it
// does not load.
bool addTexture(Figure& figure, const std::string& path);

// Makes model index current and restarts its set 0 looping; other indices change nothing.
void selectModel(Figure& figure, std::int32_t index);

// Selects the first animation set (index order) named exactly name on the current model: looping,
// or played once. Nothing changes when no set carries the name.
void setAnimationByName(Figure& figure, const std::string& name);
void playAnimationByName(Figure& figure, const std::string& name);

// The name of the current animation set, or none (no model, no controller, no such set).
std::optional<std::string> currentAnimationName(const Figure& figure);

// The global time of the current model's controller in seconds; 0 without one.
double animationTime(const Figure& figure);

// Advances the current model's controller by seconds; 0 without one.
HRESULT advanceAnimation(Figure& figure, double seconds);

// Gives material 0 of the first mesh container of the named frame of the current model the
// figure's texture textureIndex. Bad indices, missing frames, containers or materials: nothing.
void setFrameTexture(Figure& figure, const std::string& frameName, std::int32_t textureIndex);

// Bounding sphere of the named frame and the frames below it in the current model: centre carried
// into camera space by worldMatrix, radius in model units (not scaled). E_FAIL without a current
// model or such a frame.
HRESULT frameBoundingSphere(const Figure& figure, const std::string& frameName, Vec3& centre, float& radius);

// Destroys the models (in order), then releases the textures; the figure has no model afterwards.
void destroyFigure(Figure& figure);

} // namespace tessivo
