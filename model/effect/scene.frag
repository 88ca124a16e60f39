// Scene pass: counts the lit ones among twelve shadow-map samples around the pixel's light-space
// position and lights the texture by 0.7 + 0.025 * K * diffuse.
in vec4 v_diffuse;
in vec2 v_uv;
in vec4 v_shadow;
uniform sampler2D g_samScene;
uniform sampler2D g_samShadow;
uniform vec4 g_Offset[12];
out vec4 o_color;

void main() {
    float u = 0.5 * v_shadow.x / v_shadow.w + 0.5;
    float v = -0.5 * v_shadow.y / v_shadow.w + 0.5;
    float d = v_shadow.z / v_shadow.w - 0.00005;
    float lit = 0.0;
    for (int k = 0; k < 12; ++k) {
        // The shadow map was drawn in GL orientation (bottom row first), so v is turned over here.
        vec2 at = vec2(u + g_Offset[k].x, 1.0 - (v + g_Offset[k].y));
        if (texture(g_samShadow, at).r - d >= 0.0) lit += 1.0;
    }
    vec4 t = texture(g_samScene, v_uv);
    o_color = vec4(t.rgb * (0.7 + 0.025 * lit * v_diffuse.rgb), t.a);
}
