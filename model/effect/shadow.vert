// Shadow pass: skins the vertex, then places it in the light's clip space.
in vec3 a_position;
in vec3 a_blendWeights;

void main() {
    mat4 skin = skinMatrix(vec4(a_blendWeights, 0.0));
    shadowVertex(skin * vec4(a_position, 1.0));
}
