// Blend weighting: with n = g_blendNum matrices, weights 0 .. n-2 are used as given and the last
// matrix takes 1 minus their sum. n = 1 is g_mWorld[0] alone whatever the weights.
uniform mat4 g_mWorld[4];
uniform int g_blendNum;

mat4 skinMatrix(vec4 weights) {
    int n = clamp(g_blendNum, 1, 4);
    mat4 skin = mat4(0.0);
    float used = 0.0;
    for (int i = 0; i < n - 1; ++i) {
        skin += weights[i] * g_mWorld[i];
        used += weights[i];
    }
    skin += (1.0 - used) * g_mWorld[n - 1];
    return skin;
}
