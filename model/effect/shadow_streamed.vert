// Shadow pass over vertices skinned by skin_stream.vert.
in vec4 a_position;

void main() {
    shadowVertex(a_position);
}
