// Shadow pass, per vertex: the skinned position q in the light's clip space; its z and w go to the
// pixel shader.
uniform mat4 g_mView;
uniform mat4 g_mProj;
out vec2 v_depth;

void shadowVertex(vec4 q) {
    vec4 c = g_mProj * (g_mView * q);
    gl_Position = tessivoClipPosition(c);
    v_depth = c.zw;
}
