// Scene pass over vertices skinned by skin_stream.vert: lights them as they were captured.
in vec4 a_position;
in vec3 a_normal;
in vec2 a_uv;
out vec2 v_uv;

void main() {
    lightSceneVertex(a_position, a_normal);
    v_uv = a_uv;
}
