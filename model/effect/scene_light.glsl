// Scene pass, per vertex: the material colour where the surface faces the light (no cosine term),
// the camera clip position and the position in the light's clip space for the shadow lookup, from
// the skinned position q and the skinned unit normal n.
uniform mat4 g_mView;
uniform mat4 g_mProj;
uniform mat4 g_mShadowViewProjection;
uniform vec4 g_vMaterial;
uniform vec3 g_LightPos;
out vec4 v_diffuse;
out vec4 v_shadow;

void lightSceneVertex(vec4 q, vec3 n) {
    vec3 l = normalize(g_LightPos - q.xyz);
    v_diffuse = clamp(dot(n, l) >= 0.0 ? g_vMaterial : vec4(0.0), 0.0, 1.0);
    gl_Position = tessivoClipPosition(g_mProj * (g_mView * q));
    v_shadow = g_mShadowViewProjection * q;
}
