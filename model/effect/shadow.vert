// Shadow pass: the skinned vertex in the light's clip space; its z and w go to the pixel shader.
in vec3 a_position;
in vec3 a_blendWeights;
uniform mat4 g_mView;
uniform mat4 g_mProj;
out vec2 v_depth;

void main() {
    mat4 skin = skinMatrix(vec4(a_blendWeights, 0.0));
    vec4 c = g_mProj * (g_mView * (skin * vec4(a_position, 1.0)));
    gl_Position = tessivoClipPosition(c);
    v_depth = c.zw;
}
