// Scene pass: skins the vertex, then lights it.
in vec3 a_position;
in vec3 a_blendWeights;
in vec3 a_normal;
in vec2 a_uv;
out vec2 v_uv;

void main() {
    mat4 skin = skinMatrix(vec4(a_blendWeights, 0.0));
    vec4 q = skin * vec4(a_position, 1.0);
    vec3 n = normalize(mat3(skin) * a_normal);
    lightSceneVertex(q, n);
    v_uv = a_uv;
}
