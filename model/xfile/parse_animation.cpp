/*
 * Reads an AnimationSet body into its record through nested loops: the set collects animations,
 * and an animation collects key blocks, options and the name of its frame. All of them draw on the
 * one token stream in the context, so fields must be read in file order and each body consumed up
 * to its '}'. The loop that meets a child enters and leaves it on the child's behalf; only
 * parseAnimationSet does this for itself as well.
 */
#include "model/xfile/parse_context.h"

namespace tessivo::xfile {
namespace {

// Numbers per key of each key type; 3 is a matrix key too in some exporters' files.
std::uint32_t valuesPerKey(std::uint32_t type) {
    switch (type) {
    case 0:
        return 4;
    case 1:
    case 2:
        return 3;
    case 3:
    case 4:
        return 16;
    default:
        // Zero marks a type the caller refuses.
        return 0;
    }
}

void parseAnimationKey(ParseContext& context, XAnimation& animation) {
    const std::uint32_t type = readDword(context, "AnimationKey type");
    const std::uint32_t expected = valuesPerKey(type);
    if (expected == 0) {
        failAt(context, "AnimationKey of unknown type " + std::to_string(type));
    }
    XAnimationKey block;
    // Types above 4 were refused above, so the cast sees only 0, 1, 2 and 4.
    block.type = type == 3 ? XKeyType::Matrix : static_cast<XKeyType>(type);
    const std::uint32_t count = readDword(context, "AnimationKey count");
    // A key takes its time, its value count and the values: 2 + 4 = 6 numbers for type 0. The test
    // precedes the resize so that a false count cannot force a huge allocation.
    checkCount(context, count, 2 + expected, "AnimationKey");
    block.keys.resize(count);
    for (XTimedKey& key : block.keys) {
        key.time = readDword(context, "key time");
        const std::uint32_t values = readDword(context, "key value count");
        // The count stored with the key must agree with its type, which also keeps it at 16 or
        // below for the resize.
        if (values != expected) {
            failAt(context, "AnimationKey of type " + std::to_string(type) + " has a key of " +
                                std::to_string(values) + " values");
        }
        key.values.resize(values);
        readFloats(context, key.values.data(), values, "key value");
    }
    animation.keys.push_back(std::move(block));
    skipRemainingChildren(context);
}

void parseAnimationOptions(ParseContext& context, XAnimation& animation) {
    animation.openClosed = readDword(context, "AnimationOptions openclosed");
    animation.positionQuality = readDword(context, "AnimationOptions positionquality");
    animation.openClosedPresent = true;
    skipRemainingChildren(context);
}

void parseAnimation(ParseContext& context, XAnimation& animation) {
    std::string childTemplate;
    std::string childName;
    bool haveFrame = false;
    while (nextChild(context, childTemplate, childName)) {
        if (childTemplate.empty()) {
            // A flag, not an empty frameName, records that a reference was seen; later references
            // are ignored.
            if (!haveFrame) { // the first reference names the animated frame
                animation.frameName = childName;
                haveFrame = true;
            }
            continue;
        }
        enterObject(context);
        if (childTemplate == "AnimationKey") {
            parseAnimationKey(context, animation);
        } else if (childTemplate == "AnimationOptions") {
            parseAnimationOptions(context, animation);
        } else {
            // The unknown body has to be consumed, or its contents would be taken for children of
            // the animation.
            skipObjectBody(context);
        }
        leaveObject(context);
    }
}

} // namespace

void parseAnimationSet(ParseContext& context, XAnimationSet& set) {
    enterObject(context);
    std::string childTemplate;
    std::string childName;
    while (nextChild(context, childTemplate, childName)) {
        // A reference has no open body, so there is nothing to enter or skip.
        if (childTemplate.empty()) {
            continue;
        }
        enterObject(context);
        if (childTemplate == "Animation") {
            XAnimation animation;
            animation.name = childName;
            parseAnimation(context, animation);
            set.animations.push_back(std::move(animation));
        } else {
            skipObjectBody(context);
        }
        leaveObject(context);
    }
    leaveObject(context);
}

} // namespace tessivo::xfile
