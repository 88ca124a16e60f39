// Shadow pass: the pixel's depth z / w in the light's clip space, in all four channels.
in vec2 v_depth;
out vec4 o_color;

void main() {
    o_color = vec4(v_depth.x / v_depth.y);
}
