/*
 * Computes vectors, quaternions and 4x4 matrices as plain functions that keep no state. The matrix
 * builders start from a default Mat4, which is identity, and write just the cells that differ, so
 * they rely on that default. matrixScaleRotateTranslate composes a transform and matrixDecompose
 * takes it apart again, through row lengths and quatFromRotationMatrix. The signs in the axis
 * rotations, matrixRotationQuaternion, quatMultiply and quatFromRotationMatrix all follow the
 * row-vector convention, so changing one alone makes the others disagree with it.
 */
#include "common/math/math3d.h"

#include <cmath>

namespace tessivo {

Vec3 add(Vec3 a, Vec3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
Vec3 subtract(Vec3 a, Vec3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
Vec3 scale(Vec3 v, float s) { return {v.x * s, v.y * s, v.z * s}; }
float dot(Vec3 a, Vec3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
Vec3 cross(Vec3 a, Vec3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
float length(Vec3 v) { return std::sqrt(dot(v, v)); }

// A length of zero or NaN fails the test and gives the zero vector, which avoids a division by
// zero. (3, 0, 4) has length 5 and becomes (0.6, 0, 0.8).
Vec3 normalize(Vec3 v) {
    const float len = length(v);
    return len > 0.0f ? scale(v, 1.0f / len) : Vec3{};
}

// s is not clamped, so values outside 0..1 extrapolate past a or b.
Vec3 lerp(Vec3 a, Vec3 b, float s) { return add(a, scale(subtract(b, a), s)); }

Mat4 matrixIdentity() { return Mat4{}; }

// Order matters: scaling by 2 and then translating by 5 sends x = 1 to 7, the reverse order sends
// it to 12. The product is built in a local, so the caller may assign it over a or b.
Mat4 matrixMultiply(const Mat4& a, const Mat4& b) {
    Mat4 r;
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 4; ++j) {
            r.m[i][j] = a.m[i][0] * b.m[0][j] + a.m[i][1] * b.m[1][j] + a.m[i][2] * b.m[2][j] + a.m[i][3] * b.m[3][j];
        }
    }
    return r;
}

Mat4 matrixTranspose(const Mat4& a) {
    Mat4 r;
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 4; ++j) {
            r.m[i][j] = a.m[j][i];
        }
    }
    return r;
}

// out may be the same matrix as a, because a is copied before out is written. A caller that passes
// determinant gets it on failure too.
bool matrixInverse(const Mat4& a, Mat4& out, float* determinant) {
    // Cofactor expansion in double precision for stability, stored back as floats.
    double m[16];
    // The flat index is 4 * row + column, so m[6] is row 1, column 2.
    for (int i = 0; i < 16; ++i) {
        m[i] = a.m[i / 4][i % 4];
    }
    double inv[16];
    // These are the cofactors already transposed: inv[4], in row 1 and column 0, belongs to m[1],
    // in row 0 and column 1. Dividing by the determinant is then all that is left to do.
    inv[0] = m[5] * m[10] * m[15] - m[5] * m[11] * m[14] - m[9] * m[6] * m[15] + m[9] * m[7] * m[14] +
             m[13] * m[6] * m[11] - m[13] * m[7] * m[10];
    inv[4] = -m[4] * m[10] * m[15] + m[4] * m[11] * m[14] + m[8] * m[6] * m[15] - m[8] * m[7] * m[14] -
             m[12] * m[6] * m[11] + m[12] * m[7] * m[10];
    inv[8] = m[4] * m[9] * m[15] - m[4] * m[11] * m[13] - m[8] * m[5] * m[15] + m[8] * m[7] * m[13] +
             m[12] * m[5] * m[11] - m[12] * m[7] * m[9];
    inv[12] = -m[4] * m[9] * m[14] + m[4] * m[10] * m[13] + m[8] * m[5] * m[14] - m[8] * m[6] * m[13] -
              m[12] * m[5] * m[10] + m[12] * m[6] * m[9];
    inv[1] = -m[1] * m[10] * m[15] + m[1] * m[11] * m[14] + m[9] * m[2] * m[15] - m[9] * m[3] * m[14] -
             m[13] * m[2] * m[11] + m[13] * m[3] * m[10];
    inv[5] = m[0] * m[10] * m[15] - m[0] * m[11] * m[14] - m[8] * m[2] * m[15] + m[8] * m[3] * m[14] +
             m[12] * m[2] * m[11] - m[12] * m[3] * m[10];
    inv[9] = -m[0] * m[9] * m[15] + m[0] * m[11] * m[13] + m[8] * m[1] * m[15] - m[8] * m[3] * m[13] -
             m[12] * m[1] * m[11] + m[12] * m[3] * m[9];
    inv[13] = m[0] * m[9] * m[14] - m[0] * m[10] * m[13] - m[8] * m[1] * m[14] + m[8] * m[2] * m[13] +
              m[12] * m[1] * m[10] - m[12] * m[2] * m[9];
    inv[2] = m[1] * m[6] * m[15] - m[1] * m[7] * m[14] - m[5] * m[2] * m[15] + m[5] * m[3] * m[14] +
             m[13] * m[2] * m[7] - m[13] * m[3] * m[6];
    inv[6] = -m[0] * m[6] * m[15] + m[0] * m[7] * m[14] + m[4] * m[2] * m[15] - m[4] * m[3] * m[14] -
             m[12] * m[2] * m[7] + m[12] * m[3] * m[6];
    inv[10] = m[0] * m[5] * m[15] - m[0] * m[7] * m[13] - m[4] * m[1] * m[15] + m[4] * m[3] * m[13] +
              m[12] * m[1] * m[7] - m[12] * m[3] * m[5];
    inv[14] = -m[0] * m[5] * m[14] + m[0] * m[6] * m[13] + m[4] * m[1] * m[14] - m[4] * m[2] * m[13] -
              m[12] * m[1] * m[6] + m[12] * m[2] * m[5];
    inv[3] = -m[1] * m[6] * m[11] + m[1] * m[7] * m[10] + m[5] * m[2] * m[11] - m[5] * m[3] * m[10] -
             m[9] * m[2] * m[7] + m[9] * m[3] * m[6];
    inv[7] = m[0] * m[6] * m[11] - m[0] * m[7] * m[10] - m[4] * m[2] * m[11] + m[4] * m[3] * m[10] +
             m[8] * m[2] * m[7] - m[8] * m[3] * m[6];
    inv[11] = -m[0] * m[5] * m[11] + m[0] * m[7] * m[9] + m[4] * m[1] * m[11] - m[4] * m[3] * m[9] -
              m[8] * m[1] * m[7] + m[8] * m[3] * m[5];
    inv[15] = m[0] * m[5] * m[10] - m[0] * m[6] * m[9] - m[4] * m[1] * m[10] + m[4] * m[2] * m[9] +
              m[8] * m[1] * m[6] - m[8] * m[2] * m[5];
    // Expands along the first row of m, whose cofactors sit in the first column of inv because of
    // the transposition.
    const double det = m[0] * inv[0] + m[1] * inv[4] + m[2] * inv[8] + m[3] * inv[12];
    if (determinant) {
        *determinant = static_cast<float>(det);
    }
    // Only an exact zero or a non-finite determinant is refused. A uniform scale of 0.001 has a
    // determinant near 1e-9 and still inverts, which a tolerance here could prevent.
    if (det == 0.0 || !std::isfinite(det)) {
        out = Mat4{};
        return false;
    }
    for (int i = 0; i < 16; ++i) {
        out.m[i / 4][i % 4] = static_cast<float>(inv[i] / det);
    }
    return true;
}

// The offset sits in the row that w multiplies: transform, with w = 1, adds it, and
// transformNormal leaves it out.
Mat4 matrixTranslation(float x, float y, float z) {
    Mat4 r;
    r.m[3][0] = x;
    r.m[3][1] = y;
    r.m[3][2] = z;
    return r;
}

// A zero factor makes the determinant zero, so matrixInverse refuses the result.
Mat4 matrixScaling(float x, float y, float z) {
    Mat4 r;
    r.m[0][0] = x;
    r.m[1][1] = y;
    r.m[2][2] = z;
    return r;
}

// A quarter turn takes +y to +z: row 1 becomes (0, 0, 1).
Mat4 matrixRotationX(float angle) {
    const float c = std::cos(angle), s = std::sin(angle);
    Mat4 r;
    r.m[1][1] = c;
    r.m[1][2] = s;
    r.m[2][1] = -s;
    r.m[2][2] = c;
    return r;
}

// The minus sign is in the upper row here, unlike in the X and Z rotations, so that a quarter turn
// takes +z to +x.
Mat4 matrixRotationY(float angle) {
    const float c = std::cos(angle), s = std::sin(angle);
    Mat4 r;
    r.m[0][0] = c;
    r.m[0][2] = -s;
    r.m[2][0] = s;
    r.m[2][2] = c;
    return r;
}

// A quarter turn takes +x to +y: row 0 becomes (0, 1, 0).
Mat4 matrixRotationZ(float angle) {
    const float c = std::cos(angle), s = std::sin(angle);
    Mat4 r;
    r.m[0][0] = c;
    r.m[0][1] = s;
    r.m[1][0] = -s;
    r.m[1][1] = c;
    return r;
}

// Every term is a product of two components, so q and -q give the same matrix. The formula needs
// unit length. For (0, 0, 0.7071, 0.7071) it gives m[0][0] = 0 and m[0][1] = 1, the quarter turn
// of matrixRotationZ.
Mat4 matrixRotationQuaternion(Quat q) {
    Mat4 r;
    r.m[0][0] = 1.0f - 2.0f * (q.y * q.y + q.z * q.z);
    r.m[0][1] = 2.0f * (q.x * q.y + q.z * q.w);
    r.m[0][2] = 2.0f * (q.x * q.z - q.y * q.w);
    r.m[1][0] = 2.0f * (q.x * q.y - q.z * q.w);
    r.m[1][1] = 1.0f - 2.0f * (q.x * q.x + q.z * q.z);
    r.m[1][2] = 2.0f * (q.y * q.z + q.x * q.w);
    r.m[2][0] = 2.0f * (q.x * q.z + q.y * q.w);
    r.m[2][1] = 2.0f * (q.y * q.z - q.x * q.w);
    r.m[2][2] = 1.0f - 2.0f * (q.x * q.x + q.y * q.y);
    return r;
}

Mat4 matrixScaleRotateTranslate(Vec3 scaling, Quat rotation, Vec3 translation) {
    Mat4 r = matrixMultiply(matrixScaling(scaling.x, scaling.y, scaling.z), matrixRotationQuaternion(rotation));
    // The product so far has (0, 0, 0, 1) as its fourth row, so writing the translation there
    // equals multiplying by a translation matrix last: it is neither scaled nor rotated.
    r.m[3][0] = translation.x;
    r.m[3][1] = translation.y;
    r.m[3][2] = translation.z;
    return r;
}

// Relies on scaling coming before rotation, which makes each of the first three rows a unit axis
// times its scale. Shear is not detected and would leave rows that are not perpendicular.
bool matrixDecompose(const Mat4& a, Vec3& scaling, Quat& rotation, Vec3& translation) {
    translation = {a.m[3][0], a.m[3][1], a.m[3][2]};
    Vec3 rows[3] = {{a.m[0][0], a.m[0][1], a.m[0][2]}, {a.m[1][0], a.m[1][1], a.m[1][2]}, {a.m[2][0], a.m[2][1], a.m[2][2]}};
    scaling = {length(rows[0]), length(rows[1]), length(rows[2])};
    // A mirrored basis keeps a proper rotation by giving the first axis a negative scale.
    if (dot(cross(rows[0], rows[1]), rows[2]) < 0.0f) {
        // The negative triple product marks the mirroring but not its axis. A scaling of (2, -3,
        // 4) comes back as (-2, 3, 4) with a half turn about z, which multiplies out to the same
        // matrix.
        scaling.x = -scaling.x;
    }
    // Must precede the divisions below. On this exit translation and scaling are already filled in
    // and rotation is identity.
    if (scaling.x == 0.0f || scaling.y == 0.0f || scaling.z == 0.0f) {
        rotation = Quat{};
        return false;
    }
    Mat4 r;
    const float s[3] = {scaling.x, scaling.y, scaling.z};
    for (int i = 0; i < 3; ++i) {
        // Dividing row 0 by a negative scale also flips it, which turns a mirrored basis into a
        // proper rotation.
        r.m[i][0] = rows[i].x / s[i];
        r.m[i][1] = rows[i].y / s[i];
        r.m[i][2] = rows[i].z / s[i];
    }
    rotation = quatFromRotationMatrix(r);
    return true;
}

// eye and at must differ and up must not be parallel to the view direction. Otherwise normalize
// returns zero vectors and the matrix loses its axes.
Mat4 matrixLookAtLH(Vec3 eye, Vec3 at, Vec3 up) {
    const Vec3 zaxis = normalize(subtract(at, eye));
    const Vec3 xaxis = normalize(cross(up, zaxis));
    // Needs no normalizing: zaxis and xaxis are perpendicular unit vectors.
    const Vec3 yaxis = cross(zaxis, xaxis);
    Mat4 r;
    // The axes go into the columns, which inverts the camera's rotation, and the fourth row moves
    // the eye to the origin. With the eye at (0, 0, -5) looking at the origin, the origin lands at
    // z = 5.
    r.m[0][0] = xaxis.x;
    r.m[0][1] = yaxis.x;
    r.m[0][2] = zaxis.x;
    r.m[1][0] = xaxis.y;
    r.m[1][1] = yaxis.y;
    r.m[1][2] = zaxis.y;
    r.m[2][0] = xaxis.z;
    r.m[2][1] = yaxis.z;
    r.m[2][2] = zaxis.z;
    r.m[3][0] = -dot(xaxis, eye);
    r.m[3][1] = -dot(yaxis, eye);
    r.m[3][2] = -dot(zaxis, eye);
    return r;
}

Mat4 matrixPerspectiveLH(float width, float height, float zNear, float zFar) {
    Mat4 r;
    r.m[0][0] = 2.0f * zNear / width;
    r.m[1][1] = 2.0f * zNear / height;
    r.m[2][2] = zFar / (zFar - zNear);
    // Copies view-space z into w for the later division; the 1 that identity leaves in m[3][3] has
    // to be cleared for that.
    r.m[2][3] = 1.0f;
    r.m[3][2] = zNear * zFar / (zNear - zFar);
    r.m[3][3] = 0.0f;
    return r;
}

// A field of view of 90 degrees gives yScale 1, and an aspect of 2 halves the x scale to 0.5.
// Depth maps as in matrixPerspectiveLH.
Mat4 matrixPerspectiveFovLH(float fovY, float aspect, float zNear, float zFar) {
    const float yScale = 1.0f / std::tan(fovY / 2.0f);
    Mat4 r;
    r.m[0][0] = yScale / aspect;
    r.m[1][1] = yScale;
    r.m[2][2] = zFar / (zFar - zNear);
    r.m[2][3] = 1.0f;
    r.m[3][2] = -zNear * zFar / (zFar - zNear);
    r.m[3][3] = 0.0f;
    return r;
}

Vec4 transform(Vec3 v, const Mat4& m) {
    return {v.x * m.m[0][0] + v.y * m.m[1][0] + v.z * m.m[2][0] + m.m[3][0],
            v.x * m.m[0][1] + v.y * m.m[1][1] + v.z * m.m[2][1] + m.m[3][1],
            v.x * m.m[0][2] + v.y * m.m[1][2] + v.z * m.m[2][2] + m.m[3][2],
            v.x * m.m[0][3] + v.y * m.m[1][3] + v.z * m.m[2][3] + m.m[3][3]};
}

Vec3 transformCoord(Vec3 v, const Mat4& m) {
    const Vec4 r = transform(v, m);
    // A point with w = 0 has no finite image; it becomes the zero vector instead of infinities.
    const float inv = r.w != 0.0f ? 1.0f / r.w : 0.0f;
    return {r.x * inv, r.y * inv, r.z * inv};
}

// The result is not normalized again: a matrix that scales by 2 doubles the length.
Vec3 transformNormal(Vec3 v, const Mat4& m) {
    return {v.x * m.m[0][0] + v.y * m.m[1][0] + v.z * m.m[2][0],
            v.x * m.m[0][1] + v.y * m.m[1][1] + v.z * m.m[2][1],
            v.x * m.m[0][2] + v.y * m.m[1][2] + v.z * m.m[2][2]};
}

Quat quatNormalize(Quat q) {
    const float len = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
    if (len == 0.0f) {
        // Returns all zeros, not the identity rotation a default Quat holds.
        return Quat{0, 0, 0, 0};
    }
    return {q.x / len, q.y / len, q.z / len, q.w / len};
}

Quat quatMultiply(Quat a, Quat b) {
    // D3DX order: the result rotates by a first, then by b.
    return {b.w * a.x + b.x * a.w + b.y * a.z - b.z * a.y, b.w * a.y - b.x * a.z + b.y * a.w + b.z * a.x,
            b.w * a.z + b.x * a.y - b.y * a.x + b.z * a.w, b.w * a.w - b.x * a.x - b.y * a.y - b.z * a.z};
}

// Expects unit quaternions, since the dot product is used as the cosine of the angle between them.
Quat quatSlerp(Quat a, Quat b, float t) {
    float cosine = a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
    float sign = 1.0f;
    // b and -b are the same rotation, so a negative cosine means the negated b is nearer.
    if (cosine < 0.0f) {
        cosine = -cosine;
        sign = -1.0f;
    }
    float wa = 1.0f - t;
    float wb = t;
    // Close to equal inputs the sine nears zero, so the linear weights stay. The test also keeps
    // acos from seeing a cosine rounded above 1. For perpendicular inputs and t = 0.5 both weights
    // are 0.7071.
    if (1.0f - cosine > 0.001f) {
        const float theta = std::acos(cosine);
        const float sine = std::sin(theta);
        wa = std::sin((1.0f - t) * theta) / sine;
        wb = std::sin(t * theta) / sine;
    }
    wb *= sign;
    return {wa * a.x + wb * b.x, wa * a.y + wb * b.y, wa * a.z + wb * b.z, wa * a.w + wb * b.w};
}

// Each branch takes the square root for a component that is large enough to divide by; s is four
// times that component. Identity has trace 3, so s = 4 and w = 1. A half turn about x has trace -1
// and takes the second branch, with x = 1 and w = 0.
Quat quatFromRotationMatrix(const Mat4& m) {
    Quat q;
    const float trace = m.m[0][0] + m.m[1][1] + m.m[2][2];
    if (trace > 0.0f) {
        const float s = std::sqrt(trace + 1.0f) * 2.0f;
        q.w = 0.25f * s;
        q.x = (m.m[1][2] - m.m[2][1]) / s;
        q.y = (m.m[2][0] - m.m[0][2]) / s;
        q.z = (m.m[0][1] - m.m[1][0]) / s;
    } else if (m.m[0][0] > m.m[1][1] && m.m[0][0] > m.m[2][2]) {
        const float s = std::sqrt(1.0f + m.m[0][0] - m.m[1][1] - m.m[2][2]) * 2.0f;
        q.w = (m.m[1][2] - m.m[2][1]) / s;
        q.x = 0.25f * s;
        q.y = (m.m[1][0] + m.m[0][1]) / s;
        q.z = (m.m[2][0] + m.m[0][2]) / s;
    } else if (m.m[1][1] > m.m[2][2]) {
        const float s = std::sqrt(1.0f + m.m[1][1] - m.m[0][0] - m.m[2][2]) * 2.0f;
        q.w = (m.m[2][0] - m.m[0][2]) / s;
        q.x = (m.m[1][0] + m.m[0][1]) / s;
        q.y = 0.25f * s;
        q.z = (m.m[2][1] + m.m[1][2]) / s;
    } else {
        const float s = std::sqrt(1.0f + m.m[2][2] - m.m[0][0] - m.m[1][1]) * 2.0f;
        q.w = (m.m[0][1] - m.m[1][0]) / s;
        q.x = (m.m[2][0] + m.m[0][2]) / s;
        q.y = (m.m[2][1] + m.m[1][2]) / s;
        q.z = 0.25f * s;
    }
    return q;
}

} // namespace tessivo
