// Scene pass: skinned position, the material colour where the surface faces the light (no cosine
// term), and the position in the light's clip space for the shadow lookup.
in vec3 a_position;
in vec3 a_blendWeights;
in vec3 a_normal;
in vec2 a_uv;
uniform mat4 g_mView;
uniform mat4 g_mProj;
uniform mat4 g_mShadowViewProjection;
uniform vec4 g_vMaterial;
uniform vec3 g_LightPos;
out vec4 v_diffuse;
out vec2 v_uv;
out vec4 v_shadow;

void main() {
    mat4 skin = skinMatrix(vec4(a_blendWeights, 0.0));
    vec4 q = skin * vec4(a_position, 1.0);
    vec3 n = normalize(mat3(skin) * a_normal);
    vec3 l = normalize(g_LightPos - q.xyz);
    v_diffuse = clamp(dot(n, l) >= 0.0 ? g_vMaterial : vec4(0.0), 0.0, 1.0);
    gl_Position = tessivoClipPosition(g_mProj * (g_mView * q));
    v_uv = a_uv;
    v_shadow = g_mShadowViewProjection * q;
}
