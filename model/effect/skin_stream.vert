// Skinning once for both passes: the skinned position (all four components), the skinned unit
// normal and the texture coordinate, captured by transform feedback in this order. The same
// expressions as the passes' own skinning, so a pass drawn from the capture places every vertex
// where skinning it in the pass would.
in vec3 a_position;
in vec3 a_blendWeights;
in vec3 a_normal;
in vec2 a_uv;
out vec4 s_position;
out vec3 s_normal;
out vec2 s_uv;

void main() {
    mat4 skin = skinMatrix(vec4(a_blendWeights, 0.0));
    s_position = skin * vec4(a_position, 1.0);
    s_normal = normalize(mat3(skin) * a_normal);
    s_uv = a_uv;
}
